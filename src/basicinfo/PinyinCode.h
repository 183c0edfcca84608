#pragma once
// The pinyin code (拼音简码) as goods, partners and employees store it in
// their table's IMCode column. A numbered symbol or a Greek letter gives two
// letters (⑩ "10", Ⅻ "12", θ "TH"), so a name as long as its column can
// give a longer code than IMCode holds: the stored code is cut to the
// column's width.
#include <QString>

// GetIMCode(name, 2, 255) cut to the width of `table`.IMCode.
QString StoredIMCode(const QString& table, const QString& name);

// A code already made, cut to the width of `table`.IMCode.
QString FitIMCode(const QString& table, const QString& code);

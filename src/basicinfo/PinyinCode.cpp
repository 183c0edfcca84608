/*
 * Cuts pinyin codes to the width the account schema gives the table's IMCode column; a table or
 * column the schema does not know yields width 0, which leaves the code uncut.
 */
#include "basicinfo/PinyinCode.h"

#include "core/PinYin.h"
#include "core/db/Schema.h"

namespace {

int imCodeWidth(const QString& table)
{
    const TTableDef* t = Schema::Instance().Table(table, QStringLiteral("account"));
    const TColumnDef* c = t ? t->Column(QStringLiteral("IMCode")) : nullptr;
    return c ? c->width : 0;
}

} // namespace

QString FitIMCode(const QString& table, const QString& code)
{
    const int width = imCodeWidth(table);
    return width > 0 ? code.left(width) : code;
}

QString StoredIMCode(const QString& table, const QString& name)
{
    return FitIMCode(table, GetIMCode(name, imMarkUnreadable, 255));
}

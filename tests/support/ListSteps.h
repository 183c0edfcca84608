#pragma once
// Steps on the document list pages shared by the list tests: the days of
// the month the tests date documents on, the numbers the tests give a
// kind's documents, choosing a row as the operator clicks
// it, and the numbers a list shows.
#include "core/db/TRecordSet.h"
#include "documents/TradingKinds.h"
#include "documents/DocumentList.h"

#include <QDateTime>
#include <QStringList>

namespace testing_support {

// The day `day` of this month at `hour` o'clock.
inline QDateTime ThisMonth(int day, int hour = 0)
{
    const QDate t = QDate::currentDate();
    return QDateTime(QDate(t.year(), t.month(), day), QTime(hour, 0));
}

// The kind's documents in the tests: "JH.1", "ST.1", "RK.1" ...
inline QString code(const TTradingKind& k, int n) { return k.codeLetters + QStringLiteral(".%1").arg(n); }

// Makes the document the current row and shows its lines, as a click does;
// false when the list does not show it.
inline bool select(TfrmDocumentList& page, const QString& billCode)
{
    if (!page.List()->Locate(QStringLiteral("BillCode"), billCode))
        return false;
    page.DBGridMainCellClick();
    return true;
}

// The numbers the list shows, sorted.
inline QStringList codes(const TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.Value(r, QStringLiteral("BillCode")).toString();
    out.sort();
    return out;
}

} // namespace testing_support

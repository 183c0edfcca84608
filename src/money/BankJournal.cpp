/*
 * Builds one SELECT per kind of money document, joins the six into a derived table and opens a
 * record set on it. Each source is described by a TJournalSource row, which sourceSelect turns
 * into SQL with the same eight columns under the same names. The period is tested inside each
 * source, the account outside on the joined result.
 */
#include "money/BankJournal.h"

#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"

using namespace Qt::StringLiterals;

QStringList BankJournalCol::All()
{
    // sourceSelect pairs these names with its values by position, so a change of order here must
    // be made there too.
    return {BillCode, Date, Kind, BankID, BankName, BankCode, Note, Amount};
}

namespace {

struct TJournalSource {
    // Placed in the SQL between single quotes as it stands, so it must not contain one.
    QString kind;   // the 收支类型 text
    QString table;
    QString note;   // the column shown as 摘要说明
    QString amount; // the signed amount
    // Appended directly after the period test, so it starts with " AND " or is empty.
    QString filter; // beside the review state and the period
};

QString sourceSelect(const TJournalSource& s)
{
    const QStringList values{u"BillCode"_s, u"dDate"_s,   u"'"_s + s.kind + u"'"_s, u"BankID"_s,
                             u"BankName"_s, u"BankCode"_s, s.note,                   s.amount};
    const QStringList names = BankJournalCol::All();
    QStringList columns;
    for (qsizetype i = 0; i < values.size(); ++i)
        columns << values.at(i) + u" AS \""_s + names.at(i) + u'"';
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + s.table + u" WHERE IsSH = 1 AND "_s +
           SqlDialect::Period(u"dDate"_s) + s.filter;
}

} // namespace

TBankJournalQuery BankJournalQuery(const TBankJournalPeriod& period, std::optional<int> bankId)
{
    // Outgoing kinds are negated: a prepayment of 200 is listed as -200. Receipts and payments
    // with the advance flag set are left out, since the advance document itself already moved the
    // account.
    const QList<TJournalSource> sources = {
        {u"日常收入"_s, u"SRDJ"_s, u"SRRemark"_s, u"COALESCE(BillMoney, 0)"_s, {}},
        {u"日常支出"_s, u"ZCDJ"_s, u"ZCRemark"_s, u"0 - COALESCE(BillMoney, 0)"_s, {}},
        {u"销售收入"_s, u"SXSK"_s, u"SKNote"_s, u"COALESCE(GetedMoney, 0)"_s, u" AND COALESCE(IFYS, 0) = 0"_s},
        {u"预收款项"_s, u"YSYFMoney"_s, u"yyNote"_s, u"COALESCE(yyMoney, 0)"_s, u" AND BillType = 1"_s},
        {u"预付款项"_s, u"YSYFMoney"_s, u"yyNote"_s, u"0 - COALESCE(yyMoney, 0)"_s, u" AND BillType = 2"_s},
        {u"采购支出"_s, u"JHFK"_s, u"FKNote"_s, u"0 - COALESCE(GetedMoney, 0)"_s, u" AND COALESCE(IFYF, 0) = 0"_s},
    };
    QStringList selects;
    for (const TJournalSource& s : sources)
        selects << sourceSelect(s);
    TBankJournalQuery q;
    // UNION ALL keeps rows that are alike in every column; a plain UNION would merge them and
    // falsify the total. The wrapping lets the account be filtered by its result name.
    q.sql = u"SELECT * FROM ("_s + selects.join(u" UNION ALL "_s) + u") AS BankTable"_s;
    SqlDialect::BindPeriod(q.params, period.from, period.to);
    // Only an absent id means all accounts; an id of 0 is still a filter.
    if (bankId) {
        q.sql += u" WHERE \""_s + BankJournalCol::BankID + u"\" = :iBank"_s;
        q.params.insert(u"iBank"_s, *bankId);
    }
    return q;
}

void OpenBankJournal(TAdoConnection& con, TRecordSet& rs, const TBankJournalPeriod& period, std::optional<int> bankId)
{
    rs.Close();
    rs.SetFieldKind(BankJournalCol::Amount, TFieldKind::Money);
    rs.SetFieldKind(BankJournalCol::Date, TFieldKind::Date);
    const TBankJournalQuery q = BankJournalQuery(period, bankId);
    rs.Open(con, q.sql, q.params);
}

/*
 * Rebuilds account balances from the reviewed documents and supplies the query and chart that show
 * them. BankRecount locks the accounts, runs the single statement of BankRecountSql, logs the
 * change and commits; an exception before the commit leaves nothing stored.
 */
#include "money/BankRecount.h"

#include "core/OpLog.h"
#include "core/db/EngineChecks.h"
#include "core/db/SqlDialect.h"
#include "core/db/TTransaction.h"

using namespace Qt::StringLiterals;

QString BankBalanceSql()
{
    return u"SELECT *, (COALESCE(BankMoney, 0) + COALESCE(BankInitMoney, 0)) AS BMoney FROM ZlBank"_s;
}

TChartDef BankBalanceChart()
{
    TChartDef c;
    c.category = u"BankName"_s;
    c.key = u"iID"_s;
    c.categoryTitle = u"帐户名称"_s;
    c.valueTitle = u"本帐户余额"_s;
    // BMoney is the alias computed by BankBalanceSql, so the chart needs rows of that query.
    c.series = {ChartBars(u"本帐户余额"_s, u"BMoney"_s)};
    c.horizontal = true;
    return c;
}

QString BankRecountSql()
{
    // Each reviewed document once, with its signed amount; an empty amount
    // or advance flag counts as 0.
    const QString movements =
        u"SELECT BankID, COALESCE(BillMoney, 0) AS M FROM SRDJ WHERE IsSH = 1"
        u" UNION ALL SELECT BankID, 0 - COALESCE(BillMoney, 0) FROM ZCDJ WHERE IsSH = 1"
        u" UNION ALL SELECT BankID, COALESCE(GetedMoney, 0) FROM SXSK WHERE IsSH = 1 AND COALESCE(IFYS, 0) = 0"
        u" UNION ALL SELECT BankID, 0 - COALESCE(GetedMoney, 0) FROM JHFK WHERE IsSH = 1 AND COALESCE(IFYF, 0) = 0"
        u" UNION ALL SELECT BankID, COALESCE(yyMoney, 0) FROM YSYFMoney WHERE ISSH = 1 AND BillType = 1"
        u" UNION ALL SELECT BankID, 0 - COALESCE(yyMoney, 0) FROM YSYFMoney WHERE ISSH = 1 AND BillType = 2"_s;
    // The old BankMoney is not read, so a repeated run gives the same result. Income of 500 and an
    // expense of 120 give 380; SUM over no rows is NULL, which the outer COALESCE makes 0.
    return u"UPDATE ZlBank SET BankMoney = COALESCE((SELECT SUM(K.M) FROM ("_s + movements +
           u") K WHERE K.BankID = ZlBank.iID), 0)"_s;
}

void BankRecount(TAdoConnection& con)
{
    const SqlDialect d(con.Engine());
    TTransaction tx(con);
    oplog::TColumnLog log(con, u"ZlBank"_s, u"BankCode"_s, u"BankMoney"_s);
    // The fixed order keeps two recounts running at once from locking the rows crosswise and
    // blocking each other.
    QSqlQuery locked = con.Exec(u"SELECT iID FROM ZlBank ORDER BY iID"_s + d.ForUpdate());
    int accounts = 0;
    while (locked.next())
        ++accounts;
    // A read broken off by an error would also end the loop, with too low a count for the test
    // below.
    CheckReadEnd(con, locked);
    // Every locked account is rewritten (one added meanwhile as well).
    if (con.Execute(BankRecountSql()) < accounts)
        throw EDatabaseError(u"有银行帐户在更新余额时被删除，请重试。"_s);
    log.Write(u"更新余额"_s);
    tx.Commit();
}

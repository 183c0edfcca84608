/*
 * Measures what the operation log adds to saving, editing and reviewing a purchase, by running the
 * same document's life with logging on and with it held off by a scoped oplog::TLogOff. Each
 * document is un-reviewed and deleted once measured, so that its successors do not pile up in the
 * tables. After the timed rounds come statement counts at two document sizes and, if asked for,
 * the log page's opening over a filled log. Everything runs on the connection of the global dm,
 * which must exist beforehand, and failed steps surface as exceptions.
 */
#include "OpLogBench.h"

#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "framework/ReportDef.h"
#include "queries/SysLogReport.h"
#include "ui/DataGrid.h"
#include "core/db/TTransaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Flushed after each line, so that progress shows during a long run even when the output goes to a
// pipe or file.
void say(const QString& s) { std::fputs(qPrintable(s + u'\n'), stdout), std::fflush(stdout); }

double msOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's vector keeps its round order. An even count averages the
// middle two: {1, 2, 4, 10} gives 3. An empty vector gives 0.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A purchase of `n` goods from `codes`, starting at `from`.
QList<TTradingLine> linesOf(const QStringList& codes, int from, int n, int qty)
{
    QList<TTradingLine> lines;
    for (int i = 0; i < n; ++i) {
        TTradingLine l;
        l.sh = i + 1;
        l.spCode = codes.at((from + i) % codes.size());
        l.spName = u"商品"_s + l.spCode;
        l.spDw = u"个"_s;
        // Quantities cycle through five values: a `qty` of 3 gives 3, 4, 5, 6, 7, then 3 again.
        l.qty = Money::FromInt(qty + i % 5);
        l.price = Money::FromRaw(123450 + i);
        l.jk = Money::FromInt(1);
        l.jkPrice = l.price;
        l.money = l.qty.Mul(l.price);
        lines << l;
    }
    return lines;
}

// Totals are summed from the lines, so a header must be built anew whenever they change. The bill
// code is left unset; an edit has to fill it in.
TTradingHeader headerOf(const QList<TTradingLine>& lines)
{
    TTradingHeader h;
    h.date = QDate::currentDate();
    h.handler = u"张三"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"往来单位1"_s;
    h.moneyType = u"现金"_s;
    h.operMan = u"admin"_s;
    for (const TTradingLine& l : lines) {
        h.billMoney += l.money;
        h.billQty += l.qty;
    }
    return h;
}

// Milliseconds, one entry per kept round. The vectors grow together, so an index means the same
// round in each, and row() pairs on and off by it.
struct TTimes {
    std::vector<double> save, edit, review;
};

struct TCounts {
    qint64 save = 0, edit = 0, review = 0;
};

// One document's life, timed: the save, an edit of every fifth line's
// quantity, the review; then, untimed, the un-review and the delete.
void oneDocument(TAdoConnection& con, const QStringList& codes, int from, int n, TTimes* times, TCounts* counts)
{
    const TTradingKind& kind = TradingKind(tkPurchase);
    QList<TTradingLine> lines = linesOf(codes, from, n, 3);
    TTradingHeader h = headerOf(lines);
    QString code;
    // The connection's counter only runs on, so each step's share is the difference of the
    // readings around it: 100 before and 104 after the save means 4 statements.
    qint64 s0 = con.StatementCount();
    const double save = msOf([&] { code = SaveNewTradingBill(con, kind, h, lines).billCode; });
    qint64 s1 = con.StatementCount();
    // With 50 lines this changes indexes 0, 5 … 45, ten in all; with 10 lines, two. The amount is
    // worked out again to match the quantity.
    for (int i = 0; i < lines.size(); i += 5) {
        lines[i].qty = lines[i].qty + Money::FromInt(1);
        lines[i].money = lines[i].qty.Mul(lines[i].price);
    }
    h = headerOf(lines);
    h.billCode = code;
    const double edit = msOf([&] {
        if (SaveEditedTradingBill(con, kind, h, lines, {}).result != tsSaved)
            throw EDatabaseError(u"the edit was not stored"_s);
    });
    qint64 s2 = con.StatementCount();
    const double review = msOf([&] {
        if (!ReviewBill(con, kind, code, u"admin"_s).ok())
            throw EDatabaseError(u"the review failed"_s);
    });
    qint64 s3 = con.StatementCount();
    // The un-review comes first, and the delete runs only if it succeeded. Both follow the last
    // counter reading, so they enter neither the times nor the counts.
    if (!UnReviewBill(con, kind, code, u"admin"_s).ok() || !DeleteBill(con, kind, code).ok())
        throw EDatabaseError(u"the document could not be taken back"_s);
    if (times) {
        times->save.push_back(save);
        times->edit.push_back(edit);
        times->review.push_back(review);
    }
    if (counts)
        *counts = {s1 - s0, s2 - s1, s3 - s2};
}

// The last column is the median of the per-round ratios, not the ratio of the medians. With on {2,
// 4, 9} and off {1, 4, 3} the ratios are 2, 1, 3, so it shows 2, where the medians 4 and 3 would
// give 1.33.
QString row(const QString& name, const std::vector<double>& on, const std::vector<double>& off)
{
    std::vector<double> r;
    for (size_t i = 0; i < on.size() && i < off.size(); ++i)
        r.push_back(off[i] > 0 ? on[i] / off[i] : 0);
    return u"%1  %2  %3  %4"_s.arg(name.leftJustified(22))
        .arg(medianOf(on), 8, 'f', 2)
        .arg(medianOf(off), 8, 'f', 2)
        .arg(medianOf(r), 6, 'f', 2);
}

// Fills the log with `rows` rows over the twelve months up to today (the
// rows of kind "Bench", taken away at the end), in one statement.
void fillLog(TAdoConnection& con, qint64 rows)
{
    // Row n is dated n seconds back, starting over after 365 days' worth of seconds, so 1000000
    // rows reach back about 11.6 days. `rows` must be at least 1: the recursive form yields its
    // first row regardless.
    const QString sql =
        con.Engine() == TEngine::Server
            ? u"INSERT INTO SysLog (dDate, sUserName, sNote, sKind, sKey, sAction, sHost, sDetail) "
              "SELECT now()::timestamp(0) - (n % 31536000) * interval '1 second', 'u' || (n % 7), '修改 单据 ' || n, "
              "'Bench', 'B.' || n, '修改', 'bench', '[{\"field\":\"SpQty\",\"old\":\"1.0000\",\"new\":\"2.0000\"}]' "
              "FROM generate_series(1, :n) AS n"_s
            : u"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < :n) "
              "INSERT INTO SysLog (dDate, sUserName, sNote, sKind, sKey, sAction, sHost, sDetail) "
              "SELECT datetime('now', 'localtime', '-' || (n % 31536000) || ' seconds'), 'u' || (n % 7), "
              "'修改 单据 ' || n, 'Bench', 'B.' || n, '修改', 'bench', "
              "'[{\"field\":\"SpQty\",\"old\":\"1.0000\",\"new\":\"2.0000\"}]' FROM c"_s;
    TTransaction tx(con);
    con.Execute(sql, {{u"n"_s, rows}});
    tx.Commit();
}

} // namespace

void RunOpLogBench(const TOpLogBenchOptions& o)
{
    gEngine = o.params.engine;
    TAdoConnection& con = dm->ADOCon;
    con.Open(o.params);
    CurUserName = u"admin"_s;
    QStringList codes;
    {
        QSqlQuery q = con.Exec(u"SELECT SpCode FROM ZlSpInfo ORDER BY SpCode LIMIT 2000"_s);
        while (q.next())
            codes << q.value(0).toString();
    }
    // A 50-line document needs 50 different goods; with fewer, linesOf would wrap and repeat one.
    if (codes.size() < 50)
        throw EDatabaseError(u"the account set has fewer than 50 goods: run \"generate\" first"_s);
    // The stock and cost of every goods the run moves, given back at the end.
    std::vector<std::array<QVariant, 3>> kept;
    {
        // Same order and limit as the query for `codes`, so every goods a document can draw has
        // its values kept.
        QSqlQuery q = con.Exec(u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode LIMIT 2000"_s);
        while (q.next())
            kept.push_back({q.value(0), q.value(1), q.value(2)});
    }
    // Read before the first document is stored, as the clean-up deletes by this mark. An empty log
    // gives 0.
    const qint64 lastLogRow = con.Scalar(u"SELECT COALESCE(MAX(iID), 0) FROM SysLog"_s).toLongLong();
    say(u"engine %1, %2 rounds after %3 warm-up rounds, a 50-line purchase"_s
            .arg(o.params.engine == TEngine::Server ? u"PostgreSQL "_s + o.params.database : u"SQLite "_s + o.params.fileName)
            .arg(o.repeat)
            .arg(o.warmup));

    TTimes on, off;
    for (int i = 0; i < o.repeat + o.warmup; ++i) {
        // The order turns from round to round.
        for (int k = 0; k < 2; ++k) {
            // Round 0 runs logged first, round 1 unlogged first, so that neither side always
            // profits from caches the other has warmed.
            const bool logged = (k + i) % 2 == 0;
            // Lives for one pass of the inner loop, so logging is held off for exactly one
            // document.
            std::optional<oplog::TLogOff> quiet;
            if (!logged)
                quiet.emplace();
            // Round 2 starts at goods 200 and 250: with 100 codes or more, the two documents of a
            // round share no goods. Warm-up rounds pass no place for their times.
            oneDocument(con, codes, (i * 100 + k * 50) % int(codes.size()), 50,
                        i >= o.warmup ? (logged ? &on : &off) : nullptr, nullptr);
        }
    }
    say(u"%1  %2  %3  %4"_s.arg(u"ms (median)"_s.leftJustified(22), u"log on"_s.rightJustified(8),
                               u"log off"_s.rightJustified(8), u"on/off"_s.rightJustified(6)));
    say(row(u"save"_s, on.save, off.save));
    say(row(u"edit (a fifth of lines)"_s, on.edit, off.edit));
    say(row(u"review"_s, on.review, off.review));

    // The statements of each step at 10 and at 50 lines, log on and off.
    for (bool logged : {true, false}) {
        std::optional<oplog::TLogOff> quiet;
        if (!logged)
            quiet.emplace();
        TCounts c10, c50;
        // Both sizes run under the same log setting. Equal counts at 10 and 50 lines mean that the
        // step's statements do not grow with the lines.
        oneDocument(con, codes, 0, 10, nullptr, &c10);
        oneDocument(con, codes, 0, 50, nullptr, &c50);
        say(u"statements, log %1: save %2 / %3, edit %4 / %5, review %6 / %7 (10 / 50 lines)"_s
                .arg(logged ? u"on "_s : u"off"_s)
                .arg(c10.save).arg(c50.save)
                .arg(c10.edit).arg(c50.edit)
                .arg(c10.review).arg(c50.review));
    }

    // The page's first screen: the current month of a large log, read as
    // the report pages read (the first batch of rows).
    if (o.logRows > 0) {
        // Only the shortfall is added: 300000 rows present and 1000000 wanted means 700000 new
        // ones.
        const qint64 have = con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong();
        if (have < o.logRows)
            fillLog(con, o.logRows - have);
        TReportChoices choices;
        const QDate today = QDate::currentDate();
        choices.period = {QDate(today.year(), today.month(), 1), today};
        std::vector<double> first;
        int shown = 0;
        for (int i = 0; i < 2 + 10; ++i) {
            TRecordSet rs;
            rs.SetFetchBatch(kPageFetchBatch);
            const double t = msOf([&] {
                OpenReport(con, rs, SysLogReport(), choices);
                shown = rs.RecordCount();
            });
            // The first two openings warm up. The ten kept ones also ensure that max_element below
            // has an element to point to.
            if (i >= 2)
                first.push_back(t);
        }
        say(u"log page, first screen over %1 log rows (current month, %2 rows shown): %3 ms median, %4 ms max"_s
                .arg(con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong())
                .arg(shown)
                .arg(medianOf(first), 0, 'f', 2)
                .arg(*std::max_element(first.begin(), first.end()), 0, 'f', 2));
        TTransaction tx(con);
        con.Execute(u"DELETE FROM SysLog WHERE sKind = 'Bench'"_s);
        tx.Commit();
    }

    // The account set as it was: stock and cost back, the run's log rows gone.
    TTransaction restore(con);
    for (const auto& [c, count, cost] : kept)
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = :n, SpCosPrice = :p WHERE SpCode = :c"_s,
                    {{u"n"_s, count}, {u"p"_s, cost}, {u"c"_s, c}});
    // Rows up to the mark stay; every later one goes, whoever wrote it. This commits together with
    // the stock and cost.
    con.Execute(u"DELETE FROM SysLog WHERE iID > :n"_s, {{u"n"_s, lastLogRow}});
    restore.Commit();
}

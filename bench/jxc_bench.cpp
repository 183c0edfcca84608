// Benchmarks of the purchase road's, the stock documents' and the receipts'
// database work, of the stock recount and of the report pages' queries, and
// the generator of the account sets they run on (purchases and sales with
// their returns, other stock-ins and stock-outs, stocktakings, opening
// balances, accounts, receipts, payments, income and expense, advance
// receipts and payments, all posted as the program posts them: every
// goods' stock on hand is what its reviewed lines moved).
//
//   jxc_bench generate --engine sqlite --file /tmp/bench.MDB
//   jxc_bench generate --engine sqlite --file /tmp/big.MDB --lines-total 1000000 --months 24
//   jxc_bench run      --engine sqlite --file /tmp/bench.MDB
//   jxc_bench reports  --engine sqlite --file /tmp/big.MDB  (the recount and the reports only)
//   jxc_bench plans    --engine pg --database jxc_bench    (every report page's plan; --shape before:
//                                                           the queries' earlier shape)
//   jxc_bench screens  --engine sqlite --file /tmp/big.MDB  (every report page's first screen,
//                                                           QT_QPA_PLATFORM=offscreen; also --engine pg)
//   jxc_bench generate --engine pg --database jxc_bench     (server from JXC_PG_*)
//   jxc_bench run      --engine pg --database jxc_bench
//   jxc_bench workstations --engine pg --database jxc_ws  (saves and reviews of several
//                                                           workstations at once; builds its own set)
//
// "run" times, round by round, the program's own services beside two bare
// forms of the work through QSqlQuery: the per-line statements that
// hand-written code would run (each prepared once per operation and
// executed again for every line) and the least SQL that does the same work
// (the set-based statements: one multi-row insert of the lines, one locking
// read and one write of the goods):
//   - storing a new purchase of 50 and of 200 lines (SaveNewTradingBill),
//   - its review and its un-review (ReviewBill, UnReviewBill),
//   - the review and un-review of a 50-line other stock-in (stock and
//     cost) and of a 100-line stocktaking (stock only), stored beforehand,
//   - the review and un-review of a receipt whose 50 lines settle 50 open
//     sales of one customer (ReviewSettlement, UnReviewSettlement), stored
//     beforehand, beside its own statements bare (the settled documents'
//     update prepared once, and prepared again for each),
//   - a month's search of the purchase list (TradingListQuery read into the
//     list's record set), beside the bare query,
//   - the bank recount (BankRecount) beside its lock and update bare; the
//     generated accounts are right, so it changes nothing,
//   - the stock recount (StockRecount) beside the bare SELECT of the same
//     grouped sums, after a check that the stock of every goods is what its
//     reviewed lines moved and that the recount changes nothing,
//   - every registered report page's query (OpenReport into its record
//     set) for its start period and for twelve months, beside the same text
//     and values read bare, and the stock view's listing beside its text
//     read bare; the peak memory of the in/out detail's whole history.
// It prints min / median / max in milliseconds, the medians of the
// per-round ratios layer / bare, and the statements each one ran. The
// documents it stores are deleted at the end and the goods it moved get
// their stock and cost back.
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "ui/UnitLogin.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/Money.h"
#include "core/db/QueryPlan.h"
#include "core/db/SqlDialect.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"
#include "documents/StockMoves.h"
#include "documents/StockRecount.h"
#include "documents/TradingKinds.h"
#include "documents/DocumentList.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "framework/ReportDef.h"
#include "framework/ReportPage.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseDataManagerRules.h"
#include "framework/UnitMain.h"
#include "money/BankRecount.h"
#include "money/Ledgers.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "queries/BusinessOverview.h"
#include "queries/StockView.h"
#include "queries/Unit_JYGK.h"
#include "ui/MainWindow.h"
#include "OpLogBench.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPointer>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <latch>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Options {
    TEngine engine = TEngine::File;
    QString file;
    QString database = u"jxc_bench"_s;
    int goods = 10000;
    int partners = 400;
    int docs = 4000;
    int lines = 50;
    qint64 linesTotal = 0; // > 0: the goods lines to generate, in place of docs
    int months = 12;
    int repeat = 30;
    int warmup = 3;
    quint32 seed = 20261216;
    QString only; // reports and screens: only the pages whose class name holds this
    bool before = false; // reports, plans: the report queries in the shape they had before (asBefore)
};

void out(const QString& s) { std::fputs(qPrintable(s + u'\n'), stdout), std::fflush(stdout); }

QString loadAverage()
{
    QFile f(u"/proc/loadavg"_s);
    if (!f.open(QIODevice::ReadOnly))
        return u"?"_s;
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

TConnectionParams serverParams(const QString& database)
{
    TConnectionParams p;
    p.engine = TEngine::Server;
    p.host = qEnvironmentVariable("JXC_PG_HOST", u"127.0.0.1"_s);
    p.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    p.user = qEnvironmentVariable("JXC_PG_USER");
    p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    p.database = database;
    p.commandTimeout = 0;
    return p;
}

TConnectionParams paramsOf(const Options& o)
{
    if (o.engine == TEngine::Server)
        return serverParams(o.database);
    TConnectionParams p;
    p.engine = TEngine::File;
    p.fileName = o.file;
    return p;
}

QString stamp(const QDateTime& t) { return t.toString(u"yyyy-MM-dd hh:mm:ss"_s); }

// Statements the bare functions ran (each execution counts once, as the
// connection counts the program's own).
std::atomic<qint64> gBareStatements = 0;
// What the bare reads add up, so that no read is left out as unused.
qint64 gSink = 0;

// A statement prepared once, executed many times; raises on errors.
class Stmt {
public:
    Stmt(const QSqlDatabase& db, const QString& sql) : q_(db)
    {
        q_.setForwardOnly(true);
        if (!q_.prepare(sql))
            throw EDatabaseError(q_.lastError().text());
    }
    Stmt& bind(const char* name, const QVariant& v)
    {
        q_.bindValue(u':' + QString::fromLatin1(name), v);
        return *this;
    }
    Stmt& bind(const char* name, qint64 v) { return bind(name, QVariant(qlonglong(v))); }
    // The values of a statement's `?` marks, in their order.
    Stmt& bindAll(const QVariantList& values)
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            q_.bindValue(int(i), values[i]);
        return *this;
    }
    QSqlQuery& exec()
    {
        ++gBareStatements;
        if (!q_.exec())
            throw EDatabaseError(q_.lastError().text());
        return q_;
    }

private:
    QSqlQuery q_;
};

void bareExec(const QSqlDatabase& db, const QString& sql)
{
    ++gBareStatements;
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}

// --- the generator ---------------------------------------------------------

QString billCode(const QString& prefix, const QDate& day, int serial)
{
    return prefix + day.toString(u"yyyyMMdd"_s) + u'-' + u"%1"_s.arg(serial, 5, 10, QLatin1Char('0'));
}

// An empty account set at --file or --database, made afresh.
void freshAccountSet(const Options& o)
{
    if (o.engine == TEngine::File) {
        QFile::remove(o.file);
        BuildSqliteDatabase(o.file, u"account"_s);
    } else {
        {
            TAdoConnection admin(u"bench-admin"_s);
            admin.Open(serverParams(u"postgres"_s));
            admin.Execute(u"DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)"_s.arg(o.database));
            admin.Execute(u"CREATE DATABASE \"%1\""_s.arg(o.database));
        }
        BuildServerDatabase(paramsOf(o), u"account"_s);
    }
}

void generate(const Options& o)
{
    const TConnectionParams p = paramsOf(o);
    QElapsedTimer clock;
    clock.start();
    freshAccountSet(o);
    TAdoConnection con(u"bench-gen"_s);
    con.Open(p);
    const QSqlDatabase db = con.Database();
    QRandomGenerator rng(o.seed);
    const QString now = stamp(QDateTime::currentDateTime());

    // Goods.
    std::vector<Money> price(o.goods);
    std::optional<TTransaction> tx(std::in_place, con);
    {
        Stmt ins(db, u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpColor, SpDw, SpSn, SpClass, SpPrice, SpOutPrice, "
                     "SpCount, SpCosPrice, SpState, IMCode, OperMan, InputDate, LastModDate) VALUES (:c, :n, :kg, "
                     ":col, :dw, :sn, 0, :p, :op, :q, :cos, '启用', :im, 'bench', :t, :t)"_s);
        const QStringList units{u"个"_s, u"盒"_s, u"箱"_s, u"包"_s, u"件"_s};
        for (int i = 0; i < o.goods; ++i) {
            price[i] = Money::FromRaw(qint64(rng.bounded(100, 200001)) * 100); // 0.01 .. 2000.00
            ins.bind("c", u"S%1"_s.arg(i + 1, 5, 10, QLatin1Char('0')))
                .bind("n", u"商品%1"_s.arg(i + 1))
                .bind("kg", u"规格%1"_s.arg(rng.bounded(1, 40)))
                .bind("col", u"颜色%1"_s.arg(rng.bounded(1, 8)))
                .bind("dw", units[i % units.size()])
                .bind("sn", u"69%1"_s.arg(i + 1, 11, 10, QLatin1Char('0')))
                .bind("p", price[i].raw())
                .bind("op", (price[i].MulInt(13).raw() / 10))
                .bind("q", qint64(0))
                .bind("cos", price[i].raw())
                .bind("im", u"SP%1"_s.arg(i + 1))
                .bind("t", now)
                .exec();
        }
    }
    // Partners: suppliers and customers in turn.
    {
        Stmt ins(db, u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, CusAddr, CusPhone, CusMan, CusPrice, "
                     "IMCode, OperMan, InputDate, LastModDate) VALUES (:c, :n, :k, '启用', :a, :ph, :m, 10000, :im, "
                     "'bench', :t, :t)"_s);
        for (int i = 0; i < o.partners; ++i)
            ins.bind("c", u"K%1"_s.arg(i + 1, 5, 10, QLatin1Char('0')))
                .bind("n", u"往来单位%1"_s.arg(i + 1))
                .bind("k", i % 2 == 0 ? u"供应商"_s : u"客户"_s)
                .bind("a", u"地址%1号"_s.arg(i + 1))
                .bind("ph", u"021-%1"_s.arg(5550000 + i))
                .bind("m", u"联系人%1"_s.arg(i + 1))
                .bind("im", u"WL%1"_s.arg(i + 1))
                .bind("t", now)
                .exec();
    }
    tx->Commit();

    // Goods documents over the last months: purchases from suppliers and
    // sales to customers about 42 % each with a few percent returns of
    // each, other stock-ins, stock-outs and stocktakings; about 15 % of them
    // drafts. An opening stock-in on the first day, reviewed, brings every
    // goods its first stock. The first sales go to one customer and stay
    // open: the receipt benchmark settles them. Every goods' stock on hand
    // is what the reviewed lines moved, with the signs of the reviews.
    const TTradingKindId goodsKinds[] = {tkPurchase, tkSale, tkPurchaseReturn, tkSalesReturn,
                                         tkStockIn, tkStockOut, tkStocktaking};
    struct KindStmts {
        const TTradingKind* kind;
        Stmt header, line;
    };
    std::vector<KindStmts> kinds;
    for (TTradingKindId id : goodsKinds) {
        const TTradingKind& k = TradingKind(id);
        if (k.trading)
            kinds.push_back(
                {&k,
                 Stmt(db, u"INSERT INTO %1 (BillCode, dDate, %2, UnitCode, TheUnit, UnitAddr, UnitPhone, UnitMan, "
                          "DBillCode, MoneyType, BillQty, BillMoney, NotGetMoney, GetedMoney, %3, IsSH, SHMan, IsOver, "
                          "IsPrint, FpCode, IsFp, OperMan, InputDate, LastDate) VALUES (:c, :d, '张三', :u, :un, :ua, "
                          ":up, :um, '', '现金', :q, :m, 0, 0, '', :sh, :shm, 0, 0, :fp, :isfp, 'bench', :t, :t)"_s
                              .arg(k.headerTable, k.handlerColumn, k.noteColumn)),
                 Stmt(db, u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpQty, SpPrice, JK, "
                          "JKPrice, SpMoney, SpNote) VALUES (:c, :sh, :sp, :n, '', '', '个', :q, :p, :jk, :jp, :m, '')"_s
                              .arg(k.lineTable))});
        else if (k.hasTotals)
            kinds.push_back(
                {&k,
                 Stmt(db, u"INSERT INTO %1 (BillCode, dDate, %2, %3, %4, InOutType, BillQty, BillMoney, IsSH, IsPrint, "
                          "SHMan, OperMan, InputDate, LastDate) VALUES (:c, :d, '张三', '', '', :io, :q, :m, :sh, 0, "
                          ":shm, 'bench', :t, :t)"_s.arg(k.headerTable, k.handlerColumn, k.noteColumn, k.remarkColumn)),
                 Stmt(db, u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpQty, SpPrice, SpMoney, "
                          "SpNote) VALUES (:c, :sh, :sp, :n, '', '', '个', :q, :p, :m, '')"_s.arg(k.lineTable))});
        else
            kinds.push_back(
                {&k,
                 Stmt(db, u"INSERT INTO %1 (BillCode, dDate, %2, %3, %4, IsSH, IsPrint, SHMan, OperMan, InputDate, "
                          "LastDate) VALUES (:c, :d, '张三', '', '', :sh, 0, :shm, 'bench', :t, :t)"_s
                              .arg(k.headerTable, k.handlerColumn, k.noteColumn, k.remarkColumn)),
                 Stmt(db, u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpPdQty, SpSysQty, "
                          "SpQty, SpNote) VALUES (:c, :sh, :sp, :n, '', '', '个', :pd, :sys, :q, '')"_s
                              .arg(k.lineTable))});
    }
    // What the money documents settle, kept while generating: reviewed
    // documents with their amount due and what is settled so far.
    struct Open {
        QString table, code, kindText;
        int sign = 1;
        QDate day;
        Money due, settled;
        bool keepOpen = false;
    };
    std::vector<Open> open;
    QHash<QString, QString> unitOf; // number -> partner
    std::array<qint64, 7> kindCount{};
    std::vector<Money> stock(size_t(o.goods)); // what the reviewed lines moved so far
    QHash<QString, int> serial; // prefix + day -> last serial
    auto nextCode = [&serial](const QString& prefix, const QDate& day) {
        return billCode(prefix, day, ++serial[prefix + day.toString(u"yyyyMMdd"_s)]);
    };
    const QDate today = QDate::currentDate();
    const int days = std::max(1, o.months * 30);
    const QDate firstDay = today.addDays(-qint64(days));
    const int customers = std::max(1, o.partners / 2), suppliers = std::max(1, (o.partners + 1) / 2);
    auto partnerCode = [](int n) { return u"K%1"_s.arg(n, 5, 10, QLatin1Char('0')); };
    const int keptOpen = 60;
    int salesSoFar = 0;
    qint64 lineCount = 0, draftLines = 0;
    const int openingDocs = (o.goods + o.lines - 1) / o.lines;
    int docs = o.docs;
    if (o.linesTotal > 0)
        docs = int(std::max<qint64>(0, o.linesTotal - o.goods) / o.lines);
    // A stock kind's document: the goods `goods`, reviewed or a draft.
    auto storeStock = [&](KindStmts& ks, const QDate& day, const std::vector<int>& goods, bool reviewed,
                          bool opening) {
        const TTradingKind& k = *ks.kind;
        const QString code = nextCode(k.numberPrefix, day);
        Money qtySum, moneySum;
        int l = 0;
        for (int g : goods) {
            Money qty;
            if (k.id == tkStocktaking) {
                // The counted stock beside the stock at hand so far; SpQty
                // holds the difference.
                const Money diff = Money::FromInt(rng.bounded(1, 11) * (rng.bounded(2) ? 1 : -1));
                qty = diff;
                ks.line.bind("pd", (stock[size_t(g)] + diff).raw()).bind("sys", stock[size_t(g)].raw());
            } else {
                qty = Money::FromInt(opening ? rng.bounded(0, 501) : k.id == tkStockIn ? rng.bounded(1, 101)
                                                                                      : rng.bounded(1, 51));
                const Money money = qty.Mul(price[size_t(g)]);
                qtySum += qty;
                moneySum += money;
                ks.line.bind("p", price[size_t(g)].raw()).bind("m", money.raw());
            }
            ks.line.bind("c", code)
                .bind("sh", ++l)
                .bind("sp", u"S%1"_s.arg(g + 1, 5, 10, QLatin1Char('0')))
                .bind("n", u"商品%1"_s.arg(g + 1))
                .bind("q", qty.raw())
                .exec();
            if (reviewed)
                stock[size_t(g)] += k.stockSign > 0 ? qty : -qty;
            else
                ++draftLines;
            ++lineCount;
        }
        ks.header.bind("c", code)
            .bind("d", stamp(QDateTime(day, QTime(0, 0))))
            .bind("sh", reviewed ? 1 : 0)
            .bind("shm", reviewed ? u"admin"_s : QString())
            .bind("t", now);
        if (k.hasTotals)
            ks.header.bind("io", opening ? u"期初"_s : u"其它"_s).bind("q", qtySum.raw()).bind("m", moneySum.raw());
        ks.header.exec();
    };
    // Distinct goods for one document.
    auto pickGoods = [&](int n) {
        std::vector<int> goods;
        QSet<int> used;
        while (int(goods.size()) < n) {
            const int g = int(rng.bounded(o.goods));
            if (used.contains(g) && int(used.size()) < o.goods)
                continue;
            used.insert(g);
            goods.push_back(g);
        }
        return goods;
    };
    tx.emplace(con);
    for (int d = 0; d < openingDocs; ++d) {
        std::vector<int> goods;
        for (int g = d * o.lines; g < std::min(o.goods, (d + 1) * o.lines); ++g)
            goods.push_back(g);
        storeStock(kinds[4], firstDay, goods, true, true);
        ++kindCount[4];
    }
    for (int d = 0; d < docs; ++d) {
        const int r = int(rng.bounded(100));
        const int ki = r < 42 ? 0 : r < 84 ? 1 : r < 87 ? 2 : r < 90 ? 3 : r < 94 ? 4 : r < 97 ? 5 : 6;
        KindStmts& ks = kinds[size_t(ki)];
        const TTradingKind& k = *ks.kind;
        const QDate day = today.addDays(-qint64(rng.bounded(days)));
        if (!k.trading) {
            storeStock(ks, day, pickGoods(o.lines), rng.bounded(100) < 85, false);
            ++kindCount[size_t(ki)];
            if ((d + 1) % 500 == 0) {
                tx->Commit();
                tx.emplace(con);
            }
            continue;
        }
        const bool sale = k.id == tkSale || k.id == tkSalesReturn;
        const bool returned = k.id == tkPurchaseReturn || k.id == tkSalesReturn;
        const bool keepOpen = k.id == tkSale && salesSoFar++ < keptOpen;
        const QString code = nextCode(k.numberPrefix, day);
        // Suppliers have the odd numbers K00001, K00003 ..., customers the even ones.
        const int partner = keepOpen ? 2 : sale ? int(rng.bounded(customers)) * 2 + 2 : int(rng.bounded(suppliers)) * 2 + 1;
        const QString unit = partnerCode(partner);
        const bool reviewed = keepOpen || rng.bounded(100) < 85;
        Money qtySum, moneySum;
        int l = 0;
        for (int g : pickGoods(o.lines)) {
            const Money qty = Money::FromInt(sale && !returned ? rng.bounded(1, 81) : rng.bounded(1, 101));
            const Money jk = rng.bounded(10) == 0 ? Money::FromRaw(9000) : Money::FromInt(1);
            const Money linePrice = sale ? Money::FromRaw(price[g].MulInt(13).raw() / 1000 * 100) : price[g];
            const Money jkPrice = linePrice.Mul(jk);
            const Money money = qty.Mul(jkPrice);
            qtySum += qty;
            moneySum += money;
            ks.line.bind("c", code)
                .bind("sh", ++l)
                .bind("sp", u"S%1"_s.arg(g + 1, 5, 10, QLatin1Char('0')))
                .bind("n", u"商品%1"_s.arg(g + 1))
                .bind("q", qty.raw())
                .bind("p", linePrice.raw())
                .bind("jk", jk.raw())
                .bind("jp", jkPrice.raw())
                .bind("m", money.raw())
                .exec();
            if (reviewed)
                stock[size_t(g)] += k.stockSign > 0 ? qty : -qty;
            else
                ++draftLines;
            ++lineCount;
        }
        const bool invoiced = rng.bounded(2) == 0;
        const QString dayText = stamp(QDateTime(day, QTime(0, 0)));
        ks.header.bind("c", code)
            .bind("d", dayText)
            .bind("u", unit)
            .bind("un", u"往来单位%1"_s.arg(partner))
            .bind("ua", u"地址%1号"_s.arg(partner))
            .bind("up", u"021-%1"_s.arg(5550000 + partner - 1))
            .bind("um", u"联系人%1"_s.arg(partner))
            .bind("q", qtySum.raw())
            .bind("m", moneySum.raw())
            .bind("sh", reviewed ? 1 : 0)
            .bind("shm", reviewed ? u"admin"_s : QString())
            .bind("fp", invoiced ? u"FP%1"_s.arg(d + 1) : QString())
            .bind("isfp", invoiced ? 1 : 0)
            .bind("t", now)
            .exec();
        ++kindCount[size_t(ki)];
        unitOf.insert(code, unit);
        if (reviewed)
            open.push_back({k.headerTable, code, k.kindName, returned ? -1 : 1, day, moneySum, Money(), keepOpen});
        if ((d + 1) % 500 == 0) {
            tx->Commit();
            tx.emplace(con);
        }
    }
    // Every goods' stock on hand: what its reviewed lines moved.
    {
        Stmt set(db, u"UPDATE ZlSpInfo SET SpCount = :q WHERE SpCode = :c"_s);
        for (int g = 0; g < o.goods; ++g)
            set.bind("q", stock[size_t(g)].raw()).bind("c", u"S%1"_s.arg(g + 1, 5, 10, QLatin1Char('0'))).exec();
    }
    qint64 openings = 0;
    // Opening receivables and payables of a quarter of the partners, reviewed.
    {
        Stmt ins(db, u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, InMan, UnitCode, TheUnit, InNote, BillMoney, "
                     "GetedMoney, IsSH, SHMan, OperMan, InputDate, LastDate) VALUES (:c, :bt, :d, '张三', :u, :un, '', "
                     ":m, 0, 1, 'admin', 'bench', :t, :t)"_s);
        const QDate first = today.addDays(-qint64(days));
        // Every fourth partner, suppliers and customers in turn.
        for (int i = 0; i + 1 < o.partners || (i < o.partners && (i / 4) % 2 == 0); i += 4) {
            const bool customer = (i / 4) % 2 == 1;
            const int n = customer ? i + 2 : i + 1; // customers have the even numbers
            const QString code = nextCode(customer ? u"YS."_s : u"YF."_s, first);
            const Money m = Money::FromRaw(qint64(rng.bounded(10000, 5000001)) * 100);
            ins.bind("c", code)
                .bind("bt", customer ? 1 : 2)
                .bind("d", stamp(QDateTime(first, QTime(0, 0))))
                .bind("u", partnerCode(n))
                .bind("un", u"往来单位%1"_s.arg(n))
                .bind("m", m.raw())
                .bind("t", now)
                .exec();
            open.push_back({u"ZlInitMoney"_s, code, customer ? u"期初应收款"_s : u"期初应付款"_s, 1, first, m, Money(), false});
            unitOf.insert(code, partnerCode(n));
            ++openings;
        }
    }
    // Ten accounts.
    const int accounts = 10;
    std::vector<Money> bankInit(accounts), bankMoved(accounts);
    std::vector<int> bankId(accounts);
    {
        Stmt ins(db, u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney, OperMan, InputDate, LastDate) "
                     "VALUES (:n, :c, 0, :m, 'bench', :t, :t)"_s);
        for (int a = 0; a < accounts; ++a) {
            bankInit[size_t(a)] = Money::FromRaw(qint64(rng.bounded(0, 10000001)) * 100);
            ins.bind("n", a == 0 ? u"现金"_s : u"银行%1"_s.arg(a))
                .bind("c", u"B%1"_s.arg(a + 1, 2, 10, QLatin1Char('0')))
                .bind("m", bankInit[size_t(a)].raw())
                .bind("t", now)
                .exec();
        }
        QSqlQuery q = con.Exec(u"SELECT iID, BankCode FROM ZlBank ORDER BY BankCode"_s);
        for (int a = 0; q.next() && a < accounts; ++a)
            bankId[size_t(a)] = q.value(0).toInt();
    }

    // Receipts and payments: about a third of the reviewed documents are
    // settled, whole or in part, one to three of a partner's at a time; a
    // tenth of them stay drafts (settling nothing yet); some are paid out
    // of the partner's advance.
    Stmt skHead(db, u"INSERT INTO SXSK (BillCode, dDate, SKMan, UnitCode, TheUnit, SKNote, GetedMoney, BankID, BankName, "
                    "BankCode, IFYS, IsSH, SHMan, IsPrint, OperMan, InputDate, LastDate) VALUES (:c, :d, '张三', :u, :un, "
                    "'', :m, :b, :bn, :bc, :adv, :sh, :shm, 0, 'bench', :t, :t)"_s);
    Stmt fkHead(db, u"INSERT INTO JHFK (BillCode, dDate, FKMan, UnitCode, TheUnit, FKNote, GetedMoney, BankID, BankName, "
                    "BankCode, IFYF, IsSH, SHMan, IsPrint, OperMan, InputDate, LastDate) VALUES (:c, :d, '张三', :u, :un, "
                    "'', :m, :b, :bn, :bc, :adv, :sh, :shm, 0, 'bench', :t, :t)"_s);
    Stmt skLine(db, u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, ThisGet, GetNote) "
                    "VALUES (:c, :sh, :b, :bt, :bm, :gm, :m, '')"_s);
    Stmt fkLine(db, u"INSERT INTO JHFK_2 (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, ThisGet, GetNote) "
                    "VALUES (:c, :sh, :b, :bt, :bm, :gm, :m, '')"_s);
    QHash<QString, Money> advanceUsed[2]; // customers (YsMoney), suppliers (YfMoney)
    qint64 receipts = 0, payments = 0;
    {
        // Documents in date order, grouped per partner as they come.
        std::vector<size_t> order;
        for (size_t i = 0; i < open.size(); ++i)
            if (!open[i].keepOpen && rng.bounded(100) < 35)
                order.push_back(i);
        std::sort(order.begin(), order.end(), [&open](size_t a, size_t b) { return open[a].day < open[b].day; });
        QMap<QString, std::vector<size_t>> pending; // by partner, in order: the same set from the same seed
        auto storeSettlement = [&](const QString& unit, const std::vector<size_t>& group) {
            const bool customer = open[group.front()].table.startsWith(u"SX"_s) ||
                                  open[group.front()].kindText == u"期初应收款"_s;
            QDate day = open[group.front()].day;
            for (size_t i : group)
                day = std::max(day, open[i].day);
            const bool reviewed = rng.bounded(10) != 0;
            const int a = int(rng.bounded(accounts));
            Money total;
            std::vector<Money> amounts;
            for (size_t i : group) {
                const Money outstanding = open[i].due - open[i].settled;
                const Money part = rng.bounded(10) < 7 ? outstanding
                                                       : Money::FromRaw(rng.bounded(std::max<qint64>(1, outstanding.raw() / 100)) * 100);
                amounts.push_back(part);
                total += open[i].sign > 0 ? part : -part;
            }
            const bool advance = total.raw() > 0 && rng.bounded(100) < 15;
            const QString code = nextCode(customer ? u"SK."_s : u"FK."_s, day);
            Stmt& head = customer ? skHead : fkHead;
            Stmt& line = customer ? skLine : fkLine;
            head.bind("c", code)
                .bind("d", stamp(QDateTime(day, QTime(0, 0))))
                .bind("u", unit)
                .bind("un", u"往来单位%1"_s.arg(unit.mid(1).toInt()))
                .bind("m", total.raw())
                .bind("b", qint64(bankId[size_t(a)]))
                .bind("bn", a == 0 ? u"现金"_s : u"银行%1"_s.arg(a))
                .bind("bc", u"B%1"_s.arg(a + 1, 2, 10, QLatin1Char('0')))
                .bind("adv", advance ? 1 : 0)
                .bind("sh", reviewed ? 1 : 0)
                .bind("shm", reviewed ? u"admin"_s : QString())
                .bind("t", now)
                .exec();
            for (size_t j = 0; j < group.size(); ++j) {
                Open& doc = open[group[j]];
                const Money shown = doc.sign > 0 ? doc.due : -doc.due;
                const Money settledShown = doc.sign > 0 ? doc.settled : -doc.settled;
                line.bind("c", code)
                    .bind("sh", int(j) + 1)
                    .bind("b", doc.code)
                    .bind("bt", doc.kindText)
                    .bind("bm", shown.raw())
                    .bind("gm", settledShown.raw())
                    .bind("m", (doc.sign > 0 ? amounts[j] : -amounts[j]).raw())
                    .exec();
                if (reviewed)
                    doc.settled += amounts[j];
            }
            if (reviewed) {
                if (advance)
                    advanceUsed[customer ? 0 : 1][unit] += total;
                else
                    bankMoved[size_t(a)] += customer ? total : -total;
            }
            ++(customer ? receipts : payments);
        };
        for (size_t i : order) {
            const QString unit = unitOf.value(open[i].code);
            std::vector<size_t>& g = pending[unit];
            g.push_back(i);
            if (g.size() >= size_t(1 + rng.bounded(3))) {
                storeSettlement(unit, g);
                g.clear();
            }
        }
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (!it.value().empty())
                storeSettlement(it.key(), it.value());
    }
    // The settled amounts of the documents.
    {
        QHash<QString, Stmt*> set;
        std::vector<std::unique_ptr<Stmt>> keep;
        for (const Open& doc : open) {
            if (doc.settled.raw() == 0)
                continue;
            Stmt*& st = set[doc.table];
            if (!st) {
                keep.push_back(std::make_unique<Stmt>(db, u"UPDATE %1 SET GetedMoney = :g WHERE BillCode = :c"_s.arg(doc.table)));
                st = keep.back().get();
            }
            st->bind("g", doc.settled.raw()).bind("c", doc.code).exec();
        }
    }
    // Other income and expense over the year, a tenth left as drafts.
    qint64 fees = 0;
    for (const QString& table : {u"SRDJ"_s, u"ZCDJ"_s}) {
        const bool income = table == u"SRDJ"_s;
        const QString t = table.left(2);
        Stmt head(db, u"INSERT INTO %1 (BillCode, dDate, %2Man, BillMoney, %2Note, %2Remark, BankID, BankName, BankCode, "
                      "IsSH, SHMan, IsPrint, OperMan, InputDate, LastDate) VALUES (:c, :d, '张三', :m, '', '', :b, :bn, "
                      ":bc, :sh, :shm, 0, 'bench', :t, :t)"_s.arg(table, t));
        Stmt line(db, u"INSERT INTO %1_2 (BillCode, SH, FeeName, FeeMoney, FeeNote) VALUES (:c, :sh, :n, :m, '')"_s.arg(table));
        const QStringList names = income ? QStringList{u"利息收入"_s, u"租金收入"_s, u"其它收入"_s}
                                         : QStringList{u"房租"_s, u"水电费"_s, u"运费"_s, u"工资"_s};
        for (int i = 0; i < 300; ++i) {
            const QDate day = today.addDays(-qint64(rng.bounded(days)));
            const QString code = nextCode(t + u'.', day);
            const int n = int(rng.bounded(1, 4));
            Money total;
            for (int l = 1; l <= n; ++l) {
                const Money m = Money::FromRaw(qint64(rng.bounded(100, 2000001)) * 100);
                total += m;
                line.bind("c", code).bind("sh", l).bind("n", names[int(rng.bounded(qint64(names.size())))]).bind("m", m.raw()).exec();
            }
            const bool reviewed = rng.bounded(10) != 0;
            const int a = int(rng.bounded(accounts));
            head.bind("c", code)
                .bind("d", stamp(QDateTime(day, QTime(0, 0))))
                .bind("m", total.raw())
                .bind("b", qint64(bankId[size_t(a)]))
                .bind("bn", a == 0 ? u"现金"_s : u"银行%1"_s.arg(a))
                .bind("bc", u"B%1"_s.arg(a + 1, 2, 10, QLatin1Char('0')))
                .bind("sh", reviewed ? 1 : 0)
                .bind("shm", reviewed ? u"admin"_s : QString())
                .bind("t", now)
                .exec();
            if (reviewed)
                bankMoved[size_t(a)] += income ? total : -total;
            ++fees;
        }
    }
    // Advance receipts (customers) and payments (suppliers) over the year:
    // what a partner's advance balance holds came in through one to three
    // reviewed ones, what the reviewed receipts and payments took from it
    // plus what is left; now and then one more stays a draft.
    qint64 advances = 0;
    {
        Stmt adv(db, u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, yyMoney, BankID, "
                     "BankCode, BankName, yyNote, ISSH, SHMan, OperMan) VALUES (:c, :t, :d, '张三', :u, :un, :m, :b, "
                     ":bc, :bn, '', :sh, :shm, 'bench')"_s);
        Stmt bal(db, u"UPDATE ZlCustom SET YsMoney = :ys, YfMoney = :yf WHERE CusCode = :c"_s);
        auto store = [&](int partner, int type, const Money& amount, bool reviewed) {
            const QDate day = today.addDays(-qint64(rng.bounded(days)));
            const int a = int(rng.bounded(accounts));
            adv.bind("c", nextCode(type == 1 ? u"RS."_s : u"RF."_s, day))
                .bind("t", type)
                .bind("d", stamp(QDateTime(day, QTime(0, 0))))
                .bind("u", partnerCode(partner))
                .bind("un", u"往来单位%1"_s.arg(partner))
                .bind("m", amount.raw())
                .bind("b", qint64(bankId[size_t(a)]))
                .bind("bc", u"B%1"_s.arg(a + 1, 2, 10, QLatin1Char('0')))
                .bind("bn", a == 0 ? u"现金"_s : u"银行%1"_s.arg(a))
                .bind("sh", reviewed ? 1 : 0)
                .bind("shm", reviewed ? u"admin"_s : QString())
                .exec();
            if (reviewed)
                bankMoved[size_t(a)] += type == 1 ? amount : -amount;
            ++advances;
        };
        for (int i = 1; i <= o.partners; ++i) {
            const QString code = partnerCode(i);
            const bool held = rng.bounded(4) == 0 || advanceUsed[0].contains(code) || advanceUsed[1].contains(code);
            if (!held)
                continue;
            const bool customer = i % 2 == 0;
            const Money left = Money::FromRaw(qint64(rng.bounded(0, 500001)) * 100);
            Money balance[2];
            for (int side = 0; side < 2; ++side) {
                balance[side] = side == (customer ? 0 : 1) ? left : Money();
                const Money total = advanceUsed[side].value(code) + balance[side];
                if (total.raw() <= 0)
                    continue;
                const int n = total.raw() < 300 ? 1 : int(rng.bounded(1, 4));
                Money rest = total;
                for (int k = n; k >= 1; --k) {
                    const Money part = k == 1 ? rest : Money::FromRaw(rest.raw() / k);
                    store(i, side + 1, part, true);
                    rest -= part;
                }
                if (rng.bounded(10) == 0)
                    store(i, side + 1, Money::FromRaw(qint64(rng.bounded(1, 100001)) * 100), false);
            }
            bal.bind("ys", balance[0].raw()).bind("yf", balance[1].raw()).bind("c", code).exec();
        }
    }
    // The movements the reviewed documents leave on each account (the
    // advances' among them), beside its opening amount.
    {
        Stmt bank(db, u"UPDATE ZlBank SET BankMoney = :m WHERE iID = :i"_s);
        for (int a = 0; a < accounts; ++a)
            bank.bind("m", bankMoved[size_t(a)].raw()).bind("i", qint64(bankId[size_t(a)])).exec();
    }
    tx->Commit();
    if (o.engine == TEngine::Server)
        con.Execute(u"ANALYZE"_s); // what the server's autovacuum does on its own
    out(u"generated %1: %2 goods, %3 partners, %4 goods documents (%5 purchases, %6 purchase returns, %7 sales, "
        "%8 sales returns, %9 stock-ins of which %10 opening, %11 stock-outs, %12 stocktakings), %13 lines of which "
        "%14 in drafts, %15 opening balances, %16 accounts, %17 receipts, %18 payments, %19 income and expense, "
        "%20 advance receipts and payments in %21 s"_s
            .arg(o.engine == TEngine::File ? o.file : u"PostgreSQL database "_s + o.database)
            .arg(o.goods)
            .arg(o.partners)
            .arg(openingDocs + docs)
            .arg(kindCount[0])
            .arg(kindCount[2])
            .arg(kindCount[1])
            .arg(kindCount[3])
            .arg(kindCount[4])
            .arg(openingDocs)
            .arg(kindCount[5])
            .arg(kindCount[6])
            .arg(lineCount)
            .arg(draftLines)
            .arg(openings)
            .arg(accounts)
            .arg(receipts)
            .arg(payments)
            .arg(fees)
            .arg(advances)
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
}

// --- the bare statements -----------------------------------------------------

// Draws the next number and stores the header, bare: what both forms of the
// save share.
QString bareHeader(const QSqlDatabase& db, const TTradingHeader& h)
{
    const QString stem = u"JH."_s + QDate::currentDate().toString(u"yyyyMMdd"_s);
    Stmt greatestOf(db, u"SELECT MAX(BillCode) FROM CKJH WHERE BillCode LIKE :s ESCAPE '\\'"_s);
    QSqlQuery& mx = greatestOf.bind("s", stem + u'%').exec();
    const QString greatest = mx.next() ? mx.value(0).toString() : QString();
    const int next = greatest.isEmpty() ? 1 : greatest.mid(12, 5).toInt() + 1;
    const QString code = stem + u'-' + u"%1"_s.arg(next, 5, 10, QLatin1Char('0'));
    const QString now = stamp(QDateTime::currentDateTime());
    Stmt(db, u"INSERT INTO CKJH (BillCode, dDate, JhMan, UnitCode, TheUnit, UnitAddr, UnitPhone, UnitMan, "
             "MoneyType, DBillCode, BillMoney, BillQty, GetedMoney, NotGetMoney, JhNote, IsSH, IsOver, OperMan, "
             "InputDate, LastDate, IsFp, FpCode) VALUES (:c, :d, :man, :u, :un, :ua, :up, :um, :mt, :db, :m, :q, "
             "0, :yh, :note, 0, 0, :op, :t, :t, :isfp, :fp)"_s)
        .bind("c", code)
        .bind("d", stamp(QDateTime(h.date, QTime(0, 0))))
        .bind("man", h.handler)
        .bind("u", h.unitCode)
        .bind("un", h.theUnit)
        .bind("ua", h.unitAddr)
        .bind("up", h.unitPhone)
        .bind("um", h.unitMan)
        .bind("mt", h.moneyType)
        .bind("db", h.dBillCode)
        .bind("m", h.billMoney.raw())
        .bind("q", h.billQty.raw())
        .bind("yh", h.notGetMoney.raw())
        .bind("note", h.note)
        .bind("op", h.operMan)
        .bind("t", now)
        .bind("isfp", h.fpCode.isEmpty() ? 0 : 1)
        .bind("fp", h.fpCode)
        .exec();
    return code;
}

// The stored line of a document, in the order of kBareLineColumns: every
// bare form of the save stores its lines so.
const QString kBareLineColumns =
    u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpQty, SpPrice, JK, JKPrice, SpMoney, "
    "SpNote) "_s;
constexpr int kBareLineValues = 13;
QVariantList bareLineValues(const QString& code, const TTradingLine& l)
{
    return {code,
            l.sh,
            l.spCode,
            l.spName,
            l.spColor,
            l.spKg,
            l.spDw,
            qlonglong(l.qty.raw()),
            qlonglong(l.price.raw()),
            qlonglong(l.jk.raw()),
            qlonglong(l.jkPrice.raw()),
            qlonglong(l.money.raw()),
            l.note};
}

// "(?, ?, …)" for one stored line.
QString bareLineMarks()
{
    QStringList marks;
    for (int i = 0; i < kBareLineValues; ++i)
        marks << u"?"_s;
    return u'(' + marks.join(u", "_s) + u')';
}

QString bareSave(TAdoConnection& con, const TTradingHeader& h, const QList<TTradingLine>& lines)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        const QString code = bareHeader(db, h);
        Stmt ins(db, kBareLineColumns + u"VALUES "_s + bareLineMarks());
        for (const TTradingLine& l : lines)
            ins.bindAll(bareLineValues(code, l)).exec();
        bareExec(db, u"COMMIT"_s);
        return code;
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

// The state flip, the settlement check and the reading of the stored lines
// that both bare forms of a posting share; the tables and the posted
// columns are the kind's.
struct BareLine {
    QString sp;
    Money q, m, jp;
};

std::vector<BareLine> bareFlipAndRead(const QSqlDatabase& db, const TTradingKind& k, const QString& code, bool review)
{
    Stmt state(db, u"UPDATE %1 SET IsSH = :to, SHMan = :man WHERE BillCode = :c AND "_s.arg(k.headerTable) +
                       (review ? u"(IsSH = 0 OR IsSH IS NULL)"_s : u"IsSH <> 0"_s));
    QSqlQuery& flip = state.bind("to", review ? 1 : 0).bind("man", u"admin"_s).bind("c", code).exec();
    if (flip.numRowsAffected() != 1)
        throw EDatabaseError(u"state"_s);
    if (!review && !k.settleLineTable.isEmpty()) {
        Stmt settled(db, u"SELECT BusBillCode FROM %1 WHERE BusBillCode = :c LIMIT 1"_s.arg(k.settleLineTable));
        if (settled.bind("c", code).exec().next())
            throw EDatabaseError(u"settled"_s);
    }
    const auto column = [](const QString& c) { return c.isEmpty() ? u"0"_s : c; };
    std::vector<BareLine> lines;
    Stmt stored(db, u"SELECT SpCode, SpQty, %2, %3 FROM %1 WHERE BillCode = :c ORDER BY SH"_s.arg(
                        k.lineTable, column(k.postAmountColumn), column(k.postPriceColumn)));
    QSqlQuery& ls = stored.bind("c", code).exec();
    while (ls.next())
        lines.push_back({ls.value(0).toString().trimmed(), Money::fromVariant(ls.value(1)),
                         Money::fromVariant(ls.value(2)), Money::fromVariant(ls.value(3))});
    return lines;
}

void barePost(TAdoConnection& con, const TTradingKind& k, const QString& code, bool review)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        const std::vector<BareLine> lines = bareFlipAndRead(db, k, code, review);
        const QString lock = server ? u" FOR UPDATE"_s : QString();
        Stmt sel(db, (k.movesCost ? u"SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"_s
                                  : u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = :c"_s) +
                         lock);
        Stmt upd(db, k.movesCost
                         ? u"UPDATE ZlSpInfo SET SpCount = COALESCE(SpCount, 0) + :d, SpCosPrice = :cost WHERE SpCode = :c"_s
                         : u"UPDATE ZlSpInfo SET SpCount = COALESCE(SpCount, 0) + :d WHERE SpCode = :c"_s);
        const int sign = review ? k.stockSign : -k.stockSign;
        for (const BareLine& l : lines) {
            QSqlQuery& g = sel.bind("c", l.sp).exec();
            if (!g.next())
                throw EDatabaseError(u"goods"_s);
            const TStockCost before{Money::fromVariant(g.value(0)),
                                    k.movesCost ? Money::fromVariant(g.value(1)) : Money()};
            g.finish();
            const TStockCost after = ApplyTradingLine(before, l.q, l.m, l.jp, sign, k.movesCost);
            upd.bind("d", (after.count - before.count).raw()).bind("c", l.sp);
            if (k.movesCost)
                upd.bind("cost", after.cost.raw());
            upd.exec();
        }
        bareExec(db, u"COMMIT"_s);
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

// --- the least SQL that does the same work -------------------------------------
// The set-based statements, bare: the lines in one multi-row insert, the
// goods of a review locked and read in one statement in code order and
// written back in one (in a file account set the lines and the goods go
// over one JSON array each, as the program sends them there). (Documents of the benchmark stay below the bound
// values one statement takes.)

QString setSave(TAdoConnection& con, const TTradingHeader& h, const QList<TTradingLine>& lines)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        const QString code = bareHeader(db, h);
        const QString& columns = kBareLineColumns;
        if (!lines.isEmpty() && server) {
            QStringList rows;
            for (int i = 0; i < lines.size(); ++i)
                rows << bareLineMarks();
            QSqlQuery ins(db);
            if (!ins.prepare(columns + u"VALUES "_s + rows.join(u", "_s)))
                throw EDatabaseError(ins.lastError().text());
            for (const TTradingLine& l : lines)
                for (const QVariant& v : bareLineValues(code, l))
                    ins.addBindValue(v);
            ++gBareStatements;
            if (!ins.exec())
                throw EDatabaseError(ins.lastError().text());
        } else if (!lines.isEmpty()) {
            // A file account set: the lines as one JSON array, as the program stores them.
            QJsonArray rows;
            for (const TTradingLine& l : lines)
                rows.append(QJsonArray::fromVariantList(bareLineValues(code, l)));
            QStringList extracts;
            for (int i = 0; i < kBareLineValues; ++i)
                extracts << u"json_extract(value, '$[%1]')"_s.arg(i);
            QSqlQuery ins(db);
            if (!ins.prepare(columns + u"SELECT "_s + extracts.join(u", "_s) + u" FROM json_each(?)"_s))
                throw EDatabaseError(ins.lastError().text());
            ins.addBindValue(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
            ++gBareStatements;
            if (!ins.exec())
                throw EDatabaseError(ins.lastError().text());
        }
        bareExec(db, u"COMMIT"_s);
        return code;
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

void setPost(TAdoConnection& con, const TTradingKind& k, const QString& code, bool review)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        using L = BareLine;
        const std::vector<L> lines = bareFlipAndRead(db, k, code, review);
        if (lines.empty()) {
            bareExec(db, u"COMMIT"_s);
            return;
        }
        QMap<QString, QString> codes;
        for (const L& l : lines)
            codes.insert(l.sp.toCaseFolded(), l.sp);
        QStringList marks;
        for (int i = 0; i < codes.size(); ++i)
            marks << u"?"_s;
        QSqlQuery lock(db);
        lock.setForwardOnly(true);
        if (!lock.prepare(u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode IN (%1) ORDER BY SpCode"_s.arg(
                              marks.join(u", "_s)) +
                          (server ? u" FOR UPDATE"_s : QString())))
            throw EDatabaseError(lock.lastError().text());
        for (const QString& c : codes)
            lock.addBindValue(c);
        ++gBareStatements;
        if (!lock.exec())
            throw EDatabaseError(lock.lastError().text());
        struct G {
            QString stored;
            TStockCost before, now;
        };
        QHash<QString, G> goods;
        while (lock.next()) {
            const TStockCost sc{Money::fromVariant(lock.value(1)), Money::fromVariant(lock.value(2))};
            goods.insert(lock.value(0).toString().trimmed().toCaseFolded(), {lock.value(0).toString(), sc, sc});
        }
        const int sign = review ? k.stockSign : -k.stockSign;
        for (const L& l : lines) {
            auto g = goods.find(l.sp.toCaseFolded());
            if (g == goods.end())
                throw EDatabaseError(u"goods"_s);
            g->now = ApplyTradingLine(g->now, l.q, l.m, l.jp, sign, k.movesCost);
        }
        const QString set = k.movesCost ? u"SpCount = COALESCE(SpCount, 0) + v.n, SpCosPrice = v.p"_s
                                        : u"SpCount = COALESCE(SpCount, 0) + v.n"_s;
        QSqlQuery upd(db);
        if (server) {
            QStringList rows;
            for (int i = 0; i < goods.size(); ++i)
                rows << u"(CAST(? AS citext), CAST(? AS BIGINT), CAST(? AS BIGINT))"_s;
            if (!upd.prepare(u"WITH v (c, n, p) AS (VALUES %1) UPDATE ZlSpInfo SET %2 FROM v WHERE ZlSpInfo.SpCode = v.c"_s
                                 .arg(rows.join(u", "_s), set)))
                throw EDatabaseError(upd.lastError().text());
            for (const G& g : goods) {
                upd.addBindValue(g.stored);
                upd.addBindValue(qlonglong((g.now.count - g.before.count).raw()));
                upd.addBindValue(qlonglong(g.now.cost.raw()));
            }
        } else {
            // A file account set: the goods as one JSON array, one short statement.
            QJsonArray rows;
            for (const G& g : goods)
                rows.append(QJsonArray{g.stored, qint64((g.now.count - g.before.count).raw()), qint64(g.now.cost.raw())});
            if (!upd.prepare(u"UPDATE ZlSpInfo SET %1 FROM (SELECT json_extract(value, '$[0]') AS c, json_extract(value, "
                             "'$[1]') AS n, json_extract(value, '$[2]') AS p FROM json_each(?)) AS v WHERE "
                             "ZlSpInfo.SpCode = v.c"_s.arg(set)))
                throw EDatabaseError(upd.lastError().text());
            upd.addBindValue(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
        }
        ++gBareStatements;
        if (!upd.exec())
            throw EDatabaseError(upd.lastError().text());
        bareExec(db, u"COMMIT"_s);
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

// The review or un-review of a receipt, bare: the statements the program's
// posting runs, run through QSqlQuery (the state flip, the header, the
// lines, one conditional relative update per settled document in table and
// number order, the partner, the account). `preparedOnce`: the update is
// prepared once and executed for every document; else prepared again for
// each, as the program's connection prepares every statement it runs.
void bareSettle(TAdoConnection& con, const QString& code, bool review, bool preparedOnce)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        Stmt flip(db, u"UPDATE SXSK SET IsSH = :to, SHMan = :man WHERE BillCode = :c AND "_s +
                          (review ? u"(IsSH = 0 OR IsSH IS NULL)"_s : u"IsSH <> 0"_s));
        if (flip.bind("to", review ? 1 : 0).bind("man", u"admin"_s).bind("c", code).exec().numRowsAffected() != 1)
            throw EDatabaseError(u"state"_s);
        Stmt head(db, u"SELECT GetedMoney, IFYS, UnitCode, BankID FROM SXSK WHERE BillCode = :c"_s);
        QSqlQuery& h = head.bind("c", code).exec();
        if (!h.next())
            throw EDatabaseError(u"header"_s);
        const Money total = Money::fromVariant(h.value(0));
        const QString unit = h.value(2).toString().trimmed();
        const qint64 bank = h.value(3).toLongLong();
        h.finish();
        static const QHash<QString, QString> tables{
            {u"销售出货单"_s, u"SXCH"_s}, {u"销售退货单"_s, u"SXTH"_s}, {u"期初应收款"_s, u"ZlInitMoney"_s}};
        QMap<std::pair<QString, QString>, std::pair<QString, Money>> settled;
        Money sum;
        Stmt lines(db, u"SELECT BusBillCode, BillType, ThisGet FROM SXSK_2 WHERE BillCode = :c ORDER BY SH"_s);
        QSqlQuery& l = lines.bind("c", code).exec();
        while (l.next()) {
            const QString bus = l.value(0).toString().trimmed();
            const QString table = tables.value(l.value(1).toString().trimmed());
            if (table.isEmpty())
                throw EDatabaseError(u"kind"_s);
            const Money m = Money::fromVariant(l.value(2));
            sum += m;
            auto& e = settled[{table, bus.toUpper()}];
            e.first = bus;
            e.second += table == u"SXTH"_s ? -m : m;
        }
        l.finish();
        if (sum != total)
            throw EDatabaseError(u"total"_s);
        const QString move = u"UPDATE SXCH SET GetedMoney = COALESCE(GetedMoney, 0) + :x WHERE BillCode = :c AND IsSH = 1 "
                             "AND UnitCode = :u AND COALESCE(GetedMoney, 0) + :x BETWEEN 0 AND COALESCE(BillMoney, 0) - "
                             "COALESCE(NotGetMoney, 0)"_s;
        std::optional<Stmt> once;
        if (preparedOnce)
            once.emplace(db, move);
        for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
            if (it.key().first != u"SXCH"_s)
                throw EDatabaseError(u"the bare form settles sales only"_s);
            const Money x = review ? it.value().second : -it.value().second;
            std::optional<Stmt> each;
            Stmt& upd = preparedOnce ? *once : each.emplace(db, move);
            if (upd.bind("x", x.raw()).bind("c", it.value().first).bind("u", unit).exec().numRowsAffected() != 1)
                throw EDatabaseError(u"not open"_s);
        }
        Stmt partner(db, u"SELECT COUNT(*) FROM ZlCustom WHERE CusCode = :c"_s);
        QSqlQuery& pq = partner.bind("c", unit).exec();
        if (!pq.next() || pq.value(0).toLongLong() != 1)
            throw EDatabaseError(u"partner"_s);
        pq.finish();
        Stmt account(db, u"UPDATE ZlBank SET BankMoney = COALESCE(BankMoney, 0) + :d WHERE iID = :i"_s);
        if (account.bind("d", (review ? total : -total).raw()).bind("i", bank).exec().numRowsAffected() != 1)
            throw EDatabaseError(u"account"_s);
        bareExec(db, u"COMMIT"_s);
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

// The bank recount, bare: in one transaction the account rows locked in
// iID order, then the program's own update (BankRecountSql) that sets every
// account's movements to the sum of its reviewed documents of the six
// kinds.
const QString kRecountLock = u"SELECT iID FROM ZlBank ORDER BY iID"_s;

void bareRecount(TAdoConnection& con)
{
    const QSqlDatabase db = con.Database();
    const bool server = con.Engine() == TEngine::Server;
    bareExec(db, server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    try {
        Stmt lock(db, kRecountLock + con.Dialect().ForUpdate());
        QSqlQuery& l = lock.exec();
        while (l.next()) {
        }
        l.finish();
        Stmt update(db, BankRecountSql());
        update.exec();
        bareExec(db, u"COMMIT"_s);
    } catch (...) {
        bareExec(db, u"ROLLBACK"_s);
        throw;
    }
}

int bareList(TAdoConnection& con, const TListQuery& q)
{
    QSqlQuery r(con.Database());
    r.setForwardOnly(true);
    if (!r.prepare(q.sql))
        throw EDatabaseError(r.lastError().text());
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        r.bindValue(u':' + it.key(), TAdoConnection::ToDb(it.value()));
    ++gBareStatements;
    if (!r.exec())
        throw EDatabaseError(r.lastError().text());
    const int cols = r.record().count();
    std::vector<std::vector<QVariant>> rows;
    while (r.next()) {
        std::vector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = r.value(c);
        rows.push_back(std::move(row));
    }
    return int(rows.size());
}

// --- timing ----------------------------------------------------------------------

// One operation's timings: [0] the program's layer, [1] the bare per-line
// statements, [2] the bare set-based statements (absent for the list).
struct Series {
    QString name;
    std::vector<std::vector<double>> t;
    std::vector<qint64> statements; // of the last round, per contender
};

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One line of a printed table: each cell left-aligned in its width (0: as
// it stands), two spaces apart.
QString tableRow(std::initializer_list<std::pair<QString, int>> cells)
{
    QStringList parts;
    for (const auto& [text, width] : cells)
        parts << text.leftJustified(width);
    return parts.join(u"  "_s);
}

QString mmm(const std::vector<double>& v)
{
    if (v.empty())
        return u"-"_s;
    return u"%1 / %2 / %3"_s.arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(median(v), 0, 'f', 2)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
}

// The median of the per-round ratios layer / contender `c`.
QString ratio(const Series& s, size_t c)
{
    if (c >= s.t.size())
        return u"-"_s;
    std::vector<double> r;
    for (size_t i = 0; i < s.t[0].size() && i < s.t[c].size(); ++i)
        r.push_back(s.t[c][i] > 0 ? s.t[0][i] / s.t[c][i] : 0);
    return QString::number(median(r), 'f', 2);
}

void report(const Series& s)
{
    QStringList st;
    for (qint64 n : s.statements)
        st << QString::number(n);
    out(tableRow({{s.name, 26},
                  {mmm(s.t[0]), 20},
                  {s.t.size() > 1 ? mmm(s.t[1]) : u"-"_s, 20},
                  {s.t.size() > 2 ? mmm(s.t[2]) : u"-"_s, 20},
                  {ratio(s, 1), 8},
                  {ratio(s, 2), 8},
                  {st.join(u" / "_s), 0}}));
}

// One round runs every contender once, the order turning from round to
// round; the first `warmup` rounds are not kept. The statements of each
// contender's last round are counted.
void timeRounds(Series& s, int rounds, int warmup, TAdoConnection& con,
                const std::vector<std::function<void(int)>>& contenders)
{
    const size_t n = contenders.size();
    s.t.assign(n, {});
    s.statements.assign(n, 0);
    for (int i = 0; i < rounds + warmup; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + size_t(i)) % n;
            const qint64 layer0 = con.StatementCount(), bare0 = gBareStatements;
            const double t = ms([&] { contenders[c](i); });
            s.statements[c] = c == 0 ? con.StatementCount() - layer0 : gBareStatements - bare0;
            if (i >= warmup)
                s.t[c].push_back(t);
        }
    }
}

// --- the stock recount and the report pages ---------------------------------

// The grouped sums the stock recount sets, as the SELECT that reads them:
// every goods with 0 and the reviewed lines of the seven kinds, signed.
QString recountSums(bool exact)
{
    return u"SELECT c, %1 AS n FROM (SELECT SpCode AS c, 0 AS q FROM ZlSpInfo UNION ALL SELECT m.SpCode, m.Qty "
           "FROM (%2) m) s GROUP BY c"_s.arg(exact ? u"CAST(SUM(q) AS BIGINT)"_s : u"SUM(q)"_s,
                                             ReviewedStockMovesSql());
}

// Code -> value of a two-column query, read bare.
QHash<QString, qint64> readPairs(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
    QHash<QString, qint64> m;
    while (q.next())
        m.insert(q.value(0).toString(), q.value(1).toLongLong());
    return m;
}

// The codes whose values differ between `a` and `b`, at most a few named.
QString differences(const QHash<QString, qint64>& a, const QHash<QString, qint64>& b, int* count)
{
    QStringList named;
    QSet<QString> codes(a.keyBegin(), a.keyEnd());
    for (auto it = b.keyBegin(); it != b.keyEnd(); ++it)
        codes.insert(*it);
    QStringList sorted(codes.begin(), codes.end());
    sorted.sort();
    *count = 0;
    for (const QString& c : sorted)
        if (!a.contains(c) || !b.contains(c) || a.value(c) != b.value(c)) {
            if (++*count <= 5)
                named << u"%1: %2 / %3"_s.arg(c, a.contains(c) ? Money::FromRaw(a.value(c)).ToString() : u"-"_s,
                                              b.contains(c) ? Money::FromRaw(b.value(c)).ToString() : u"-"_s);
        }
    return named.join(u"; "_s);
}

// The stock on hand of every goods must be what its reviewed lines moved,
// and the recount must leave it so. Raises otherwise: the account set is
// not what the generator makes, or the recount counts otherwise than the
// reviews post.
void checkRecount(TAdoConnection& con)
{
    const QSqlDatabase db = con.Database();
    const QString stockSql = u"SELECT SpCode, SpCount FROM ZlSpInfo"_s;
    const QHash<QString, qint64> before = readPairs(db, stockSql);
    int n = 0;
    const QString moved = differences(before, readPairs(db, recountSums(true)), &n);
    if (n > 0)
        throw EDatabaseError(u"CHECK FAILED: the stock of %1 goods is not what their reviewed lines moved "
                             "(stock / moved: %2)"_s.arg(n).arg(moved));
    const int set = StockRecount(con);
    const QString changed = differences(before, readPairs(db, stockSql), &n);
    if (n > 0 || set != before.size())
        throw EDatabaseError(u"CHECK FAILED: the stock recount changed the stock of %1 goods and set %2 of %3 "
                             "(before / after: %4)"_s.arg(n).arg(set).arg(before.size()).arg(changed));
    out(u"check: the stock of all %1 goods is what their reviewed lines moved; the recount changes nothing"_s.arg(set));
}

int bareRecountSums(TAdoConnection& con)
{
    QSqlQuery q(con.Database());
    q.setForwardOnly(true);
    ++gBareStatements;
    if (!q.exec(recountSums(false)))
        throw EDatabaseError(q.lastError().text());
    int rows = 0;
    qint64 sum = 0;
    while (q.next()) {
        sum += q.value(1).toLongLong();
        ++rows;
    }
    gSink += sum; // every row and value read, and kept
    return rows;
}

// A sales detail over SXCH, timed only while no report page is registered,
// so that the loop over the pages has something to run.
TReportDef benchSalesDetail()
{
    TReportDef d;
    d.formName = u"frmBenchSXCHDetail"_s;
    d.caption = u"销售出库明细报表"_s;
    d.recordSet = u"dsQrySXCHDetail"_s;
    d.columns = {ReportColumn(u"BillCode"_s, u"单据编号"_s, TFieldKind::Text, TReportFormat::None, false),
                 ReportColumn(u"dDate"_s, u"日期"_s, TFieldKind::Date, TReportFormat::None, false),
                 ReportColumn(u"TheUnit"_s, u"客户名称"_s, TFieldKind::Text, TReportFormat::None, false),
                 ReportColumn(u"SpCode"_s, u"商品编号"_s, TFieldKind::Text, TReportFormat::None, false),
                 ReportColumn(u"SpName"_s, u"商品名称"_s, TFieldKind::Text, TReportFormat::None, false),
                 ReportColumn(u"SpQty"_s, u"数量"_s, TFieldKind::Count, TReportFormat::Count, true),
                 ReportColumn(u"JKPrice"_s, u"单价"_s, TFieldKind::Price, TReportFormat::Price, false),
                 ReportColumn(u"SpMoney"_s, u"金额"_s, TFieldKind::Money, TReportFormat::Money, true)};
    d.sources = {ReportSource(u"a.BillCode, a.dDate, a.TheUnit, b.SpCode, b.SpName, b.SpQty, b.JKPrice, b.SpMoney"_s,
                              u"SXCH a, SXCH_2 b"_s, u"a.BillCode = b.BillCode"_s)};
    return d;
}

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

// A pair with its target: the layer's median ratio to the bare form.
struct Targeted {
    Series s;
    double target;
    QString rows;
};

void reportTargeted(const Targeted& x)
{
    const double r = ratio(x.s, 1).toDouble();
    out(tableRow({{x.s.name, 44},
                  {mmm(x.s.t[0]), 24},
                  {mmm(x.s.t[1]), 24},
                  {ratio(x.s, 1), 7},
                  {u"%1 %2"_s.arg(x.target == 1.5 ? u"<="_s : u"<"_s).arg(x.target, 0, 'f', 1), 7},
                  {x.target == 1.5 ? (r <= x.target ? u"ok"_s : u"OVER"_s) : (r < x.target ? u"ok"_s : u"OVER"_s), 5},
                  {x.rows, 0}}));
}

// The stock recount beside the bare SELECT of its sums, and every
// registered report page's query for its start period and for twelve
// months, read into its record set, beside the same text and values read
// bare; the peak memory of the whole history of the in/out detail.
// The shape the report queries had before the server read the lines of
// the period's documents by number and the goods details joined the goods
// for the class filter only: every member the plain join of its header and
// lines, the goods always joined. `--shape before` times and explains the
// pages in it, beside the program's own.
void asBefore(TReportDef& d)
{
    const auto plain = [](TReportSource& s) {
        s.documents.clear();
        s.documentLines.clear();
        if (s.filterJoin) {
            s.from += u", "_s + s.filterJoin->table;
            s.join += (s.join.isEmpty() ? QString() : u" AND "_s) + s.filterJoin->condition;
            s.select += u", "_s + s.filterJoin->select;
            s.filterJoin.reset();
        }
    };
    for (TReportSource& s : d.sources)
        plain(s);
    for (TReportKind& k : d.kinds)
        for (TReportSource& s : k.sources)
            plain(s);
    for (TReportGrouping& g : d.groupings) {
        g.documents.clear();
        g.documentLines.clear();
    }
}

// The periods a page is timed and explained for: its start period (this
// month; this year for a yearly page), and the twelve months up to today.
std::vector<std::pair<QString, TReportPeriod>> pagePeriods(const TReportDef& def, const QDate& today)
{
    if (def.period == TDefaultPeriod::None)
        return {{u"no period"_s, {}}};
    return {{def.period == TDefaultPeriod::CurrentYear ? u"this year"_s : u"this month"_s,
             DefaultPeriod(def.period, today)},
            {u"12 months"_s, {today.addMonths(-12).addDays(1), today}}};
}

// The plan of every report page's query for its periods, as the engine
// runs it: EXPLAIN ANALYZE on the server (with the settings in force,
// printed first), EXPLAIN QUERY PLAN on SQLite.
// The business overview's statements, each named after what it reads, in
// the order the page runs them.
std::vector<std::pair<QString, TReportSql>> overviewStatements(const QDate& today, const SqlDialect& dialect)
{
    const TOverviewMonths months = OverviewMonths(today);
    std::vector<std::pair<QString, TReportSql>> out;
    const std::vector<TReportSql> tiles = OverviewTileQueries(months, dialect);
    for (size_t i = 0; i < tiles.size(); ++i)
        out.push_back({u"tile "_s + OverviewTiles()[i].caption, tiles[i]});
    out.push_back({u"trend, 12 months"_s, OverviewTrendQuery(today, dialect)});
    out.push_back({u"top goods"_s, OverviewTopGoodsQuery(months.current, dialect)});
    out.push_back({u"top customers"_s, OverviewTopCustomersQuery(months.current, dialect)});
    return out;
}

// The registered pages whose class name holds --only, by class name, each
// descriptor as the bench reads it (--before: the query shape of before).
std::vector<std::pair<QString, TReportDef>> chosenPages(const Options& o, const QMap<QString, TReportDefFactory>& pages)
{
    std::vector<std::pair<QString, TReportDef>> chosen;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        if (!it.key().contains(o.only))
            continue;
        TReportDef def = it.value()();
        if (o.before)
            asBefore(def);
        chosen.emplace_back(it.key(), std::move(def));
    }
    return chosen;
}

void runPlans(const Options& o, TAdoConnection& con)
{
    const bool server = con.Engine() == TEngine::Server;
    if (server)
        out(u"random_page_cost %1, work_mem %2, effective_cache_size %3"_s.arg(
            con.Scalar(u"SELECT current_setting('random_page_cost')"_s).toString(),
            con.Scalar(u"SELECT current_setting('work_mem')"_s).toString(),
            con.Scalar(u"SELECT current_setting('effective_cache_size')"_s).toString()));
    else
        out(u"SQLite "_s + con.Scalar(u"SELECT sqlite_version()"_s).toString());
    out(o.before ? u"query shape: before (plain joins, the goods always joined)"_s : u"query shape: the program's"_s);
    const SqlDialect dialect(con.Engine());
    for (const auto& page : chosenPages(o, RegisteredReports())) {
        const QString& name = page.first;
        const TReportDef& def = page.second;
        for (const auto& [label, period] : pagePeriods(def, QDate::currentDate())) {
            TReportChoices c;
            c.period = period;
            out(QString());
            out(u"== "_s + name + u", "_s + label);
            const TReportSql q = ReportQuery(def, c, dialect);
            for (const QString& line : QueryPlan(con, q.sql, q.params, true))
                out(line);
        }
    }
    if (u"TfrmJYGK"_s.contains(o.only)) {
        // As the page runs them: on the server without compiling to machine
        // code (whose seconds would otherwise fill the plans' times).
        if (server)
            con.Execute(u"SET jit = off"_s);
        for (const auto& [label, q] : overviewStatements(QDate::currentDate(), dialect)) {
            out(QString());
            out(u"== TfrmJYGK, "_s + label + (server ? u" (jit off)"_s : QString()));
            for (const QString& line : QueryPlan(con, q.sql, q.params, true))
                out(line);
        }
        if (server)
            con.Execute(u"RESET jit"_s);
    }
}

// The pages of `file` the system holds in its cache now.
qint64 residentPages(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return -1;
    const qint64 size = QFileInfo(file).size();
    qint64 resident = -1;
    if (size > 0) {
        void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = sysconf(_SC_PAGE_SIZE);
            std::vector<unsigned char> in(size_t((size + page - 1) / page));
            if (::mincore(map, size_t(size), in.data()) == 0) {
                resident = 0;
                for (unsigned char c : in)
                    resident += c & 1;
            }
            ::munmap(map, size_t(size));
        }
    }
    ::close(fd);
    return resident;
}

void dropFileCache(const QString& file);

// The overview's statements on a file account set, each cold: the
// connection opened anew after the system's cache of the file was let go,
// then the statement read to its end; beside it the pages of the file it
// brought into the cache (the system's read-ahead among them), then the
// tiles together as the page reads them, cold. The connection is opened
// again after.
void overviewCold(const Options& o, TAdoConnection& con, const TOverviewMonths& months, const QDate& today)
{
    const TConnectionParams params = paramsOf(o);
    const auto reopen = [&] {
        con.Close();
        dropFileCache(o.file);
        con.Open(params);
    };
    const SqlDialect dialect(con.Engine());
    for (const auto& [label, q] : overviewStatements(today, dialect)) {
        reopen();
        const qint64 before = residentPages(o.file);
        const double t1 = ms([&] { bareList(con, {q.sql, q.params}); });
        out(u"  TfrmJYGK statement %1  cold ms %2, pages read %3"_s.arg(label, -24)
                .arg(t1, 0, 'f', 1)
                .arg(residentPages(o.file) - before));
    }
    reopen();
    const qint64 before = residentPages(o.file);
    const double tiles = ms([&] { ReadOverviewTiles(con, months); });
    out(u"  TfrmJYGK tiles cold ms %1, pages read %2; load %3"_s.arg(tiles, 0, 'f', 1)
            .arg(residentPages(o.file) - before)
            .arg(loadAverage()));
    con.Close();
    con.Open(params);
}

void runReports(const Options& o, TAdoConnection& con)
{
    out(QString());
    out(u"load average before the recount and the reports: %1"_s.arg(loadAverage()));
    std::vector<Targeted> all;
    if (o.only.isEmpty()) {
        checkRecount(con);
        const qint64 lines = con.Scalar(u"SELECT COUNT(*) FROM (%1) m"_s.arg(ReviewedStockMovesSql())).toLongLong();
        Targeted t{{u"stock recount (%1 reviewed lines)"_s.arg(lines), {}, {}}, 1.5, QString()};
        int goods = 0, bareRows = 0;
        timeRounds(t.s, o.repeat, o.warmup, con,
                   {[&](int) { goods = StockRecount(con); }, [&](int) { bareRows = bareRecountSums(con); }});
        t.rows = u"%1 goods / %2 rows"_s.arg(goods).arg(bareRows);
        all.push_back(t);
    }

    QMap<QString, TReportDefFactory> pages = RegisteredReports();
    if (pages.isEmpty()) {
        out(u"no report page is registered: timing the bench's own sales detail"_s);
        pages.insert(u"(bench) sales detail"_s, &benchSalesDetail);
    }
    const QDate today = QDate::currentDate();
    const SqlDialect dialect(con.Engine());
    int failed = 0;
    QString memory;
    // A page's listing as the page reads it into `rs` (`open`) beside the
    // same statement read bare: the two must list as many rows; a failure
    // is said and counted.
    const auto timeListing = [&](const QString& name, TRecordSet& rs, const std::function<void()>& open,
                                 const TListQuery& bare) {
        Targeted t{{name, {}, {}}, 1.3, QString()};
        int shown = 0, bareShown = 0;
        try {
            timeRounds(t.s, o.repeat, o.warmup, con,
                       {[&](int) {
                            open();
                            shown = rs.RecordCount();
                        },
                        [&](int) { bareShown = bareList(con, bare); }});
            rs.Close();
            if (shown != bareShown)
                throw EDatabaseError(u"the page listed %1 rows, bare %2"_s.arg(shown).arg(bareShown));
        } catch (const EDatabaseError& e) {
            rs.Close();
            ++failed;
            out(u"FAILED %1: %2"_s.arg(t.s.name, e.Message()));
            return;
        }
        t.rows = u"%1 rows"_s.arg(shown);
        all.push_back(t);
    };
    for (const auto& page : chosenPages(o, pages)) {
        const QString& name = page.first;
        const TReportDef& def = page.second;
        TRecordSet local;
        TRecordSet* shared = def.recordSet.isEmpty() ? nullptr : dm->FindRecordSet(def.recordSet);
        TRecordSet& rs = shared ? *shared : local;
        if (name == u"TfrmInOutDetail"_s) {
            TReportChoices c;
            c.period = {QDate(1900, 1, 1), today};
            c.review = TReviewState::All;
            const double before = peakMiB();
            try {
                OpenReport(con, rs, def, c);
                memory = u"peak memory (ru_maxrss) %1 MiB before, %2 MiB after reading the whole history of "
                         "TfrmInOutDetail, reviewed and not (%3 rows)"_s.arg(before, 0, 'f', 1).arg(peakMiB(), 0, 'f', 1).arg(rs.RecordCount());
            } catch (const EDatabaseError& e) {
                memory = u"TfrmInOutDetail over the whole history FAILED: "_s + e.Message();
            }
            rs.Close();
        }
        for (const auto& [label, period] : pagePeriods(def, today)) {
            TReportChoices c;
            c.period = period;
            const TReportSql q = ReportQuery(def, c, dialect);
            const TListQuery bare{q.sql, q.params};
            timeListing(name + u", "_s + label, rs, [&] { OpenReport(con, rs, def, c); }, bare);
        }
    }

    if (u"TfrmViewStock"_s.contains(o.only)) {
        // The stock view's listing, the whole list of goods, as the page
        // opens it (its own query, not a descriptor).
        TRecordSet& rs = dm->dsQryViewStock;
        rs.SetFieldKind(u"SpMoney"_s, TFieldKind::Money);
        const TStockQuery q = StockQuery(StockAllCondition(), 0, 0);
        const TListQuery bare{q.sql, q.params};
        timeListing(u"TfrmViewStock, whole list"_s, rs,
                    [&] {
                        rs.Close();
                        rs.Open(con, q.sql, q.params);
                    },
                    bare);
    }

    if (u"TfrmJYGK"_s.contains(o.only)) {
        // The business overview: the page paints its nine tiles (this
        // month, the month before and a year before) as soon as they are
        // read, then the 12-month trend and the two top lists, each as it
        // comes. Timed: the tiles alone (ReadOverviewTiles: what shows
        // first), and the whole page (all its statements, the page complete),
        // as the page reads them, each beside the same statements read bare;
        // both medians are also held to the page's 1 s.
        const TOverviewMonths months = OverviewMonths(today);
        const std::vector<TReportSql> tileStatements = OverviewTileQueries(months, dialect);
        std::vector<TReportSql> statements = tileStatements;
        statements.push_back(OverviewTrendQuery(today, dialect));
        statements.push_back(OverviewTopGoodsQuery(months.current, dialect));
        statements.push_back(OverviewTopCustomersQuery(months.current, dialect));
        Targeted t{{u"TfrmJYGK, whole page (%1 statements)"_s.arg(statements.size()), {}, {}}, 1.3, QString()};
        Targeted tiles{{u"TfrmJYGK, tiles shown (%1 statements)"_s.arg(tileStatements.size()), {}, {}}, 1.3, QString()};
        TRecordSet trend, goods, customers;
        int bareRows = 0;
        const auto noJit = [&](bool off) {
            if (con.Engine() == TEngine::Server)
                QSqlQuery(con.Database()).exec(off ? u"SET jit = off"_s : u"RESET jit"_s);
        };
        const auto held = [](double med) { return u"layer median %1 ms %2 1000"_s.arg(med, 0, 'f', 1).arg(med < 1000 ? u"<"_s : u"OVER"_s); };
        try {
            timeRounds(tiles.s, o.repeat, o.warmup, con,
                       {[&](int) { ReadOverviewTiles(con, months); },
                        [&](int) {
                            noJit(true);
                            for (const TReportSql& q : tileStatements)
                                bareList(con, {q.sql, q.params});
                            noJit(false);
                        }});
            tiles.rows = held(median(tiles.s.t[0]));
            all.push_back(tiles);
            timeRounds(t.s, o.repeat, o.warmup, con,
                       {[&](int) {
                            ReadOverviewTiles(con, months);
                            OpenOverviewTrend(con, trend, today);
                            OpenOverviewTopGoods(con, goods, months.current);
                            OpenOverviewTopCustomers(con, customers, months.current);
                        },
                        [&](int) {
                            // As the page reads them: without the server's
                            // compiling of plans to machine code.
                            noJit(true);
                            bareRows = 0;
                            for (const TReportSql& q : statements)
                                bareRows += bareList(con, {q.sql, q.params});
                            noJit(false);
                        }});
            // Each statement on its own, bare, the same rounds.
            noJit(true);
            for (const auto& [label, q] : overviewStatements(today, dialect)) {
                std::vector<double> each;
                for (int i = 0; i < o.repeat + o.warmup; ++i) {
                    const double t1 = ms([&] { bareList(con, {q.sql, q.params}); });
                    if (i >= o.warmup)
                        each.push_back(t1);
                }
                out(u"  TfrmJYGK statement %1  bare ms min/med/max %2"_s.arg(label, -24).arg(mmm(each)));
            }
            noJit(false);
            if (con.Engine() == TEngine::File)
                overviewCold(o, con, months, today);
            const double med = median(t.s.t[0]);
            t.rows = u"%1 rows, %2 top goods, %3 top customers; "_s.arg(bareRows)
                         .arg(goods.RecordCount())
                         .arg(customers.RecordCount()) + held(med);
            all.push_back(t);
        } catch (const EDatabaseError& e) {
            ++failed;
            out(u"FAILED %1: %2"_s.arg(t.s.name, e.Message()));
        }
    }

    out(QString());
    out(tableRow({{u"recount / report page, period"_s, 44},
                  {u"layer ms min/med/max"_s, 24},
                  {u"bare ms min/med/max"_s, 24},
                  {u"l/bare"_s, 7},
                  {u"target"_s, 7},
                  {QString(), 5},
                  {u"rows"_s, 0}}));
    for (const Targeted& x : all)
        reportTargeted(x);
    if (!memory.isEmpty())
        out(memory);
    out(u"load average after the recount and the reports: %1"_s.arg(loadAverage()));
    if (failed > 0)
        throw EDatabaseError(u"%1 report timings failed"_s.arg(failed));
}

// The first screen of every report page and of the stock view: the main
// window of the account set (a file, or a server database), logged in as
// the administrator, the page's menu item chosen (the log's hidden item:
// its class opened) and the clock stopped when the page is there, which
// refreshes in its constructor (the first result with its footer). The
// first opening of each page is printed beside the median of `repeat`
// more, each page closed again between them. A message box the page shows
// is answered and named as a failure.
void dropFileCache(const QString& file);

// The program as the operator starts it on the bench's account set, in a
// program folder of its own (`dir`): logged in as the administrator, its
// main window shown; every message box is answered "no" and its text kept
// in `messages` (the modal driver before is `previous`).
TfrmMain* startProgram(const Options& o, QTemporaryDir& dir, QStringList& messages, TModalDriver& previous)
{
    if (!dir.isValid())
        throw EDatabaseError(u"cannot create a temporary program folder"_s);
    const QString folder = dir.path() + u'/';
    for (const char* sub : {"data", "Reports", "Excel", "GridDB", "Backup"})
        QDir(folder).mkpath(QString::fromLatin1(sub));
    AccountSetName = o.engine == TEngine::Server ? o.database : u"默认账套"_s;
    if (o.engine == TEngine::File &&
        !QFile::link(QFileInfo(o.file).absoluteFilePath(), folder + u"data/"_s + AccountSetName + u".MDB"_s))
        throw EDatabaseError(u"cannot link the account set "_s + o.file);
    const QString ini = folder + kSettingsFileName;
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            throw EDatabaseError(u"cannot write "_s + ini);
        f.write("[FloatSet]\nPriceSet=0.00\nMoneySet=0.00\nCountSet=0.\n"
                "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\n");
    }
    LoadRunTimeSettings(ini, folder);
    Tdm::SetProgramFolder(folder);
    gEngine = o.engine;
    dm = new Tdm;
    if (o.engine == TEngine::Server) {
        // The account set's database straight from the bench's server
        // settings (no list database, no server logins installed): what
        // the data module's opening does after its connection.
        AppPath = folder;
        dm->ADOCon.Open(serverParams(o.database));
        UpgradeAccountSet(dm->ADOCon);
        RecordOpenAccountSetSchemaVersion(dm->ADOCon);
        dm->SetDBTimeOut();
        dm->InitVar();
    } else if (!dm->DataModuleCreate())
        throw EDatabaseError(u"the account set does not open: "_s + o.file);
    TLoginService login(dm->ADOCon);
    if (login.Login(u"admin"_s, u"超级管理员"_s, QString(), ini) != TLoginService::TLoginResult::LoggedIn)
        throw EDatabaseError(u"the administrator cannot log in"_s);
    // What the start does after the login (on the server the reports'
    // reader starts to log in).
    if (!dm->CompleteAfterLogin())
        throw EDatabaseError(u"the account set does not open after the login"_s);
    previous = SetModalDriver([&messages](QDialog& d) {
        QString text = d.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            text += u": "_s + box->text();
        else
            for (const QLabel* l : d.findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    text += u": "_s + l->text();
        messages << text;
        return int(QDialog::Rejected);
    });
    auto* main = static_cast<TfrmMain*>(CreateMainWindow());
    if (!main)
        throw EDatabaseError(u"no main window"_s);
    main->show();
    QCoreApplication::processEvents();
    return main;
}

void endProgram(const TModalDriver& previous)
{
    SetModalDriver(previous);
    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
}

// `firstrows`: every report page for the twelve months up to this month's
// end and for the whole history (from the month of the first sales or
// purchase), refreshed as the operator's 查询 refreshes it: the time to the
// first paint of the grid with rows, and to the refresh's end with the
// footer painted, the first refresh of each period (after the system's
// cache of a file account set was let go) and again; beside them the page's
// statement bare to its first row and the footer's statement bare.
void runFirstRows(const Options& o)
{
    QTemporaryDir dir;
    QStringList messages;
    TModalDriver previous;
    TfrmMain* main = startProgram(o, dir, messages, previous);
    main->resize(1280, 900);
    QCoreApplication::processEvents();
    out(QString());
    out(u"engine %1"_s.arg(o.engine == TEngine::File ? u"SQLite "_s + o.file : u"PostgreSQL "_s + o.database));
    out(u"load average before: %1"_s.arg(loadAverage()));
    const QDate today = QDate::currentDate();
    const QDate monthEnd(today.year(), today.month(), today.daysInMonth());
    const QDate firstDoc = dm->ADOCon.Scalar(u"SELECT MIN(d) FROM (SELECT MIN(dDate) AS d FROM SXCH UNION ALL "
                                             "SELECT MIN(dDate) FROM CKJH) m"_s)
                               .toDateTime()
                               .date();
    const std::vector<std::pair<QString, TReportPeriod>> periods{
        {u"12 months"_s, {QDate(today.year(), today.month(), 1).addMonths(-11), monthEnd}},
        {u"whole history"_s, {QDate(firstDoc.year(), firstDoc.month(), 1), monthEnd}}};
    const QMap<QString, TReportDefFactory> reports = RegisteredReports();
    out(tableRow({{u"page, period"_s, 34},
                  {u"rows"_s, 9},
                  {u"1st rows first / again"_s, 24},
                  {u"footer first / again"_s, 24},
                  {u"bare 1st row"_s, 13},
                  {u"bare footer"_s, 0}}));
    int failed = 0;
    for (const TMenuItemDef& item : MainMenuItems()) {
        const QString cls = QString::fromUtf16(item.target ? item.target : u"");
        if (item.kind != TMenuKind::Page || !reports.contains(cls) || !cls.contains(o.only))
            continue;
        const TReportDef def = reports.value(cls)();
        if (def.period == TDefaultPeriod::None)
            continue;
        QAction* action = main->MenuItem(QString::fromUtf16(item.name));
        QWidget* page = nullptr;
        if (item.hidden)
            page = main->ShowMPIForm(cls);
        else if (action && action->isEnabled()) {
            action->trigger();
            page = main->OpenPage(cls);
        }
        auto* report = qobject_cast<TfrmReportPage*>(page);
        DataGrid* grid = report ? report->findChild<DataGrid*>() : nullptr;
        if (!grid) {
            out(u"FAILED %1: the page did not open"_s.arg(cls));
            ++failed;
            continue;
        }
        QCoreApplication::processEvents();
        for (const auto& [label, period] : periods) {
            std::vector<double> rowsAt, footerAt, bare, bareFooter;
            qint64 rows = -1;
            for (int i = 0; i <= o.repeat; ++i) {
                if (i == 0 && o.engine == TEngine::File)
                    dropFileCache(o.file);
                messages.clear();
                QElapsedTimer clock;
                double painted = -1;
                struct Watch : QObject {
                    std::function<void()> f;
                    bool eventFilter(QObject*, QEvent* e) override
                    {
                        if (e->type() == QEvent::Paint)
                            f();
                        return false;
                    }
                } watch;
                watch.f = [&] {
                    if (painted < 0 && report->Rows().Active() && report->Rows().RecordCount() > 0)
                        painted = clock.nsecsElapsed() / 1e6;
                };
                grid->viewport()->installEventFilter(&watch);
                clock.start();
                report->ShowPeriod(period);
                (void)grid->grab();
                const double done = clock.nsecsElapsed() / 1e6;
                grid->viewport()->removeEventFilter(&watch);
                if (!messages.isEmpty()) {
                    out(u"FAILED %1 %2: %3"_s.arg(cls, label, messages.join(u"; "_s)));
                    ++failed;
                    break;
                }
                rowsAt.push_back(painted < 0 ? done : painted);
                footerAt.push_back(done);
                TRecordSet& rs = report->Rows();
                rows = rs.Active() ? rs.TotalCount() : -1;
                if (rs.Active() && !rs.CommandText().isEmpty()) {
                    bare.push_back(ms([&] {
                        QSqlQuery q = dm->ADOCon.Exec(rs.CommandText(), rs.Params());
                        q.next();
                    }));
                    TReportChoices c = report->Choices();
                    if (const auto footer = ReportFooterQuery(def, c, SqlDialect(dm->ADOCon.Engine())))
                        bareFooter.push_back(ms([&] {
                            QSqlQuery q = dm->ADOCon.Exec(footer->sql, footer->params);
                            q.next();
                        }));
                }
            }
            if (footerAt.size() != size_t(o.repeat) + 1)
                continue;
            const auto firstAgain = [](const std::vector<double>& v) {
                return u"%1 / %2"_s.arg(v.front(), 0, 'f', 1)
                    .arg(median(std::vector<double>(v.begin() + 1, v.end())), 0, 'f', 1);
            };
            out(tableRow({{cls + u", "_s + label, 34},
                          {QString::number(rows), 9},
                          {firstAgain(rowsAt), 24},
                          {firstAgain(footerAt), 24},
                          {bare.empty() ? u"-"_s : QString::number(median(bare), 'f', 1), 13},
                          {bareFooter.empty() ? u"-"_s : QString::number(median(bareFooter), 'f', 1), 0}}));
        }
        QPointer<QWidget> alive(page);
        main->ClosePage(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (alive) {
            main->CloseMPISheet(alive);
            delete alive.data();
        }
    }
    // The overview opened from its menu: shown (its tiles empty), its tiles
    // painted with figures, everything read.
    if (u"TfrmJYGK"_s.contains(o.only)) {
        QAction* action = nullptr;
        for (const TMenuItemDef& item : MainMenuItems())
            if (item.kind == TMenuKind::Page && QString::fromUtf16(item.target ? item.target : u"") == u"TfrmJYGK"_s)
                action = main->MenuItem(QString::fromUtf16(item.name));
        std::vector<double> shown, tiles, done;
        for (int i = 0; action && action->isEnabled() && i <= o.repeat; ++i) {
            if (i == 0 && o.engine == TEngine::File)
                dropFileCache(o.file);
            QElapsedTimer clock;
            clock.start();
            action->trigger();
            auto* page = qobject_cast<TfrmJYGK*>(main->OpenPage(u"TfrmJYGK"_s));
            if (!page)
                break;
            shown.push_back(clock.nsecsElapsed() / 1e6);
            double painted = -1;
            struct Watch : QObject {
                std::function<void()> f;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::Paint)
                        f();
                    return false;
                }
            } watch;
            watch.f = [&] {
                if (painted < 0 && !page->TileText(TOverviewTile::Sales).isEmpty())
                    painted = clock.nsecsElapsed() / 1e6;
            };
            QCoreApplication::instance()->installEventFilter(&watch);
            QCoreApplication::processEvents();
            (void)page->grab();
            QCoreApplication::instance()->removeEventFilter(&watch);
            done.push_back(clock.nsecsElapsed() / 1e6);
            tiles.push_back(painted < 0 ? done.back() : painted);
            QPointer<QWidget> alive(page);
            main->ClosePage(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (alive) {
                main->CloseMPISheet(alive);
                delete alive.data();
            }
        }
        if (!done.empty())
            out(u"TfrmJYGK (first opening / again median): shown %1 / %2 ms, tiles painted %3 / %4 ms, all read %5 / %6 ms"_s
                    .arg(shown.front(), 0, 'f', 1)
                    .arg(median(std::vector<double>(shown.begin() + 1, shown.end())), 0, 'f', 1)
                    .arg(tiles.front(), 0, 'f', 1)
                    .arg(median(std::vector<double>(tiles.begin() + 1, tiles.end())), 0, 'f', 1)
                    .arg(done.front(), 0, 'f', 1)
                    .arg(median(std::vector<double>(done.begin() + 1, done.end())), 0, 'f', 1));
    }
    out(u"load average after: %1"_s.arg(loadAverage()));
    endProgram(previous);
    if (failed > 0)
        throw EDatabaseError(u"%1 pages failed"_s.arg(failed));
}

void runScreens(const Options& o)
{
    QTemporaryDir dir;
    QStringList messages;
    TModalDriver previous;
    TfrmMain* main = startProgram(o, dir, messages, previous);
    out(QString());
    out(u"engine %1"_s.arg(o.engine == TEngine::File ? u"SQLite "_s + o.file : u"PostgreSQL "_s + o.database));
    out(u"load average before the first screens: %1"_s.arg(loadAverage()));

    const QMap<QString, TReportDefFactory> reports = RegisteredReports();
    struct Screen {
        QString name;
        double first = 0;
        std::vector<double> again;
        std::vector<double> bare; // the page's statement to its first row, run bare
        qint64 rows = -1;
    };
    std::vector<Screen> screens;
    int failed = 0;
    for (const TMenuItemDef& item : MainMenuItems()) {
        const QString cls = QString::fromUtf16(item.target ? item.target : u"");
        if (item.kind != TMenuKind::Page ||
            !(reports.contains(cls) || cls == u"TfrmViewStock"_s || cls == u"TfrmJYGK"_s) ||
            !cls.contains(o.only))
            continue;
        const QString name = QString::fromUtf16(item.name);
        QAction* action = main->MenuItem(name);
        Screen sc;
        sc.name = u"%1 (%2)"_s.arg(cls, name);
        for (int i = 0; i <= o.repeat; ++i) {
            messages.clear();
            QWidget* page = nullptr;
            QElapsedTimer clock;
            clock.start();
            if (item.hidden)
                page = main->ShowMPIForm(cls);
            else if (action && action->isEnabled()) {
                action->trigger();
                page = main->OpenPage(cls);
            }
            // The clock stops once the first rows and the footer are painted
            // (the overview reads its figures once it is shown).
            QCoreApplication::processEvents();
            DataGrid* grid = page ? page->findChild<DataGrid*>() : nullptr;
            if (grid)
                (void)grid->grab();
            const double t = clock.nsecsElapsed() / 1e6;
            if (!page || !messages.isEmpty()) {
                out(u"FAILED %1: %2"_s.arg(sc.name, page ? messages.join(u"; "_s) : u"the page did not open"_s));
                ++failed;
                break;
            }
            TRecordSet* shown = grid ? grid->RecordSet() : nullptr;
            sc.rows = shown && shown->Active() ? shown->TotalCount() : -1;
            if (shown && shown->Active() && !shown->CommandText().isEmpty()) {
                QElapsedTimer bare;
                bare.start();
                QSqlQuery q = dm->ADOCon.Exec(shown->CommandText(), shown->Params());
                q.next();
                sc.bare.push_back(bare.nsecsElapsed() / 1e6);
            }
            if (i == 0)
                sc.first = t;
            else
                sc.again.push_back(t);
            QPointer<QWidget> alive(page);
            main->ClosePage(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (alive) {
                main->CloseMPISheet(alive);
                delete alive.data();
            }
        }
        if (sc.again.size() == size_t(o.repeat))
            screens.push_back(sc);
    }
    out(QString());
    out(tableRow({{u"first screen (page, menu item)"_s, 44},
                  {u"first ms"_s, 10},
                  {u"again ms min/med/max"_s, 24},
                  {u"bare 1st row ms"_s, 16},
                  {u"target"_s, 7},
                  {QString(), 5},
                  {u"rows"_s, 0}}));
    for (const Screen& sc : screens)
        out(tableRow({{sc.name, 44},
                      {QString::number(sc.first, 'f', 2), 10},
                      {mmm(sc.again), 24},
                      {sc.bare.empty() ? u"-"_s : QString::number(median(sc.bare), 'f', 2), 16},
                      {u"< 300"_s, 7},
                      {std::max(sc.first, median(sc.again)) < 300 ? u"ok"_s : u"OVER"_s, 5},
                      {QString::number(sc.rows), 0}}));
    out(u"load average after the first screens: %1"_s.arg(loadAverage()));
    endProgram(previous);
    if (failed > 0)
        throw EDatabaseError(u"%1 first screens failed"_s.arg(failed));
}

// --- the stock recount under the connection's cache settings ---------------

// Lets the system's cache of a file account set go (the file and its
// journal), so that the next reads come from the disk.
void dropFileCache(const QString& file)
{
    for (const QString& f : {file, file + u"-wal"_s, file + u"-shm"_s}) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The engine's own settings in place of the program's: a 2 MB page cache
// and no memory map.
void engineDefaultCache(TAdoConnection& con)
{
    con.Execute(u"PRAGMA cache_size = -2000"_s);
    con.Execute(u"PRAGMA mmap_size = 0"_s);
}

// `recount` (file account sets): StockRecount beside its grouped sums read
// bare, on the same connection, first with the program's cache settings,
// then with the engine's defaults; each cold (the connection opened anew
// after the system's cache of the file was let go: one round) and warm.
void runRecountCache(const Options& o)
{
    if (o.engine != TEngine::File)
        throw EDatabaseError(u"recount: a file account set only"_s);
    TAdoConnection& con = dm->ADOCon;
    const TConnectionParams params = paramsOf(o);
    const TSqliteCacheSettings program = SqliteCacheSettings(QFileInfo(o.file).size(), MachineMemoryBytes());
    out(QString());
    out(u"file %1: %2 MiB; program settings: cache %3 MiB, memory map %4 MiB (machine %5 MiB)"_s
            .arg(o.file)
            .arg(QFileInfo(o.file).size() / (1024 * 1024))
            .arg(program.cacheKiB / 1024)
            .arg(program.mmapBytes / (1024 * 1024))
            .arg(MachineMemoryBytes() / (1024 * 1024)));
    checkRecount(con);
    out(tableRow({{u"settings"_s, 26}, {u"cold recount ms"_s, 16}, {u"cold bare ms"_s, 14}, {u"warm recount / bare min / med / max"_s, 0}}));
    for (const bool defaults : {false, true}) {
        const auto reopen = [&] {
            con.Close();
            dropFileCache(o.file);
            con.Open(params);
            if (defaults)
                engineDefaultCache(con);
        };
        reopen();
        const double coldRecount = ms([&] { StockRecount(con); });
        reopen();
        const double coldBare = ms([&] { bareRecountSums(con); });
        Series sr{defaults ? u"engine default"_s : u"program"_s, {}, {}};
        timeRounds(sr, o.repeat, o.warmup, con,
                   {[&](int) { StockRecount(con); }, [&](int) { bareRecountSums(con); }});
        out(tableRow({{sr.name, 26},
                      {QString::number(coldRecount, 'f', 0), 16},
                      {QString::number(coldBare, 'f', 0), 14},
                      {mmm(sr.t[0]) + u"  |  "_s + mmm(sr.t[1]) + u"  ratio "_s + ratio(sr, 1), 0}}));
        out(u"load average: %1"_s.arg(loadAverage()));
    }
    con.Close();
    con.Open(params);
}

// `n` lines of distinct goods drawn at random from `codes`: numbered, with
// the goods' code, name and unit, then filled by `fill`; their goods are
// added to `touched`.
template <class Line, class Fill>
QList<Line> distinctLines(int n, QRandomGenerator& rng, const QStringList& codes, QSet<QString>& touched,
                          const Fill& fill)
{
    QList<Line> lines;
    QSet<int> used;
    while (lines.size() < n) {
        const int g = int(rng.bounded(qint64(codes.size())));
        if (used.contains(g))
            continue;
        used.insert(g);
        Line l;
        l.sh = int(lines.size()) + 1;
        l.spCode = codes[g];
        l.spName = u"商品"_s + l.spCode;
        l.spDw = u"个"_s;
        fill(l);
        lines << l;
        touched.insert(l.spCode);
    }
    return lines;
}

// A purchase line's quantity (1 to `most`), price and amount.
void fillPurchaseLine(TTradingLine& l, QRandomGenerator& rng, int most)
{
    l.qty = Money::FromInt(rng.bounded(1, most + 1));
    l.price = Money::FromRaw(qint64(rng.bounded(100, 100001)) * 100);
    l.jk = Money::FromInt(1);
    l.jkPrice = l.price;
    l.money = l.qty.Mul(l.jkPrice);
}

// Today's purchase of `lines` from one supplier.
TTradingHeader purchaseHeader(const QList<TTradingLine>& lines)
{
    TTradingHeader h;
    h.date = QDate::currentDate();
    h.handler = u"张三"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"往来单位1"_s;
    h.unitAddr = u"地址1号"_s;
    h.moneyType = u"现金"_s;
    h.operMan = u"admin"_s;
    for (const TTradingLine& l : lines) {
        h.billMoney += l.money;
        h.billQty += l.qty;
    }
    return h;
}

void run(const Options& o)
{
    gEngine = o.engine;
    TAdoConnection& con = dm->ADOCon;
    con.Open(paramsOf(o));
    const TTradingKind& kind = TradingKind(tkPurchase);
    const QString load0 = loadAverage();

    const qint64 goodsCount = con.Scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toLongLong();
    const qint64 docCount = con.Scalar(u"SELECT COUNT(*) FROM CKJH"_s).toLongLong();
    const qint64 lineCount = con.Scalar(u"SELECT COUNT(*) FROM CKJH_2"_s).toLongLong();
    const QList<int> sizes{50, 200};
    if (goodsCount < sizes.last())
        throw EDatabaseError(u"the account set has fewer than %1 goods: run \"generate\" first"_s.arg(sizes.last()));
    out(u"engine %1, %2 goods, %3 purchases, %4 purchase lines; %5 rounds after %6 warm-up rounds"_s
            .arg(o.engine == TEngine::File ? u"SQLite "_s + o.file : u"PostgreSQL "_s + o.database)
            .arg(goodsCount)
            .arg(docCount)
            .arg(lineCount)
            .arg(o.repeat)
            .arg(o.warmup));
    out(u"load average at start: %1"_s.arg(loadAverage()));

    QRandomGenerator rng(o.seed + 7);
    QStringList goodsCodes;
    {
        QSqlQuery q = con.Exec(u"SELECT SpCode FROM ZlSpInfo ORDER BY SpCode"_s);
        while (q.next())
            goodsCodes << q.value(0).toString();
    }
    const int rounds = o.repeat + o.warmup;
    QSet<QString> touched;
    // A document of `n` distinct goods from one supplier.
    auto makeDoc = [&](int n) {
        return distinctLines<TTradingLine>(n, rng, goodsCodes, touched,
                                           [&](TTradingLine& l) { fillPurchaseLine(l, rng, 50); });
    };
    // Per size, per round: the documents of the layer, the per-line and the set-based statements.
    QMap<int, std::vector<std::array<QList<TTradingLine>, 3>>> docs;
    for (int n : sizes)
        for (int i = 0; i < rounds; ++i)
            docs[n].push_back({makeDoc(n), makeDoc(n), makeDoc(n)});
    const auto headerOf = purchaseHeader;

    // The stock documents: per round and contender a 50-line other stock-in
    // and a 100-line stocktaking, each line its own goods.
    struct StockRun {
        const TTradingKind* kind;
        int lines;
        std::vector<std::array<QList<TStockLine>, 3>> docs;
    };
    std::vector<StockRun> stockRuns{{&TradingKind(tkStockIn), 50, {}}, {&TradingKind(tkStocktaking), 100, {}}};
    auto makeStockDoc = [&](const TTradingKind& k, int n) {
        return distinctLines<TStockLine>(n, rng, goodsCodes, touched, [&](TStockLine& l) {
            if (k.id == tkStocktaking) {
                const Money diff = Money::FromInt(int(rng.bounded(1, 11)) * (rng.bounded(2) ? 1 : -1));
                l.sysQty = Money::FromInt(rng.bounded(0, 501));
                l.pdQty = l.sysQty + diff;
                l.qty = diff;
            } else {
                l.qty = Money::FromInt(rng.bounded(1, 51));
                l.price = Money::FromRaw(qint64(rng.bounded(100, 100001)) * 100);
                l.money = l.qty.Mul(l.price);
            }
        });
    };
    for (StockRun& r : stockRuns)
        for (int i = 0; i < rounds; ++i)
            r.docs.push_back({makeStockDoc(*r.kind, r.lines), makeStockDoc(*r.kind, r.lines),
                              makeStockDoc(*r.kind, r.lines)});

    // The stock and cost of the goods the run moves, given back at the end.
    struct Kept {
        QString code;
        QVariant count, cost;
    };
    std::vector<Kept> kept;
    for (const QString& c : touched) {
        QSqlQuery q = con.Exec(u"SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"_s, {{u"c"_s, c}});
        if (q.next())
            kept.push_back({c, q.value(0), q.value(1)});
    }

    auto check = [](const TPostingOutcome& r) {
        if (!r.ok())
            throw EDatabaseError(r.message);
    };
    std::vector<Series> all;
    QStringList stored;
    for (int n : sizes) {
        auto& d = docs[n];
        std::vector<std::array<QString, 3>> codes(rounds);
        Series save{u"save %1-line purchase"_s.arg(n), {}, {}};
        timeRounds(save, o.repeat, o.warmup, con,
                   {[&](int i) { codes[i][0] = SaveNewTradingBill(con, kind, headerOf(d[i][0]), d[i][0]).billCode; },
                    [&](int i) { codes[i][1] = bareSave(con, headerOf(d[i][1]), d[i][1]); },
                    [&](int i) { codes[i][2] = setSave(con, headerOf(d[i][2]), d[i][2]); }});
        Series review{u"review %1 lines"_s.arg(n), {}, {}};
        timeRounds(review, o.repeat, o.warmup, con,
                   {[&](int i) { check(ReviewBill(con, kind, codes[i][0], u"admin"_s)); },
                    [&](int i) { barePost(con, kind, codes[i][1], true); },
                    [&](int i) { setPost(con, kind, codes[i][2], true); }});
        Series unreview{u"un-review %1 lines"_s.arg(n), {}, {}};
        timeRounds(unreview, o.repeat, o.warmup, con,
                   {[&](int i) { check(UnReviewBill(con, kind, codes[i][0], u"admin"_s)); },
                    [&](int i) { barePost(con, kind, codes[i][1], false); },
                    [&](int i) { setPost(con, kind, codes[i][2], false); }});
        all.push_back(save);
        all.push_back(review);
        all.push_back(unreview);
        for (const auto& c : codes)
            for (const QString& x : c)
                stored << x;
    }

    // Review and un-review of the stock documents, stored beforehand (untimed).
    QList<std::pair<const TTradingKind*, QString>> stockStored;
    for (StockRun& r : stockRuns) {
        const TTradingKind& k = *r.kind;
        std::vector<std::array<QString, 3>> codes(rounds);
        for (int i = 0; i < rounds; ++i)
            for (int c = 0; c < 3; ++c) {
                TStockHeader h;
                h.date = QDate::currentDate();
                h.handler = u"张三"_s;
                h.inOutType = u"其它"_s;
                h.operMan = u"admin"_s;
                codes[i][c] = SaveNewStockBill(con, k, h, r.docs[i][c]).billCode;
                stockStored.append({&k, codes[i][c]});
            }
        Series review{u"review %1-line %2"_s.arg(r.lines).arg(k.headerTable), {}, {}};
        timeRounds(review, o.repeat, o.warmup, con,
                   {[&](int i) { check(ReviewBill(con, k, codes[i][0], u"admin"_s)); },
                    [&](int i) { barePost(con, k, codes[i][1], true); },
                    [&](int i) { setPost(con, k, codes[i][2], true); }});
        Series unreview{u"un-review %1-line %2"_s.arg(r.lines).arg(k.headerTable), {}, {}};
        timeRounds(unreview, o.repeat, o.warmup, con,
                   {[&](int i) { check(UnReviewBill(con, k, codes[i][0], u"admin"_s)); },
                    [&](int i) { barePost(con, k, codes[i][1], false); },
                    [&](int i) { setPost(con, k, codes[i][2], false); }});
        all.push_back(review);
        all.push_back(unreview);
    }

    // Review and un-review of a receipt whose 50 lines settle 50 open sales
    // of one customer, beside the same statements bare; per round and
    // contender a receipt of its own (stored beforehand, untimed), each line
    // a small part of its sale, so that all of them fit what is open.
    QStringList receiptsStored;
    Money bankBefore;
    int bankOfReceipts = 0;
    {
        const QString customer =
            con.Scalar(u"SELECT UnitCode FROM SXCH WHERE IsSH = 1 AND COALESCE(BillMoney, 0) - COALESCE(NotGetMoney, 0) "
                       "- COALESCE(GetedMoney, 0) > 0 GROUP BY UnitCode ORDER BY COUNT(*) DESC, UnitCode LIMIT 1"_s)
                .toString();
        struct Sale {
            QString code;
            Money outstanding, settled;
        };
        std::vector<Sale> sales;
        QSqlQuery q = con.Exec(u"SELECT BillCode, COALESCE(BillMoney, 0) - COALESCE(NotGetMoney, 0) - "
                               "COALESCE(GetedMoney, 0), COALESCE(GetedMoney, 0) FROM SXCH WHERE IsSH = 1 AND "
                               "UnitCode = :u AND COALESCE(BillMoney, 0) - COALESCE(NotGetMoney, 0) - "
                               "COALESCE(GetedMoney, 0) > 0 ORDER BY BillCode LIMIT 50"_s,
                               {{u"u"_s, customer}});
        while (q.next())
            sales.push_back({q.value(0).toString(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))});
        q.finish();
        bankOfReceipts = con.Scalar(u"SELECT MIN(iID) FROM ZlBank"_s).toInt();
        bankBefore = Money::fromVariant(
            con.Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bankOfReceipts}}));
        if (sales.size() < 50 || bankOfReceipts == 0) {
            out(u"receipt benchmark skipped: %1 open sales of one customer (50 needed) or no account; generate the "
                "account set again"_s.arg(sales.size()));
        } else {
            const TMoneyKind& receipt = MoneyKind(mkReceipt);
            const TBillTables tables{receipt.headerTable, receipt.lineTable, receipt.numberPrefix};
            const qint64 parts = 3 * qint64(rounds) + 1;
            std::vector<std::array<QString, 3>> codes(rounds);
            for (int i = 0; i < rounds; ++i)
                for (int c = 0; c < 3; ++c) {
                    TBillColumns b;
                    b.lineColumns = {u"BusBillCode"_s, u"BillType"_s, u"ThisGet"_s, u"GetNote"_s, u"BillMoney"_s,
                                     u"GetedMoney"_s};
                    Money total;
                    for (size_t j = 0; j < sales.size(); ++j) {
                        // A part of it in whole cents.
                        const Money part = Money::FromRaw(sales[j].outstanding.raw() / parts / 100 * 100);
                        total += part;
                        b.lines.append({int(j) + 1,
                                        {sales[j].code, u"销售出货单"_s, part.toVariant(), QString(),
                                         (sales[j].outstanding + sales[j].settled).toVariant(),
                                         sales[j].settled.toVariant()}});
                    }
                    b.header = {{u"dDate"_s, QDate::currentDate()}, {u"SKMan"_s, u"张三"_s},
                                {u"UnitCode"_s, customer},           {u"TheUnit"_s, customer},
                                {u"BankID"_s, bankOfReceipts},       {u"SKNote"_s, QString()},
                                {u"IFYS"_s, 0},                      {u"GetedMoney"_s, total.toVariant()}};
                    codes[i][c] = SaveNewBill(con, tables, b, u"admin"_s).billCode;
                    receiptsStored << codes[i][c];
                }
            Series review{u"review 50-line receipt"_s, {}, {}};
            timeRounds(review, o.repeat, o.warmup, con,
                       {[&](int i) { check(ReviewSettlement(con, receipt, codes[i][0], u"admin"_s)); },
                        [&](int i) { bareSettle(con, codes[i][1], true, true); },
                        [&](int i) { bareSettle(con, codes[i][2], true, false); }});
            Series unreview{u"un-review 50-line receipt"_s, {}, {}};
            timeRounds(unreview, o.repeat, o.warmup, con,
                       {[&](int i) { check(UnReviewSettlement(con, receipt, codes[i][0], u"admin"_s)); },
                        [&](int i) { bareSettle(con, codes[i][1], false, true); },
                        [&](int i) { bareSettle(con, codes[i][2], false, false); }});
            all.push_back(review);
            all.push_back(unreview);
            // Every settled amount and the account are back as they were.
            for (const Sale& sale : sales)
                if (Money::fromVariant(con.Scalar(u"SELECT COALESCE(GetedMoney, 0) FROM SXCH WHERE BillCode = :c"_s,
                                                  {{u"c"_s, sale.code}})) != sale.settled)
                    throw EDatabaseError(u"the settled amount of %1 did not come back"_s.arg(sale.code));
            if (Money::fromVariant(con.Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s,
                                              {{u"i"_s, bankOfReceipts}})) != bankBefore)
                throw EDatabaseError(u"the account did not come back"_s);
        }
    }

    // The bank recount beside its statements bare. The generated accounts
    // hold what their reviewed documents moved, so neither changes a thing.
    {
        auto accounts = [&con] {
            QStringList a;
            QSqlQuery q = con.Exec(u"SELECT iID, BankMoney, BankInitMoney FROM ZlBank ORDER BY iID"_s);
            while (q.next())
                a << u"%1 %2 %3"_s.arg(q.value(0).toString(), Money::fromVariant(q.value(1)).ToString(),
                                       Money::fromVariant(q.value(2)).ToString());
            return a;
        };
        const QStringList before = accounts();
        Series recount{u"bank recount"_s, {}, {}};
        timeRounds(recount, o.repeat, o.warmup, con,
                   {[&](int) { BankRecount(con); }, [&](int) { bareRecount(con); }});
        if (accounts() != before)
            throw EDatabaseError(u"the recount changed the accounts: "_s + accounts().join(u", "_s) + u" were "_s +
                                 before.join(u", "_s));
        all.push_back(recount);
    }

    // The statement of the customer with the most documents over the
    // generated year, read into its record set, beside the same query read
    // bare.
    {
        const QString busiest =
            con.Scalar(u"SELECT UnitCode FROM (SELECT UnitCode, COUNT(*) AS n FROM (SELECT UnitCode FROM SXCH "
                       "WHERE IsSH = 1 UNION ALL SELECT UnitCode FROM SXTH WHERE IsSH = 1) t GROUP BY UnitCode) c "
                       "ORDER BY n DESC, UnitCode LIMIT 1"_s)
                .toString();
        const QDate today = QDate::currentDate();
        const TReportPeriod year{today.addYears(-1), today};
        const TReportQuery sq = StatementQuery(TLedgerSide::Receivable, year, busiest + u")"_s, std::nullopt,
                                               TSettledFilter::All);
        const TListQuery bareQ{sq.sql, sq.params};
        TRecordSet statement;
        int shown = 0, bareShown = 0;
        Series st{u"customer's statement"_s, {}, {}};
        timeRounds(st, o.repeat, o.warmup, con,
                   {[&](int) {
                        OpenStatement(con, statement, TLedgerSide::Receivable, year, busiest + u")"_s,
                                      std::nullopt, TSettledFilter::All);
                        shown = statement.RecordCount();
                    },
                    [&](int) { bareShown = bareList(con, bareQ); }});
        statement.Close();
        if (shown != bareShown || shown == 0)
            throw EDatabaseError(u"the statement listed %1 rows, bare %2"_s.arg(shown).arg(bareShown));
        std::printf("statement of %s: %d rows over %s to %s\n", qPrintable(busiest), shown,
                    qPrintable(year.begin.toString(Qt::ISODate)), qPrintable(year.end.toString(Qt::ISODate)));
        all.push_back(st);
    }

    // A month's search of the list: last month, every state, no field. The
    // layer is what the list's search does: the text read into the list's
    // record set (its typed fields and its pay fields worked out on each
    // row) and the kind's money formats set; the bare form reads the same
    // text and values through QSqlQuery and keeps every value of every row.
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    TSearchObj s;
    s.FBeginDate = QDate(lastMonth.year(), lastMonth.month(), 1).toString(u"yyyy-MM-dd"_s);
    s.FEndDate = QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth()).toString(u"yyyy-MM-dd"_s);
    TRecordSet& rs = dm->dsQryCKJH1;
    const TListQuery q = TradingListQuery(Tdm::SQLOf(rs), s, -1);
    int listed = 0, bareListed = 0, listFields = 0;
    Series list{u"month's list search"_s, {}, {}};
    timeRounds(list, o.repeat, o.warmup, con,
               {[&](int) {
                    rs.Close();
                    rs.Open(con, q.sql, q.params);
                    for (const QString& f : kind.moneyColumns)
                        rs.SetDisplayFormat(f, gMoneySet);
                    listed = rs.RecordCount();
                    listFields = rs.FieldCount();
                },
                [&](int) { bareListed = bareList(con, q); }});
    rs.Close();
    all.push_back(list);

    // Back as it was: the stored documents go, the goods get their values back.
    for (const QString& c : stored)
        DeleteBill(con, kind, c);
    for (const auto& [k, c] : stockStored)
        DeleteBill(con, *k, c);
    TTransaction restore(con);
    for (const QString& c : receiptsStored) {
        con.Execute(u"DELETE FROM SXSK_2 WHERE BillCode = :c"_s, {{u"c"_s, c}});
        con.Execute(u"DELETE FROM SXSK WHERE BillCode = :c AND IsSH = 0"_s, {{u"c"_s, c}});
    }
    for (const Kept& k : kept)
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = :n, SpCosPrice = :p WHERE SpCode = :c"_s,
                    {{u"n"_s, k.count}, {u"p"_s, k.cost}, {u"c"_s, k.code}});
    restore.Commit();

    out(QString());
    out(tableRow({{u"operation"_s, 26},
                  {u"layer ms min/med/max"_s, 20},
                  {u"per-line bare ms"_s, 20},
                  {u"set-based bare ms"_s, 20},
                  {u"l/line"_s, 8},
                  {u"l/set"_s, 8},
                  {u"statements l / line / set"_s, 0}}));
    for (const Series& x : all)
        report(x);
    out(QString());
    out(u"list search: the purchases of %1 to %2, %3 rows (bare %4) of %5 values each (%6 columns read, the "
        "record set adding GetPay and NoPay), read into the list's record set (layer) and through QSqlQuery (bare)"_s
            .arg(s.FBeginDate, s.FEndDate)
            .arg(listed)
            .arg(bareListed)
            .arg(listFields)
            .arg(listFields - 2));
    out(u"load average at start %1, at end %2"_s.arg(load0, loadAverage()));
    runReports(o, con);
}

// --- workstations at once -----------------------------------------------------
// "workstations": several workstations, each a thread on a connection of its
// own, at work on one account set at once (built afresh at --file or
// --database):
//   - new purchases saved at once under the numbers of one kind and day, at
//     8, 16 and 32 workstations: the program's save (SaveNewTradingBill)
//     beside the draw as it was, the MAX + 1 read with nothing held and the
//     save run again at once on a refusal (at most 8 attempts): the failed
//     saves per stored document, the saves that gave up, the longest run of
//     refusals of one workstation, the wall time and the saves' p95;
//   - reviews and un-reviews of documents on contended goods (8
//     workstations, 500 goods, 20 lines a document): the program's
//     (ReviewBill, UnReviewBill) beside the set-based bare statements
//     (setPost), round by round in turn: the postings per second and their
//     p95; on the server first with the client's postings, then with the
//     server's own posting functions installed (scripts/*_postings.sql).

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = size_t(std::max(0.0, std::ceil(p * double(v.size())) - 1));
    return v[std::min(at, v.size() - 1)];
}

// Runs `work(con, w)` for w = 0 … n - 1 at once, each on a connection of its
// own opened with `p` before the start; returns the wall time in ms from the
// start to the last one's end. A workstation's error is raised here.
double atOnce(const TConnectionParams& p, int n, const std::function<void(TAdoConnection&, int)>& work)
{
    std::latch opened(n + 1), start(1);
    QMutex mutex;
    QStringList errors;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < n; ++w) {
        threads.emplace_back(QThread::create([&, w] {
            try {
                TAdoConnection con(u"bench-ws-%1"_s.arg(w));
                con.Open(p);
                opened.count_down();
                start.wait();
                work(con, w);
            } catch (const std::exception& e) {
                QMutexLocker hold(&mutex);
                errors << QString::fromUtf8(e.what());
            }
        }));
        threads.back()->start();
    }
    opened.arrive_and_wait();
    QElapsedTimer clock;
    clock.start();
    start.count_down();
    for (auto& t : threads)
        t->wait();
    const double wall = clock.nsecsElapsed() / 1e6;
    if (!errors.isEmpty())
        throw EDatabaseError(errors.join(u"; "_s));
    return wall;
}

bool isUniqueRefusal(const EDatabaseError& e)
{
    return e.IsUniqueViolation() || e.Message().contains(u"duplicate key"_s) ||
           e.Message().contains(u"UNIQUE constraint"_s);
}

// The server's scripts as scripts/server installs them, from the folder
// `scripts`, into the account set `con` is open on (as the superuser of
// JXC_PG_*), the listing role `listRole`.
// `withoutLog`: the postings installed without their marks for the
// operation log (what a server without the log would run), so that nothing
// of the log is left in them.
void installServerScripts(TAdoConnection& con, const QString& scripts, const QString& listRole, bool withoutLog = false)
{
    con.Scalar(u"SELECT set_config('jxc.list_role', :r, false)"_s, {{u"r"_s, listRole}});
    // The log's library where it is built (JXC_OPLOG_MODULE in the
    // environment names another, or none when empty).
#ifdef JXC_OPLOG_MODULE
    const QString module = qEnvironmentVariableIsSet("JXC_OPLOG_MODULE") ? qEnvironmentVariable("JXC_OPLOG_MODULE")
                                                                          : QStringLiteral(JXC_OPLOG_MODULE);
#else
    const QString module = qEnvironmentVariable("JXC_OPLOG_MODULE");
#endif
    con.Scalar(u"SELECT set_config('jxc.oplog_module', :m, false)"_s,
               {{u"m"_s, withoutLog || module.isEmpty() ? QString() : QFileInfo(module).absoluteFilePath()}});
    static const QRegularExpression logMark(u"PERFORM public\\.jxc_log_posting\\([^;]*\\);"_s);
    for (const char* name : {"secret_checks.sql", "operator_logins.sql", "server_rights.sql", "goods_postings.sql",
                             "money_postings.sql", "oplog.sql"}) {
        QFile f(scripts + u'/' + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            throw EDatabaseError(u"cannot read %1 (run from the checkout, or give --scripts)"_s.arg(f.fileName()));
        QString text = QString::fromUtf8(f.readAll());
        if (withoutLog && QLatin1String(name).endsWith(QLatin1String("_postings.sql"))) {
            const qsizetype marks = text.count(logMark);
            text.replace(logMark, QString());
            if (marks == 0 || text.contains(u"PERFORM public.jxc_log_posting"_s))
                throw EDatabaseError(QLatin1String(name) + u": the log's marks were not all found"_s);
        }
        QSqlQuery q(con.Database());
        if (!q.exec(text))
            throw EDatabaseError(QLatin1String(name) + u": "_s + q.lastError().text());
    }
}

// Installs the server's rights, its own postings and its operation log in
// the bench's database, as the server's set-up does; the bench connects as
// the database's owner.
void installServerPostings(TAdoConnection& con)
{
    con.Execute(u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'jxc_bench_list') THEN "
                "CREATE ROLE jxc_bench_list NOLOGIN; END IF; END $$"_s);
    con.Execute(u"SET client_min_messages = warning"_s);
    installServerScripts(con, QStringLiteral(JXC_BENCH_SCRIPTS), u"jxc_bench_list"_s);
}

void runWorkstations(const Options& o)
{
    // The refused saves of the draw as it was leave the driver's warning
    // about their statements, one per refusal.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.startsWith(u"Unable to free statement"_s))
                previous(type, context, text);
        });
    gEngine = o.engine;
    const TConnectionParams p = paramsOf(o);
    freshAccountSet(o);
    TAdoConnection& con = dm->ADOCon;
    con.Open(p);
    const TTradingKind& kind = TradingKind(tkPurchase);
    constexpr int kGoods = 500, kReviewStations = 8, kLinesPerReview = 20;
    constexpr int savesEach = 20;
    const int reviewsEach = 40;
    const int rounds = std::max(1, std::min(o.repeat, 6));
    QStringList codes;
    TTransaction goodsTx(con);
    for (int i = 1; i <= kGoods; ++i) {
        codes << u"S%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpCount, SpCosPrice) VALUES (:c, :n, '个', :q, :p)"_s,
                    {{u"c"_s, codes.last()}, {u"n"_s, u"商品"_s + codes.last()},
                     {u"q"_s, Money::FromInt(1000000).toVariant()}, {u"p"_s, Money::FromInt(10).toVariant()}});
    }
    goodsTx.Commit();
    QRandomGenerator rng(o.seed + 45);
    QSet<QString> touched;
    const auto document = [&](int n) {
        return distinctLines<TTradingLine>(n, rng, codes, touched,
                                           [&](TTradingLine& l) { fillPurchaseLine(l, rng, 10); });
    };
    const auto headerOf = purchaseHeader;
    const auto clearDocuments = [&] {
        con.Execute(u"DELETE FROM CKJH_2"_s);
        con.Execute(u"DELETE FROM CKJH"_s);
    };
    out(u"engine %1; %2 goods; load average at start %3"_s
            .arg(o.engine == TEngine::File ? u"SQLite "_s + o.file : u"PostgreSQL "_s + o.database)
            .arg(kGoods)
            .arg(loadAverage()));

    // New documents saved at once.
    out(QString());
    out(u"saves at once: %1 purchases of 5 lines per workstation, one kind and day"_s.arg(savesEach));
    out(tableRow({{u"workstations"_s, 13}, {u"draw"_s, 10}, {u"stored"_s, 8}, {u"failed"_s, 8}, {u"failed/stored"_s, 14},
                  {u"gave up"_s, 8}, {u"longest run"_s, 12}, {u"wall ms"_s, 10}, {u"saves/s"_s, 9},
                  {u"p95 ms"_s, 0}}));
    for (const int stations : {8, 16, 32}) {
        for (const bool program : {true, false}) {
            clearDocuments();
            std::vector<QList<TTradingLine>> docs;
            for (int i = 0; i < stations * savesEach; ++i)
                docs.push_back(document(5));
            std::atomic<qint64> stored{0}, failed{0}, gaveUp{0};
            std::atomic<int> longest{0};
            QMutex mutex;
            std::vector<double> times;
            const qint64 refused0 = Tdm::RefusedNumbers();
            const double wall = atOnce(p, stations, [&](TAdoConnection& c, int w) {
                std::vector<double> mine;
                int run = 0, worst = 0;
                for (int i = 0; i < savesEach; ++i) {
                    const QList<TTradingLine>& lines = docs[size_t(w * savesEach + i)];
                    const TTradingHeader h = headerOf(lines);
                    QElapsedTimer t;
                    t.start();
                    if (program) {
                        try {
                            if (SaveNewTradingBill(c, kind, h, lines).result == tsSaved)
                                ++stored;
                        } catch (const EDatabaseError& e) {
                            if (!isUniqueRefusal(e))
                                throw;
                            ++gaveUp;
                        }
                    } else {
                        bool done = false;
                        for (int attempt = 1; attempt <= Tdm::StoreNumberAttempts && !done; ++attempt) {
                            try {
                                setSave(c, h, lines);
                                done = true;
                                run = 0;
                            } catch (const EDatabaseError& e) {
                                if (!isUniqueRefusal(e))
                                    throw;
                                ++failed;
                                worst = std::max(worst, ++run);
                            }
                        }
                        if (done)
                            ++stored;
                        else
                            ++gaveUp;
                    }
                    mine.push_back(t.nsecsElapsed() / 1e6);
                }
                QMutexLocker hold(&mutex);
                times.insert(times.end(), mine.begin(), mine.end());
                longest = std::max(longest.load(), worst);
            });
            if (program)
                failed = Tdm::RefusedNumbers() - refused0;
            const qint64 inTable =
                con.Scalar(u"SELECT COUNT(DISTINCT BillCode) FROM CKJH"_s).toLongLong();
            if (inTable != stored)
                throw EDatabaseError(u"CHECK FAILED: %1 saves stored, %2 numbers in the table"_s.arg(stored.load()).arg(inTable));
            out(tableRow({{QString::number(stations), 13},
                          {program ? u"program"_s : u"as before"_s, 10},
                          {QString::number(stored.load()), 8},
                          {QString::number(failed.load()), 8},
                          {QString::number(double(failed) / double(std::max<qint64>(1, stored)), 'f', 2), 14},
                          {QString::number(gaveUp.load()), 8},
                          {program ? u"–"_s : QString::number(longest.load()), 12},
                          {QString::number(wall, 'f', 0), 10},
                          {QString::number(double(stored) / (wall / 1000.0), 'f', 0), 9},
                          {QString::number(percentile(times, 0.95), 'f', 2), 0}}));
        }
    }

    // Reviews on contended goods.
    clearDocuments();
    std::vector<QStringList> mine(kReviewStations);
    for (int w = 0; w < kReviewStations; ++w)
        for (int i = 0; i < reviewsEach; ++i) {
            const QList<TTradingLine> lines = document(kLinesPerReview);
            mine[size_t(w)] << setSave(con, headerOf(lines), lines);
        }
    const auto reviews = [&](const QString& postings) {
        out(QString());
        out(u"reviews at once, %1: %2 workstations, each reviewing then un-reviewing %3 purchases of %4 lines over "
            "%5 goods; %6 rounds, the program's and the bare statements in turn"_s
                .arg(postings)
                .arg(kReviewStations)
                .arg(reviewsEach)
                .arg(kLinesPerReview)
                .arg(kGoods)
                .arg(rounds));
        std::vector<double> rate[2], p95[2], rateRatio, p95Ratio;
        qint64 statements[2] = {0, 0}, postingsRun[2] = {0, 0};
        for (int r = 0; r < rounds + 1; ++r) { // the first round warms up
            double roundRate[2], roundP95[2];
            for (const int form : {0, 1}) {
                QMutex mutex;
                std::vector<double> times;
                std::atomic<qint64> layerStatements{0};
                const qint64 bare0 = gBareStatements;
                const double wall = atOnce(p, kReviewStations, [&](TAdoConnection& c, int w) {
                    std::vector<double> t;
                    const qint64 s0 = c.StatementCount();
                    for (const bool review : {true, false})
                        for (const QString& code : mine[size_t(w)]) {
                            QElapsedTimer clock;
                            clock.start();
                            if (form == 0) {
                                const TPostingOutcome out = review ? ReviewBill(c, kind, code, u"admin"_s)
                                                                   : UnReviewBill(c, kind, code, u"admin"_s);
                                if (!out.ok())
                                    throw EDatabaseError(out.message);
                            } else {
                                setPost(c, kind, code, review);
                            }
                            t.push_back(clock.nsecsElapsed() / 1e6);
                        }
                    layerStatements += c.StatementCount() - s0;
                    QMutexLocker hold(&mutex);
                    times.insert(times.end(), t.begin(), t.end());
                });
                roundRate[form] = double(times.size()) / (wall / 1000.0);
                roundP95[form] = percentile(times, 0.95);
                if (r > 0) {
                    rate[form].push_back(roundRate[form]);
                    p95[form].push_back(roundP95[form]);
                    statements[form] += form == 0 ? layerStatements.load() : gBareStatements - bare0;
                    postingsRun[form] += qint64(times.size());
                }
            }
            if (r > 0) {
                rateRatio.push_back(roundRate[0] / roundRate[1]);
                p95Ratio.push_back(roundP95[0] / roundP95[1]);
            }
        }
        out(tableRow({{u"form"_s, 10}, {u"postings/s min/med/max"_s, 26}, {u"p95 ms min/med/max"_s, 24},
                      {u"statements per posting"_s, 0}}));
        const auto range = [](const std::vector<double>& v, int decimals) {
            std::vector<double> s = v;
            std::sort(s.begin(), s.end());
            return u"%1 / %2 / %3"_s.arg(s.front(), 0, 'f', decimals).arg(median(v), 0, 'f', decimals).arg(s.back(), 0, 'f', decimals);
        };
        for (const int form : {0, 1})
            out(tableRow({{form == 0 ? u"program"_s : u"bare"_s, 10},
                          {range(rate[form], 0), 26},
                          {range(p95[form], 2), 24},
                          {QString::number(double(statements[form]) / double(std::max<qint64>(1, postingsRun[form])), 'f', 1), 0}}));
        out(u"program / bare, medians of the rounds: throughput %1 (goal at least 0.95), p95 %2 (goal at most 1.2)"_s
                .arg(median(rateRatio), 0, 'f', 2)
                .arg(median(p95Ratio), 0, 'f', 2));
    };
    reviews(o.engine == TEngine::Server ? u"the client's postings"_s : u"file account set"_s);
    if (o.engine == TEngine::Server) {
        installServerPostings(con);
        // The program's connections ask again what the server posts.
        con.Open(p);
        reviews(u"the server's own posting functions"_s);
    }
    clearDocuments();
    out(QString());
    out(u"load average at end %1"_s.arg(loadAverage()));
}

} // namespace

// --- the cost of the server's operation log -----------------------------------

// The log's triggers of every logged table on or off.
void switchLogTriggers(TAdoConnection& con, const QStringList& tables, bool on)
{
    QStringList sql;
    for (const QString& t : tables)
        for (const char* trigger : {"jxc_log_inserted", "jxc_log_updated", "jxc_log_deleted"})
            sql << u"ALTER TABLE public.\"%1\" %2 TRIGGER %3"_s.arg(t, on ? u"ENABLE ALWAYS"_s : u"DISABLE"_s,
                                                                    QLatin1String(trigger));
    // The fold of the log's library, where it is loaded.
    QSqlQuery folded = con.Exec(u"SELECT c.relname FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                                "WHERE g.tgname = 'jxc_log_folded'"_s);
    while (folded.next())
        sql << u"ALTER TABLE public.\"%1\" %2 TRIGGER jxc_log_folded"_s.arg(folded.value(0).toString(),
                                                                            on ? u"ENABLE ALWAYS"_s : u"DISABLE"_s);
    QSqlQuery q(con.Database());
    if (!q.exec(sql.join(u"; "_s)))
        throw EDatabaseError(q.lastError().text());
}

// Two new account sets with the server's scripts (500 goods, one supplier),
// the log's triggers off in the second; per round a purchase of 50 and of
// 200 lines stored (SaveNewTradingBill) and reviewed (ReviewBill, through the
// server's jxc_review_ckjh) in each, the order turning from round to round.
void runLogCost(const Options& o, const QString& scripts)
{
    gEngine = TEngine::Server;
    const QString listRole = u"jxc_bench_list"_s;
    // Two account sets alike, the log's triggers off in the second from
    // the start: switching them on one set between the rounds would throw
    // away every plan the server keeps of its tables at each switch.
    const QString offDatabase = o.database + u"_off"_s;
    {
        TAdoConnection admin(u"bench-admin"_s);
        admin.Open(serverParams(u"postgres"_s));
        for (const QString& db : {o.database, offDatabase}) {
            admin.Execute(u"DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)"_s.arg(db));
            admin.Execute(u"CREATE DATABASE \"%1\""_s.arg(db));
        }
        admin.Execute(u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                      "CREATE ROLE %1 NOLOGIN; END IF; END $$"_s.arg(listRole));
    }
    TAdoConnection& con = dm->ADOCon;
    TAdoConnection offCon(u"bench-log-off"_s);
    QStringList tables, goodsCodes;
    for (TAdoConnection* c : {&con, &offCon}) {
        const QString db = c == &con ? o.database : offDatabase;
        BuildServerDatabase(serverParams(db), u"account"_s);
        c->Open(serverParams(db));
        UpgradeAccountSet(*c);
        RecordOpenAccountSetSchemaVersion(*c);
        installServerScripts(*c, scripts, listRole, c == &offCon);
        c->Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpPrice, SpCount, SpCosPrice) "
                   "SELECT 'S' || lpad(g::text, 5, '0'), '商品' || g, '个', 10000, 0, 0 FROM generate_series(1, 500) g"_s);
        c->Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusPrice) VALUES ('K00001', '往来单位1', '供应商', 10000)"_s);
        c->Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', '张三')"_s);
    }
    {
        QSqlQuery q = con.Exec(u"SELECT table_name FROM jxc_log_tables "
                               "WHERE to_regclass(format('public.%I', table_name)) IS NOT NULL ORDER BY 1"_s);
        while (q.next())
            tables << q.value(0).toString();
        q = con.Exec(u"SELECT SpCode FROM ZlSpInfo ORDER BY SpCode"_s);
        while (q.next())
            goodsCodes << q.value(0).toString();
    }
    switchLogTriggers(offCon, tables, false);
    const TTradingKind& kind = TradingKind(tkPurchase);
    QRandomGenerator rng(o.seed + 44);
    QSet<QString> touched;
    auto makeDoc = [&](int n) {
        const QList<TTradingLine> lines = distinctLines<TTradingLine>(n, rng, goodsCodes, touched, [&](TTradingLine& l) {
            l.qty = Money::FromInt(rng.bounded(1, 51));
            l.price = Money::FromRaw(qint64(rng.bounded(100, 100001)) * 100);
            l.jk = Money::FromInt(1);
            l.jkPrice = l.price;
            l.money = l.qty.Mul(l.jkPrice);
        });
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
        return std::make_pair(h, lines);
    };
    out(u"operation log on the server: PostgreSQL %1, %2 logged tables; %3 rounds after %4 warm-up rounds"_s
            .arg(o.database)
            .arg(tables.size())
            .arg(o.repeat)
            .arg(o.warmup));
    out(u"the log's library (jxc_oplog) in the log's set: %1"_s.arg(
        con.Scalar(u"SELECT to_regnamespace('jxc_native') IS NOT NULL"_s).toBool() ? u"loaded"_s
                                                                                                   : u"not loaded"_s));
    out(u"load average at start: %1"_s.arg(loadAverage()));
    out(tableRow({{u"operation"_s, 26}, {u"log on ms (min/med/max)"_s, 24}, {u"log off ms"_s, 24},
                  {u"on/off"_s, 8}, {u"statements on / off"_s, 0}}));
    for (int n : {50, 200}) {
        // [on/off][save/review]: the times; the statements of the last round.
        std::vector<double> t[2][2];
        qint64 statements[2][2] = {{0, 0}, {0, 0}};
        // The log's rows counted around the rounds, not in them: a count of
        // SysLog before each save would read the log's table into the
        // caches the save then runs on, in the log's set only.
        const qint64 logRows0 = con.Scalar(u"SELECT count(*) FROM SysLog"_s).toLongLong();
        for (int i = 0; i < o.repeat + o.warmup; ++i) {
            for (int k = 0; k < 2; ++k) {
                const int on = (k + i) % 2 == 0 ? 1 : 0;
                TAdoConnection& c = on ? con : offCon;
                const auto [h, lines] = makeDoc(n);
                QString code;
                qint64 s0 = c.StatementCount();
                const double save = ms([&] { code = SaveNewTradingBill(c, kind, h, lines).billCode; });
                statements[on][0] = c.StatementCount() - s0;
                s0 = c.StatementCount();
                const double review = ms([&] {
                    const TPostingOutcome r = ReviewBill(c, kind, code, u"admin"_s);
                    if (!r.ok())
                        throw EDatabaseError(r.message);
                });
                statements[on][1] = c.StatementCount() - s0;
                if (i >= o.warmup) {
                    t[on][0].push_back(save);
                    t[on][1].push_back(review);
                }
            }
        }
        for (int w = 0; w < 2; ++w) {
            std::vector<double> r;
            for (size_t i = 0; i < t[1][w].size(); ++i)
                r.push_back(t[0][w][i] > 0 ? t[1][w][i] / t[0][w][i] : 0);
            out(tableRow({{(w == 0 ? u"save %1-line purchase"_s : u"review %1 lines"_s).arg(n), 26},
                          {mmm(t[1][w]), 24},
                          {mmm(t[0][w]), 24},
                          {QString::number(median(r), 'f', 2), 8},
                          {u"%1 / %2"_s.arg(statements[1][w]).arg(statements[0][w]), 0}}));
        }
        out(u"log rows per saved and reviewed purchase of %1 lines: %2"_s.arg(n).arg(
            double(con.Scalar(u"SELECT count(*) FROM SysLog"_s).toLongLong() - logRows0) / (o.repeat + o.warmup), 0, 'f',
            2));
    }
    out(u"load average at the end: %1"_s.arg(loadAverage()));
}

int main(int argc, char** argv)
{
    // The first screens need widgets (offscreen: QT_QPA_PLATFORM=offscreen).
    bool widgets = false;
    for (int i = 1; i < argc; ++i)
        widgets = widgets || std::string_view(argv[i]) == "screens" || std::string_view(argv[i]) == "firstrows";
    std::unique_ptr<QCoreApplication> application(widgets ? new QApplication(argc, argv)
                                                          : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCommandLineParser p;
    p.setApplicationDescription(u"Benchmarks of saving, reviewing and listing goods documents, of the stock recount "
                                "and the report pages, and their account sets."_s);
    p.addHelpOption();
    p.addPositionalArgument(u"command"_s, u"generate | run | reports (the recount and the report pages only) | plans (the "
                                          "plan of every report page's query) | screens (the first screen of every report "
                                          "page) | firstrows (every report page's first rows and "
                                          "footer for twelve months and the whole history) | recount (the stock recount "
                                          "with and without the file's cache settings, cold and warm) | logcost (a new "
                                          "account set with the server's scripts: saves and reviews with the server's "
                                          "operation log on and off) | workstations (saves and reviews of several "
                                          "workstations at once, on an account set of their own) | oplog (the operation log's cost "
                                          "on the program's side) | all (generate, then run)"_s);
    const QCommandLineOption engine(u"engine"_s, u"sqlite or pg"_s, u"engine"_s, u"sqlite"_s);
    const QCommandLineOption file(u"file"_s, u"SQLite account-set file"_s, u"file"_s, u"/tmp/jxc-bench.MDB"_s);
    const QCommandLineOption database(u"database"_s, u"PostgreSQL database (server from JXC_PG_*)"_s, u"name"_s,
                                      u"jxc_bench"_s);
    const QCommandLineOption goods(u"goods"_s, u"goods to generate"_s, u"n"_s, u"10000"_s);
    const QCommandLineOption partners(u"partners"_s, u"partners to generate"_s, u"n"_s, u"400"_s);
    const QCommandLineOption docs(u"docs"_s, u"goods documents to generate"_s, u"n"_s, u"4000"_s);
    const QCommandLineOption lines(u"lines"_s, u"lines per generated goods document"_s, u"n"_s, u"50"_s);
    const QCommandLineOption linesTotal(u"lines-total"_s,
                                        u"goods lines to generate, the opening stock-in's among them (replaces --docs)"_s,
                                        u"n"_s, u"0"_s);
    const QCommandLineOption months(u"months"_s, u"months the documents spread over, up to today"_s, u"n"_s, u"12"_s);
    const QCommandLineOption repeat(u"repeat"_s, u"timed rounds per benchmark"_s, u"n"_s, u"30"_s);
    const QCommandLineOption warmup(u"warmup"_s, u"untimed rounds first"_s, u"n"_s, u"3"_s);
    const QCommandLineOption only(u"only"_s, u"reports, screens: only the pages whose class name holds this"_s,
                                  u"text"_s);
    const QCommandLineOption scriptsDir(u"scripts"_s, u"logcost: the folder of the server's SQL scripts"_s, u"folder"_s,
                                        u"scripts"_s);
    const QCommandLineOption shape(u"shape"_s,
                                   u"reports, plans: \"before\" for the report queries as they were before the server "
                                   "read the lines by document and the goods details joined the goods for the class "
                                   "filter only"_s,
                                   u"shape"_s, u"program"_s);
    for (const QCommandLineOption* x : {&engine, &file, &database, &goods, &partners, &docs, &lines, &linesTotal, &months, &repeat,
                                        &warmup, &only, &shape, &scriptsDir})
        p.addOption(*x);
    p.process(app);
    const QStringList args = p.positionalArguments();
    const QString command = args.value(0);
    if (args.size() != 1 || !(command == u"generate"_s || command == u"run"_s || command == u"reports"_s ||
                            command == u"plans"_s || command == u"screens"_s || command == u"recount"_s ||
                            command == u"firstrows"_s || command == u"logcost"_s || command == u"workstations"_s ||
                            command == u"oplog"_s || command == u"all"_s))
        p.showHelp(2);

    Options o;
    o.engine = p.value(engine) == u"pg"_s ? TEngine::Server : TEngine::File;
    o.file = p.value(file);
    o.database = p.value(database);
    o.goods = std::max(50, p.value(goods).toInt());
    o.partners = std::max(2, p.value(partners).toInt());
    o.docs = std::max(0, p.value(docs).toInt());
    o.lines = std::clamp(p.value(lines).toInt(), 1, o.goods);
    o.linesTotal = std::max<qint64>(0, p.value(linesTotal).toLongLong());
    o.months = std::max(1, p.value(months).toInt());
    o.repeat = std::max(1, p.value(repeat).toInt());
    o.warmup = std::max(0, p.value(warmup).toInt());
    o.only = p.value(only);
    o.before = p.value(shape) == u"before"_s;
    if (o.engine == TEngine::Server && qEnvironmentVariableIsEmpty("JXC_PG_PORT")) {
        std::fputs("no server: set JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER, JXC_PG_PASSWORD (scripts/pg start)\n",
                   stderr);
        return 2;
    }
    try {
        if (command == u"generate"_s || command == u"all"_s)
            generate(o);
        if (command == u"oplog"_s) {
            dm = new Tdm;
            RunOpLogBench({paramsOf(o), o.repeat, o.warmup, 1000000});
            delete dm;
            dm = nullptr;
        } else if (command == u"workstations"_s) {
            dm = new Tdm;
            runWorkstations(o);
            delete dm;
            dm = nullptr;
        } else if (command == u"logcost"_s) {
            if (o.engine != TEngine::Server)
                throw EDatabaseError(u"logcost runs on the server only (--engine pg)"_s);
            dm = new Tdm;
            runLogCost(o, p.value(scriptsDir));
            delete dm;
            dm = nullptr;
        } else if (command == u"screens"_s) {
            runScreens(o);
        } else if (command == u"firstrows"_s) {
            runFirstRows(o);
        } else if (command == u"reports"_s || command == u"plans"_s || command == u"recount"_s) {
            gEngine = o.engine;
            dm = new Tdm;
            dm->ADOCon.Open(paramsOf(o));
            // As the program's opening does: the statements follow the
            // set's schema version.
            UpgradeAccountSet(dm->ADOCon);
            RecordOpenAccountSetSchemaVersion(dm->ADOCon);
            if (command == u"plans"_s)
                runPlans(o, dm->ADOCon);
            else if (command == u"recount"_s)
                runRecountCache(o);
            else
                runReports(o, dm->ADOCon);
            delete dm;
            dm = nullptr;
        } else if (command != u"generate"_s) {
            dm = new Tdm;
            run(o);
            delete dm;
            dm = nullptr;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jxc_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

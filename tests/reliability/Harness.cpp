/*
 * Runs a random mix of saves, edits, reviews, un-reviews and deletes of goods and money documents
 * against a database and then checks that what is stored adds up. PrepareAccountSet empties the
 * tables and stores fixed goods, partners, accounts and opening balances; it has to run before
 * RunWorkload, whose Step picks an operation, carries it out under Guarded and journals it before
 * and after. CheckInvariants recomputes stock and balances from the reviewed documents and the
 * same fixed lists, and compares the journals with the stored documents, allowing for operations
 * cut short by a kill. Outcomes are counted in TFigures, which can be summed, passed on as text
 * lines or rebuilt from journals.
 */
#include "core/db/TTransaction.h"
#include "reliability/Harness.h"

#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "money/MoneyKinds.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/SqlDialect.h"
#include "money/AdvancePosting.h"
#include "money/BankRecount.h"
#include "money/SettlementPosting.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace reliability {

namespace {

constexpr int kMaxLines = 3; // a document has lines SH 1..3 at most

// Step indexes this array with 0..3 and takes its picks 4 and 5 for the two advance types, so a
// new entry here is checked and emptied like the others but is not exercised until the ranges in
// Step change too.
const TMoneyKindId kMoneyKinds[] = {mkReceipt, mkPayment, mkIncome, mkExpense};

TBillTables TablesOf(const TMoneyKind& k) { return {k.headerTable, k.lineTable, k.numberPrefix}; }
// The column a money document's lines sum into its total.
QString LineAmountColumn(const TMoneyKind& k) { return k.settles ? u"ThisGet"_s : u"FeeMoney"_s; }
// The amount due of a settled document, as the posting bounds it.
QString DueOf(const TSettledKind& sk)
{
    // SQL text to be placed in a SELECT list, with NULL amounts counted as 0. A bill of 100.00
    // with 9.90 taken off is due 90.10 when the kind is settled less its discount, and 100.00
    // otherwise. OpenDocs, WouldFit and CheckMoney share it, so that the harness has one notion of
    // what is due.
    return sk.dueLessDiscount ? u"COALESCE(BillMoney, 0) - COALESCE(NotGetMoney, 0)"_s : u"COALESCE(BillMoney, 0)"_s;
}
// The text starts with AND and therefore has to follow an existing condition; CheckMoney writes
// WHERE 1 = 1 for that reason. A kind whose initBillType is 0 gets no filter at all.
QString BillTypeFilter(const TSettledKind& sk)
{
    return sk.initBillType ? u" AND BillType = %1"_s.arg(sk.initBillType) : QString();
}

// The raw unit is a ten-thousandth: 125000 is 12.50, 100 is one cent and 2500 is a quarter. The
// amounts drawn below are built from these steps.
Money Raw(int64_t r) { return Money::FromRaw(r); }

// The partner's balance an advance of the type moves (1 receipt, 2 payment).
QString AdvanceBalance(int billType) { return billType == 1 ? u"YsMoney"_s : u"YfMoney"_s; }

// Conflicts between workstations that the services report as a failure
// after rolling back: worth another try, never a fault. A deadlock is none
// of them: the postings lock their goods in one order, so one reported is
// an error of the program.
// A posting the server refuses because the operator lacks the right (on a
// server account set where the workstations log in as operators of their
// own): the column privilege, or the check of the review's direction.
bool IsDenied(const QString& message)
{
    // Compared with the case as it stands, unlike IsConflict, which lowers the message first.
    return message.contains(QLatin1String("permission denied")) || message.contains(u"该单据的权限"_s);
}

bool IsConflict(const QString& message)
{
    // Lowered once so that the marks below, all in lower case, match however the database writes
    // its message.
    const QString m = message.toLower();
    // Tested before the marks, so that a message which speaks of a deadlock and also holds one of
    // them is still no conflict. Step would otherwise retry it and the error would never be
    // reported.
    if (m.contains(QLatin1String("deadlock")))
        return false;
    // Texts of both PostgreSQL and SQLite, matched as parts of the message because the outcome
    // structures carry the reason as text. A reason missing from this list is counted as an error
    // and not retried.
    for (const char* mark : {"could not serialize", "lock timeout", "canceling statement", "database is locked",
                             "database table is locked"})
        if (m.contains(QLatin1String(mark)))
            return true;
    return false;
}

// The log of one workload: tab-separated fields, one operation as a "?" line before it starts and
// a "=" line once its outcome is known. ReadJournals and FiguresFromJournals rely on this pairing
// and on the field positions, so the three have to change together.
class TJournal {
public:
    explicit TJournal(const QString& file) : f_(file)
    {
        // An empty file name means no journal, and Put then does nothing. A named file that cannot
        // be opened ends the construction of the workload, since a run without its journal could
        // not be compared with the stored documents. Append keeps what the file already holds, and
        // Unbuffered hands each line to the system at once.
        if (!file.isEmpty() && !f_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw EDatabaseError(u"cannot open the journal "_s + file);
    }
    // One write per line, so that a killed workstation leaves whole lines.
    void Put(const QStringList& fields)
    {
        if (!f_.isOpen())
            return;
        // The newline is part of the same write and marks the line as whole: the readers drop
        // whatever follows the last one. A field must hold no tab or newline of its own, which is
        // why Step replaces them in the detail.
        const QByteArray line = fields.join(u'\t').toUtf8() + '\n';
        f_.write(line);
    }

private:
    QFile f_;
};

// The values index kOpNames, so both lists keep the same order.
enum TOp { opSave, opEdit, opReview, opUnReview, opDelete };
// These names are stored in the journals and in the keys of TFigures. ReadJournals compares them
// as text and Report looks its groups up by them, so a renamed operation has to be renamed there
// as well.
const char* const kOpNames[] = {"save", "edit", "review", "unreview", "delete"};

// The outcome of one attempt: "ok", a refusal's name, "conflict" or "error".
struct TAttempt {
    // Starts as an error so that a path which sets no result is counted as one; the branches that
    // find more than one row changed depend on it and fill in only the detail.
    QString result = u"error"_s;
    // The number of the document worked on. Guarded presets it with the target, and a save
    // replaces it with the new number once it has one, so a failed save keeps the empty number.
    QString code;
    QString detail;
    bool ontoShortfall = false; // a stock-in review that met negative stock
};

// The journal's note of a stock-in review that met negative stock.
const QString kShortfallNote = u"onto a shortfall"_s;

// One workstation's stream of operations on one connection. Step draws an operation and a target,
// one of the Attempt methods performs it through Guarded, and Step retries, journals and counts
// the result. The goods and partners come from the fixed lists, so the account set has to be the
// one PrepareAccountSet stores.
class TWorkload {
public:
    TWorkload(TAdoConnection& con, const TWorkloadOptions& o) : con_(con), o_(o), rng_(o.seed), journal_(o.journalFile)
    {
        goods_ = HarnessGoods();
        partners_ = HarnessPartners();
        // The accounts are read from the table and not taken from HarnessAccounts because the
        // documents name them by iID, which the insert in PrepareAccountSet leaves to the
        // database. With no rows here the later picks of an account would have an empty range.
        QSqlQuery q = con_.Exec(u"SELECT iID, BankCode, BankName FROM ZlBank ORDER BY BankCode"_s);
        while (q.next())
            accounts_.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    }

    // With operations at 0 there is no count to reach and only the stop flag ends the loop. The
    // flag is looked at between operations, so one that has begun is finished, with its retries
    // and its journal line.
    TFigures Run(const std::atomic<bool>* stop)
    {
        for (qint64 i = 0; o_.operations == 0 || i < o_.operations; ++i) {
            if (stop && stop->load())
                break;
            // The services' exceptions are already turned into results by Guarded. What arrives
            // here comes from Step itself, such as the read in Target, and is noted as an error
            // while the run goes on with the next operation.
            try {
                Step();
            } catch (const std::exception& e) {
                // Something outside the services (the harness's own reads).
                EndLeftTransaction();
                figures_.errors << u"harness: "_s + QString::fromUtf8(e.what());
            }
        }
        return figures_;
    }

private:
    // Gives 0 .. n - 1 and needs n of at least 1, because the distribution has closed bounds and n
    // = 0 would ask for 0 .. -1. The random choices of the workload draw on rng_, so the same seed
    // repeats them as long as the data read and the retries are the same.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Ends a transaction that something failing left open: not one a
    // guard of the harness holds (that one has ended with its scope), so
    // the connection's own rollback, which never throws.
    void EndLeftTransaction()
    {
        if (con_.InTransaction())
            con_.RollbackTrans();
    }

    // One operation on the document `code`: what the services throw is its
    // result ("conflict" or "error", with the message), and a transaction
    // it leaves open is an error, rolled back here.
    template <class Body>
    TAttempt Guarded(const QString& code, Body&& body)
    {
        // The body fills in the attempt as it goes. What it set before throwing remains, except
        // for result and detail, which the catch overwrites.
        TAttempt a;
        a.code = code;
        try {
            body(a);
        } catch (const std::exception& e) {
            a.detail = QString::fromUtf8(e.what());
            a.result = IsConflict(a.detail) ? u"conflict"_s : u"error"_s;
        }
        // Checked after a normal return and after an exception alike. It turns even an "ok" or a
        // "conflict" into an error, so such an attempt is not retried, and the rollback keeps the
        // next operation from running inside a stranger's transaction.
        if (con_.InTransaction()) {
            a.result = u"error"_s;
            a.detail = u"left a transaction open: "_s + a.detail;
            EndLeftTransaction();
        }
        return a;
    }

    // One of the kind's most recent documents, where the workstations meet.
    QString Target(const QString& headerTable, const QString& where = QString())
    {
        // Takes one of the six highest numbers at random, so that several workstations often pick
        // the same document and their edits, reviews and deletes collide. The condition is
        // appended directly after the table name and has to bring its own leading space and WHERE.
        // An empty result means there is no document yet, which Step answers with a save.
        QStringList codes;
        QSqlQuery q =
            con_.Exec(u"SELECT BillCode FROM %1%2 ORDER BY BillCode DESC LIMIT 6"_s.arg(headerTable, where));
        while (q.next())
            codes << q.value(0).toString();
        return codes.isEmpty() ? QString() : codes.at(Pick(int(codes.size())));
    }

    // Draws one to three lines, possibly of the same goods twice, and writes their sums into the
    // header. CheckInvariants later compares the stored quantity with the sum of the lines, so
    // header and lines have to come from the same call. Discount needs the amount set here and
    // therefore runs after it.
    QList<TTradingLine> Lines(TTradingHeader& h)
    {
        QList<TTradingLine> lines;
        const int n = 1 + Pick(kMaxLines);
        Money qtySum, moneySum;
        for (int sh = 1; sh <= n; ++sh) {
            const TGoods& g = goods_.at(Pick(int(goods_.size())));
            TTradingLine l;
            l.sh = sh;
            l.spCode = g.code;
            l.spName = u"商品"_s + g.code;
            l.spDw = u"个"_s;
            // Quantities are 1 to 40 quarters. With prices in whole cents the product fits the
            // four decimals Money holds: 0.25 × 3.33 is 0.8325. A price such as 3.333 would give
            // 0.83325, one digit too many, and the checks of stored amounts could no longer expect
            // an exact value.
            l.qty = Raw(int64_t(1 + Pick(40)) * 2500); // 0.25 .. 10
            l.price = g.price;
            l.jk = Money::FromInt(1);
            l.jkPrice = g.price;
            l.money = l.qty.Mul(g.price); // exact: quarters times cents
            qtySum += l.qty;
            moneySum += l.money;
            lines << l;
        }
        h.billQty = qtySum;
        h.billMoney = moneySum;
        return lines;
    }

    // Stock-in and stock-out lines at their goods' price; stocktaking lines
    // of distinct goods (one line per goods), each with its goods' stock as
    // read now as the book and a count a few quarters beside it.
    QList<TStockLine> StockLines(const TTradingKind& k, TStockHeader& h)
    {
        const bool taking = k.id == tkStocktaking;
        QList<int> order;
        // A shuffled list of goods indexes, from which stocktaking takes its first n entries to
        // get distinct goods. It uses rng_ like the other draws, so the seed covers it too; for
        // the other kinds it is drawn and not used.
        for (int i = 0; i < goods_.size(); ++i)
            order << i;
        std::shuffle(order.begin(), order.end(), rng_);
        QList<TStockLine> lines;
        // The number of lines is capped by the number of goods as well, since a stocktaking needs
        // a different goods for each line and order.at(sh - 1) must stay within the list.
        const int n = 1 + Pick(std::min(kMaxLines, int(goods_.size())));
        Money qtySum, moneySum;
        for (int sh = 1; sh <= n; ++sh) {
            const TGoods& g = goods_.at(taking ? order.at(sh - 1) : Pick(int(goods_.size())));
            TStockLine l;
            l.sh = sh;
            l.spCode = g.code;
            l.spName = u"商品"_s + g.code;
            l.spDw = u"个"_s;
            if (taking) {
                // Read without a lock at the moment of drawing, so the book may be out of date by
                // the time the document is saved or reviewed. The check on stocktaking lines
                // therefore compares the stored count, book and difference with each other and not
                // with the current stock.
                l.sysQty = Money::fromVariant(
                    con_.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = :c"_s, {{u"c"_s, g.code}}));
                // Pick(17) - 8 gives -8 .. 8 quarters around the book. A book of 100.00 and a pick
                // of 3 give 100.00 - 1.25 = 98.75 and a difference of -1.25. A negative book
                // counts from 0 instead: at -2.00 with a pick of 12 the count is 1.00 and the
                // difference 3.00.
                const int64_t counted = std::max<int64_t>(0, l.sysQty.raw()) + int64_t(Pick(17) - 8) * 2500;
                // Nobody can count less than nothing, so a draw that would fall below zero is
                // stored as 0.
                l.pdQty = Raw(std::max<int64_t>(0, counted));
                l.qty = l.pdQty - l.sysQty;
            } else {
                l.qty = Raw(int64_t(1 + Pick(40)) * 2500); // 0.25 .. 10
                l.price = g.price;
                l.money = l.qty.Mul(g.price);
                qtySum += l.qty;
                moneySum += l.money;
            }
            lines << l;
        }
        // Stocktaking sums nothing above, and its header has no columns for totals;
        // CheckInvariants leaves the comparison out by the same flag.
        if (k.hasTotals) {
            h.billQty = qtySum;
            h.billMoney = moneySum;
        }
        return lines;
    }

    TStockHeader StockHeader(const TTradingKind& k)
    {
        TStockHeader h;
        h.date = QDate::currentDate();
        h.handler = u"经手人"_s;
        h.note = u"摘要"_s;
        h.remark = u"说明"_s;
        // Only some kinds carry a type of movement; its text follows the direction in which the
        // kind moves stock.
        if (k.hasInOutType)
            h.inOutType = k.stockSign > 0 ? u"其它入库"_s : u"其它出库"_s;
        h.operMan = u"reliability"_s;
        return h;
    }

    // Whether a goods of the stored document is short of stock now.
    bool MeetsShortfall(const TTradingKind& k, const QString& code)
    {
        // Looks at the stock as it is now, so the caller has to ask before the review, which may
        // lift the goods out of the shortfall.
        return con_.Scalar(u"SELECT COUNT(*) FROM ZlSpInfo WHERE SpCount < 0 AND SpCode IN "
                           "(SELECT SpCode FROM %1 WHERE BillCode = :c)"_s.arg(k.lineTable),
                           {{u"c"_s, code}})
                   .toLongLong() > 0;
    }

    TTradingHeader Header()
    {
        TTradingHeader h;
        h.date = QDate::currentDate();
        h.handler = u"经手人"_s;
        const TPartner& p = partners_.at(Pick(int(partners_.size())));
        h.unitCode = p.code;
        h.theUnit = u"往来单位"_s + p.code;
        h.moneyType = u"现金"_s;
        h.operMan = u"reliability"_s;
        return h;
    }

    // A fifth of the trading documents take a tenth off in whole cents: what
    // their receipts and payments settle is the amount less it.
    void Discount(TTradingHeader& h)
    {
        // Dividing the raw amount by 1000 and multiplying by 100 takes a tenth and cuts it to
        // whole cents: 8.3250 is raw 83250, gives 83 and then 8300, a discount of 0.83. The
        // integer division has to come first, as it is what drops the parts of a cent. The other
        // documents get an explicit zero.
        h.notGetMoney = Pick(5) == 0 ? Raw(h.billMoney.raw() / 1000 * 100) : Money();
    }

    // --- the money documents ---------------------------------------------

    struct TOpenDoc {
        // Points into the settledKinds of the money kind it was read for and is valid as long as
        // that kind is.
        const TSettledKind* kind = nullptr;
        QString code;
        Money billMoney, settled, outstanding; // as stored (a return's positive)
    };

    // The partner's most recent reviewed documents that `k` settles, with
    // what is open on each as read now (without a lock: it may change
    // before the review, which checks again).
    QList<TOpenDoc> OpenDocs(const TMoneyKind& k, const QString& partner)
    {
        // Asks each settled kind in turn, at most six documents from each, and does not filter by
        // what is open: a document paid in full comes back with outstanding 0, and the caller
        // drops it. The due and the type filter are put into the text as SQL, the partner is
        // bound.
        QList<TOpenDoc> docs;
        for (const TSettledKind& sk : k.settledKinds) {
            QSqlQuery q = con_.Exec(
                u"SELECT BillCode, COALESCE(BillMoney, 0), COALESCE(GetedMoney, 0), %2 - COALESCE(GetedMoney, 0) "
                "FROM %1 WHERE IsSH = 1 AND UnitCode = :u%3 ORDER BY BillCode DESC LIMIT 6"_s.arg(sk.table, DueOf(sk),
                                                                                           BillTypeFilter(sk)),
                {{u"u"_s, partner}});
            while (q.next())
                docs.append({&sk, q.value(0).toString(), Raw(q.value(1).toLongLong()), Raw(q.value(2).toLongLong()),
                             Raw(q.value(3).toLongLong())});
        }
        return docs;
    }

    // A receipt's or payment's columns: a partner, one to three of its open
    // documents (now and then one of another partner's), mostly within
    // what is open, now and then beyond it; false when nothing is open.
    bool SettlementColumns(const TMoneyKind& k, TBillColumns& b)
    {
        // The index is kept beside the partner because the foreign document below is taken from
        // the next one in the list, wrapping round at the end.
        const int pi = Pick(int(partners_.size()));
        const TPartner& partner = partners_.at(pi);
        QList<TOpenDoc> candidates;
        for (const TOpenDoc& d : OpenDocs(k, partner.code))
            if (d.outstanding.raw() > 0)
                candidates << d;
        // In about five runs of a hundred a document of another partner joins the candidates. It
        // may still fall out in the shuffle; if it stays, the review is expected to refuse the
        // receipt or payment, which is counted as "not open" and not as an error.
        if (Pick(100) < 5) {
            QList<TOpenDoc> foreign;
            for (const TOpenDoc& d : OpenDocs(k, partners_.at((pi + 1) % partners_.size()).code))
                if (d.outstanding.raw() > 0)
                    foreign << d;
            if (!foreign.isEmpty())
                candidates << foreign.at(Pick(int(foreign.size())));
        }
        // Nothing has been written to b at this point, so the caller can drop it and record
        // "nothing open".
        if (candidates.isEmpty())
            return false;
        std::shuffle(candidates.begin(), candidates.end(), rng_);
        const int n = 1 + Pick(std::min<int>(kMaxLines, int(candidates.size())));
        b.lineColumns = {u"BusBillCode"_s, u"BillType"_s, u"ThisGet"_s, u"GetNote"_s, u"BillMoney"_s, u"GetedMoney"_s};
        Money total;
        for (int i = 0; i < n; ++i) {
            const TOpenDoc& d = candidates.at(i);
            const int64_t open = d.outstanding.raw();
            // About eight lines in a hundred settle 0.01 to 1.00 more than is open, to provoke the
            // refusal. The others take any raw amount from 0 up to all that is open, both ends
            // included, so lines of zero and amounts with parts of a cent occur.
            const Money amount = Pick(100) < 8 ? Raw(open + 100 * int64_t(1 + Pick(100)))
                                               : Raw(std::uniform_int_distribution<int64_t>(0, open)(rng_));
            const int sign = d.kind->sign;
            // Documents of a kind with a negative sign are settled by negative amounts, and the
            // header's total is the signed sum: 50.00 on a delivery and 20.00 on a return make a
            // total of 30.00. The bill and settled amounts copied into the line get the same sign,
            // because OpenDocs reads them as positive.
            const Money thisGet = sign > 0 ? amount : -amount;
            total += thisGet;
            b.lines.append({i + 1,
                            {d.code, d.kind->kindText, thisGet.toVariant(), u"结算"_s,
                             (sign > 0 ? d.billMoney : -d.billMoney).toVariant(),
                             (sign > 0 ? d.settled : -d.settled).toVariant()}});
        }
        const TAccountRow& acc = accounts_.at(Pick(int(accounts_.size())));
        // The order of columns is free, but the values must agree: the total is the sum of the
        // lines above, which CheckHeaders tests later. About three in ten are marked as paid from
        // the partner's advance; CheckMoney then expects the advance balance to move and the
        // account to stay.
        b.header = {{u"dDate"_s, QDate::currentDate()},
                    {k.handlerColumn, u"经手人"_s},
                    {u"UnitCode"_s, partner.code},
                    {u"TheUnit"_s, u"往来单位"_s + partner.code},
                    {u"BankID"_s, acc.id},
                    {u"BankName"_s, acc.name},
                    {u"BankCode"_s, acc.code},
                    {k.noteColumn, u"摘要"_s},
                    {k.advanceColumn, Pick(100) < 30 ? 1 : 0},
                    {k.totalColumn, total.toVariant()}};
        return true;
    }

    // An income's or expense's columns: one to three fee lines, now and then
    // a negative one, the total their exact sum.
    TBillColumns FeeColumns(const TMoneyKind& k)
    {
        static const QStringList fees{u"房租"_s, u"水电费"_s, u"利息"_s, u"运费"_s};
        TBillColumns b;
        b.lineColumns = {u"FeeName"_s, u"FeeMoney"_s, u"FeeNote"_s};
        const int n = 1 + Pick(kMaxLines);
        Money total;
        for (int sh = 1; sh <= n; ++sh) {
            // One line in ten is negative, down to -50.0001; the others run from 0.0001 to
            // 500.0001. The 1 + keeps zero out, and using every raw step makes the total depend on
            // all four decimals.
            const Money m = Pick(10) == 0 ? -Raw(1 + std::uniform_int_distribution<int64_t>(0, 500000)(rng_))
                                          : Raw(1 + std::uniform_int_distribution<int64_t>(0, 5000000)(rng_));
            total += m;
            b.lines.append({sh, {fees.at(Pick(int(fees.size()))), m.toVariant(), u"说明"_s}});
        }
        const TAccountRow& acc = accounts_.at(Pick(int(accounts_.size())));
        b.header = {{u"dDate"_s, QDate::currentDate()},
                    {k.handlerColumn, u"经手人"_s},
                    {k.totalColumn, total.toVariant()},
                    {k.noteColumn, u"摘要"_s},
                    {k.remarkColumn, u"说明"_s},
                    {u"BankID"_s, acc.id},
                    {u"BankName"_s, acc.name},
                    {u"BankCode"_s, acc.code}};
        return b;
    }

    // A money document's delete: its header while it is stored unreviewed,
    // then its lines, in one transaction.
    QString DeleteMoneyBill(const TMoneyKind& k, const QString& code)
    {
        // The test for a draft is part of the DELETE itself, so no review can slip in between a
        // look and the delete. A NULL state counts as a draft.
        TTransaction tx(con_);
        const TParams c{{u"c"_s, code}};
        const int n =
            con_.Execute(u"DELETE FROM %1 WHERE BillCode = :c AND (IsSH = 0 OR IsSH IS NULL)"_s.arg(k.headerTable), c);
        // Anything but one deleted row leaves without Commit, so nothing is kept. With no row
        // deleted, the count tells a reviewed document from one that is gone, for instance because
        // another workstation deleted it first. More than one row would mean a number stored twice
        // and is an error.
        if (n != 1) {
            const bool exists =
                con_.Scalar(u"SELECT COUNT(*) FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable), c).toLongLong() > 0;
            return n == 0 ? (exists ? u"reviewed"_s : u"not found"_s) : u"error"_s;
        }
        con_.Execute(u"DELETE FROM %1 WHERE BillCode = :c"_s.arg(k.lineTable), c);
        tx.Commit();
        return u"ok"_s;
    }

    // Whether the stored receipt or payment `code` fits the account set as
    // it is now: every document its lines name a reviewed one of its
    // partner with room for what they settle, its lines of the right sign,
    // and (`advance`) the partner's advance holding its total.
    bool WouldFit(const TMoneyKind& k, const QString& code, bool advance)
    {
        // Used to judge a refusal after the fact: if this says the document fits, the refusal was
        // wrong. That holds only while nothing else changes the data, which is why MoneyAttempt
        // asks it solely when the workload runs alone.
        QSqlQuery h = con_.Exec(u"SELECT UnitCode, %1 FROM %2 WHERE BillCode = :c"_s.arg(k.totalColumn, k.headerTable),
                                {{u"c"_s, code}});
        if (!h.next())
            return false;
        const QString partner = h.value(0).toString();
        const int64_t total = h.value(1).toLongLong();
        h.finish();
        // For a refusal over the advance only the balance is compared with the total: 200.00 holds
        // a total of 150.00, while 149.99 does not. The lines are not looked at in this case.
        if (advance)
            return con_.Scalar(u"SELECT COALESCE(%1, 0) FROM ZlCustom WHERE CusCode = :c"_s.arg(k.advanceBalanceColumn),
                               {{u"c"_s, partner}})
                       .toLongLong() >= total;
        // Sums the lines per kind and document before comparing, since two lines on one document
        // have to fit together: with 100.00 open, two lines of 60.00 fit singly but not jointly.
        // The number is put in upper case so that spellings differing in case meet under one key.
        QMap<QPair<const TSettledKind*, QString>, int64_t> settles;
        QSqlQuery l = con_.Exec(u"SELECT BusBillCode, BillType, COALESCE(ThisGet, 0) FROM %1 WHERE BillCode = :c"_s.arg(
                                    k.lineTable),
                                {{u"c"_s, code}});
        while (l.next()) {
            const TSettledKind* sk = SettledKindByText(k, l.value(1).toString());
            // Multiplying by the sign makes a correct line of either direction positive. A line of
            // an unknown kind gets -1 and so takes the same exit as one with the wrong sign; a
            // line of zero passes.
            const int64_t delta = sk ? int64_t(sk->sign) * l.value(2).toLongLong() : -1;
            if (delta < 0)
                return false;
            settles[{sk, l.value(0).toString().toUpper()}] += delta;
        }
        l.finish();
        for (auto it = settles.cbegin(); it != settles.cend(); ++it) {
            const TSettledKind* sk = it.key().first;
            const QVariant room = con_.Scalar(
                u"SELECT %2 - COALESCE(GetedMoney, 0) FROM %1 WHERE BillCode = :c AND IsSH = 1 AND UnitCode = :u%3"_s
                    .arg(sk->table, DueOf(*sk), BillTypeFilter(*sk)),
                {{u"c"_s, it.key().second}, {u"u"_s, partner}});
            // No row, and so a null value, means the document is missing, unreviewed or belongs to
            // another partner. Settling exactly what is open still fits.
            if (room.isNull() || room.toLongLong() < it.value())
                return false;
        }
        return true;
    }

    // A money posting's outcome as the journal names it: as a goods
    // posting's, but a settled refusal is an error, and a review's refusal
    // of more than is open, or of an advance short, is named.
    static QString MoneyPostingResult(const TMoneyKind& k, const TPostingOutcome& r)
    {
        // Decided before PostingResult, which would name it "settled", a normal refusal for goods
        // documents.
        if (r.result == prSettled)
            return u"error"_s;
        const QString result = PostingResult(r, "already reviewed");
        // Only a failure that PostingResult could not name goes on to the texts below; conflicts
        // and missing rights have been recognised by then and keep their names, so that a conflict
        // is still retried.
        if (r.result != prFailed || result != u"error"_s)
            return result;
        // More than is open, or a document no longer open to this
        // partner: the review refuses, as it must.
        if (r.detail.startsWith(MoneyTexts::NotOpen))
            return u"not open"_s;
        // The advance short (also when an un-review gives back a
        // negative total the balance no longer holds).
        if (!k.advanceShortText.isEmpty() && r.detail == k.advanceShortText)
            return u"advance short"_s;
        return u"error"_s;
    }

    // Performs one operation on a money document. Settling kinds take their lines from open
    // documents and fee kinds draw theirs freely, yet both go through the same two save calls,
    // because TBillColumns already names the columns of the kind.
    TAttempt MoneyAttempt(TOp op, const TMoneyKind& k, const QString& code)
    {
        return Guarded(code, [&](TAttempt& a) {
            switch (op) {
            case opSave:
            case opEdit: {
                TBillColumns b;
                if (k.settles) {
                    if (!SettlementColumns(k, b)) {
                        // Not an error: the partner simply has nothing to settle yet. It leaves
                        // the switch before any save, and Step counts it among the refusals.
                        a.result = u"nothing open"_s;
                        break;
                    }
                } else {
                    b = FeeColumns(k);
                }
                if (op == opSave) {
                    a.code = SaveNewBill(con_, TablesOf(k), b, u"reliability"_s).billCode;
                    a.result = u"ok"_s;
                } else {
                    const TTradingSaveOutcome r = SaveEditedBill(con_, TablesOf(k), code, b, u"reliability"_s);
                    a.result = r.result == tsSaved ? u"ok"_s : r.result == tsReviewed ? u"reviewed"_s : u"not found"_s;
                }
                break;
            }
            case opReview:
            case opUnReview: {
                const bool review = op == opReview;
                const TPostingOutcome r =
                    k.settles ? (review ? ReviewSettlement(con_, k, code, u"w"_s) : UnReviewSettlement(con_, k, code, u"w"_s))
                              : (review ? ReviewFeeBill(con_, k, code, u"w"_s) : UnReviewFeeBill(con_, k, code, u"w"_s));
                a.result = MoneyPostingResult(k, r);
                a.detail = r.message;
                // Alone on the data, a refusal can be checked against what is stored, as nobody
                // else can have changed it since. With other workstations a document may have been
                // settled or given back in between, so there the refusal is taken as it is.
                if (review && o_.alone && (a.result == u"not open"_s || a.result == u"advance short"_s) &&
                    WouldFit(k, code, a.result == u"advance short"_s)) {
                    a.detail = u"refused although it fits: "_s + a.detail;
                    a.result = u"error"_s;
                }
                break;
            }
            case opDelete:
                a.result = DeleteMoneyBill(k, code);
                break;
            }
        });
    }

    // --- advances and opening balances -----------------------------------

    // An advance's amount: mostly a few cents to a few thousand, now and
    // then negative (its review takes from the balance).
    Money AdvanceAmount()
    {
        // Whole cents: 0.01 to 3000.01, and one time in eight a negative amount of 0.01 to 300.01.
        // Negative advances let a review run into a balance that is too small.
        return Pick(8) == 0 ? -Raw(100 * (1 + std::uniform_int_distribution<int64_t>(0, 30000)(rng_)))
                            : Raw(100 * (1 + std::uniform_int_distribution<int64_t>(0, 300000)(rng_)));
    }

    // The parameters shared by the insert and the update of an advance; the number, c, is added by
    // the caller. In the insert t is stored as the type, while the update uses it only in its
    // condition, so an edit changes partner, account and amount but not the type.
    TParams AdvanceColumns(int billType)
    {
        const TPartner& p = partners_.at(Pick(int(partners_.size())));
        const TAccountRow& acc = accounts_.at(Pick(int(accounts_.size())));
        return {{u"t"_s, billType},       {u"d"_s, QDate::currentDate()}, {u"m"_s, u"经手人"_s},
                {u"u"_s, p.code},         {u"n"_s, u"往来单位"_s + p.code}, {u"a"_s, AdvanceAmount().toVariant()},
                {u"bi"_s, acc.id},        {u"bc"_s, acc.code},          {u"bn"_s, acc.name},
                {u"note"_s, u"摘要"_s}};
    }

    // Whether a refused advance review (`used`: un-review) is refused
    // rightly: the partner's balance moved by the stored amount would fall
    // below zero.
    bool AdvanceRefusalFits(int billType, const QString& code, bool unReview)
    {
        // True means that the balance would have stayed at zero or above, so the refusal was not
        // called for and the caller makes it an error. With a balance of 100.00, un-reviewing an
        // advance of 120.00 leads to -20.00 and gives false, as does an advance or partner that
        // cannot be found.
        QSqlQuery q = con_.Exec(u"SELECT COALESCE(c.%1, 0), COALESCE(y.yyMoney, 0) FROM YSYFMoney y JOIN ZlCustom c "
                                "ON c.CusCode = y.CusCode WHERE y.BillCode = :c"_s.arg(AdvanceBalance(billType)),
                                {{u"c"_s, code}});
        if (!q.next())
            return false;
        const int64_t balance = q.value(0).toLongLong(), amount = q.value(1).toLongLong();
        return balance + (unReview ? -amount : amount) >= 0;
    }

    TAttempt AdvanceAttempt(TOp op, int billType, const QString& code)
    {
        return Guarded(code, [&](TAttempt& a) {
            switch (op) {
            case opSave: {
                const TParams c = AdvanceColumns(billType);
                a.code = dm->StoreUnderNewNumber(
                    con_, u"YSYFMoney"_s, u"BillCode"_s, billType == 1 ? u"RS."_s : u"RF."_s,
                    [&](const QString& number) {
                        // The number is added to a copy, so the drawn columns stay as they are and
                        // can be stored under whichever number the function is called with.
                        TParams p = c;
                        p.insert(u"c"_s, number);
                        con_.Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, "
                                     "yyMoney, BankID, BankCode, BankName, yyNote, ISSH, OperMan) VALUES (:c, :t, :d, "
                                     ":m, :u, :n, :a, :bi, :bc, :bn, :note, 0, 'reliability')"_s,
                                     p);
                    });
                a.result = u"ok"_s;
                break;
            }
            case opEdit:
            case opDelete: {
                // One statement each, on a draft only.
                TParams p = op == opEdit ? AdvanceColumns(billType) : TParams{};
                p.insert(u"c"_s, code);
                // The condition on ISSH keeps a reviewed advance out of reach without a separate
                // look first. When no row is changed, the count that follows only serves to name
                // the reason.
                const int n =
                    op == opEdit
                        ? con_.Execute(u"UPDATE YSYFMoney SET dDate = :d, yyMan = :m, CusCode = :u, CusName = :n, "
                                       "yyMoney = :a, BankID = :bi, BankCode = :bc, BankName = :bn, yyNote = :note "
                                       "WHERE BillCode = :c AND BillType = :t AND COALESCE(ISSH, 0) = 0"_s,
                                       p)
                        : con_.Execute(u"DELETE FROM YSYFMoney WHERE BillCode = :c AND COALESCE(ISSH, 0) = 0"_s, p);
                if (n == 1)
                    a.result = u"ok"_s;
                else if (n == 0)
                    a.result = con_.Scalar(u"SELECT COUNT(*) FROM YSYFMoney WHERE BillCode = :c"_s, {{u"c"_s, code}})
                                           .toLongLong() > 0
                                   ? u"reviewed"_s
                                   : u"not found"_s;
                else
                    a.detail = u"%1 rows changed"_s.arg(n);
                break;
            }
            case opReview:
            case opUnReview: {
                const bool review = op == opReview;
                const TPostingOutcome r = review ? ReviewAdvance(con_, billType, code, u"w"_s)
                                                 : UnReviewAdvance(con_, billType, code, u"w"_s);
                a.detail = r.message;
                // Both texts are searched together for the reason of a refusal, while conflicts
                // and missing rights are looked for in the detail alone.
                const QString text = r.message + u' ' + r.detail;
                switch (r.result) {
                case prOk:
                    a.result = u"ok"_s;
                    break;
                case prNotFound:
                    a.result = u"not found"_s;
                    break;
                case prAlreadyReviewed:
                    a.result = u"already reviewed"_s;
                    break;
                case prNotReviewed:
                    a.result = u"not reviewed"_s;
                    break;
                default:
                    // The order matters: a conflict has to be recognised first to be retried, then
                    // a missing right. Each of the two texts about the balance is accepted for its
                    // own direction only, so a review that fails with the un-review's text still
                    // counts as an error.
                    a.result = IsConflict(r.detail) ? u"conflict"_s
                               : IsDenied(r.detail)                    ? u"denied"_s
                               : text.contains(u"余额不足"_s) && review ? u"advance short"_s
                               : text.contains(u"已被"_s) && !review    ? u"advance used"_s
                                                                      : u"error"_s;
                }
                if (o_.alone && (a.result == u"advance short"_s || a.result == u"advance used"_s) &&
                    AdvanceRefusalFits(billType, code, !review)) {
                    a.detail = u"refused although it fits: "_s + a.detail;
                    a.result = u"error"_s;
                }
                break;
            }
            }
        });
    }

    // The refusal of a second opening balance for a partner, thrown out of
    // the save's transaction (which rolls back).
    struct TOneEach {};

    // Opening balances are stored reviewed, one of each kind per partner:
    // the add tests that with the partner's row locked; edit and delete
    // only while no receipt or payment line names the balance, each one
    // statement.
    TAttempt OpeningAttempt(TOp op, int billType, const QString& code)
    {
        // The lines that could name this balance: those of receipts for type 1 and of payments for
        // type 2. The edit and the delete below look for the number there.
        const QString lines = billType == 1 ? MoneyKind(mkReceipt).lineTable : MoneyKind(mkPayment).lineTable;
        const Money amount = Raw(100 * (1 + std::uniform_int_distribution<int64_t>(0, 500000)(rng_)));
        return Guarded(code, [&](TAttempt& a) {
            if (op == opSave) {
                const TPartner& p = partners_.at(Pick(int(partners_.size())));
                const TParams u{{u"u"_s, p.code}, {u"t"_s, billType}};
                // TOneEach is not derived from std::exception, so neither Guarded nor Run would
                // catch it. It has to be caught here, outside StoreUnderNewNumber, so that it
                // passes through that call before it becomes a plain refusal.
                try {
                    a.code = dm->StoreUnderNewNumber(
                        con_, u"ZlInitMoney"_s, u"BillCode"_s, billType == 1 ? u"YS."_s : u"YF."_s,
                        [&](const QString& number) {
                            // Two workstations could otherwise both count 0 for the same partner
                            // and both insert. The lock on the partner's row makes the second one
                            // wait and then find the first one's balance; the dialect supplies the
                            // locking words its database understands.
                            con_.Exec(u"SELECT CusCode FROM ZlCustom WHERE CusCode = :u"_s +
                                          con_.Dialect().ForUpdate(),
                                      {{u"u"_s, p.code}});
                            if (con_.Scalar(u"SELECT COUNT(*) FROM ZlInitMoney WHERE BillType = :t AND UnitCode = :u"_s, u)
                                    .toLongLong() > 0)
                                throw TOneEach{};
                            con_.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, InMan, UnitCode, TheUnit, "
                                         "InNote, BillMoney, GetedMoney, IsSH, SHMan, OperMan) VALUES (:c, :t, :d, "
                                         "'经手人', :u, :n, '期初', :m, 0, 1, 'reliability', 'reliability')"_s,
                                         {{u"c"_s, number}, {u"t"_s, billType}, {u"d"_s, QDate::currentDate()},
                                          {u"u"_s, p.code}, {u"n"_s, u"往来单位"_s + p.code},
                                          {u"m"_s, amount.toVariant()}});
                        });
                    a.result = u"ok"_s;
                } catch (const TOneEach&) {
                    a.result = u"one per partner"_s;
                }
            } else {
                // Part of the UPDATE and the DELETE alike, so that looking for a line and changing
                // the balance are one statement. An edit changes nothing but the amount, and a
                // refusal is named "settled by a line" even if that receipt or payment is still a
                // draft.
                const QString unnamed = u" AND NOT EXISTS (SELECT 1 FROM %1 WHERE BusBillCode = :c)"_s.arg(lines);
                const int n =
                    op == opEdit
                        ? con_.Execute(u"UPDATE ZlInitMoney SET BillMoney = :m WHERE BillCode = :c"_s + unnamed,
                                       {{u"c"_s, code}, {u"m"_s, amount.toVariant()}})
                        : con_.Execute(u"DELETE FROM ZlInitMoney WHERE BillCode = :c"_s + unnamed, {{u"c"_s, code}});
                if (n == 1)
                    a.result = u"ok"_s;
                else if (n == 0)
                    a.result = con_.Scalar(u"SELECT COUNT(*) FROM ZlInitMoney WHERE BillCode = :c"_s, {{u"c"_s, code}})
                                           .toLongLong() > 0
                                   ? u"settled by a line"_s
                                   : u"not found"_s;
                else
                    a.detail = u"%1 rows changed"_s.arg(n);
            }
        });
    }

    // Gives an outcome the name used in journals and figures. The name for prAlreadyReviewed comes
    // from the caller, because a delete meets it as "reviewed" and a review as "already reviewed".
    // Step retries only on "conflict", so a failure has to be told apart by its detail here.
    static QString PostingResult(const TPostingOutcome& r, const char* refusalOf)
    {
        switch (r.result) {
        case prOk:
            return u"ok"_s;
        case prNotFound:
            return u"not found"_s;
        case prAlreadyReviewed:
            return QString::fromLatin1(refusalOf);
        case prNotReviewed:
            return u"not reviewed"_s;
        case prSettled:
            return u"settled"_s;
        case prFailed:
            return IsConflict(r.detail) ? u"conflict"_s : IsDenied(r.detail) ? u"denied"_s : u"error"_s;
        }
        // Reached only by a value outside the cases above, which then counts as an error.
        return u"error"_s;
    }

    // Performs one operation on a goods document. Trading kinds have a partner and perhaps a
    // discount, the others are stock documents with a header of their own; reviews and deletes are
    // the same for both.
    TAttempt Attempt(TOp op, const TTradingKind& k, const QString& code)
    {
        return Guarded(code, [&](TAttempt& a) {
            switch (op) {
            case opSave: {
                if (k.trading) {
                    // The order is fixed: Lines writes the totals into the header and Discount
                    // takes its tenth from that amount. Called earlier, it would find no amount to
                    // take it from.
                    TTradingHeader h = Header();
                    const QList<TTradingLine> lines = Lines(h);
                    Discount(h);
                    a.code = SaveNewTradingBill(con_, k, h, lines).billCode;
                } else {
                    TStockHeader h = StockHeader(k);
                    const QList<TStockLine> lines = StockLines(k, h);
                    a.code = SaveNewStockBill(con_, k, h, lines).billCode;
                }
                a.result = u"ok"_s;
                break;
            }
            case opEdit: {
                // The save stores exactly these lines, dropping the
                // document's others.
                TTradingSaveOutcome r;
                if (k.trading) {
                    TTradingHeader h = Header();
                    h.billCode = code;
                    const QList<TTradingLine> lines = Lines(h);
                    Discount(h);
                    r = SaveEditedTradingBill(con_, k, h, lines, {});
                } else {
                    TStockHeader h = StockHeader(k);
                    h.billCode = code;
                    const QList<TStockLine> lines = StockLines(k, h);
                    r = SaveEditedStockBill(con_, k, h, lines);
                }
                a.result = r.result == tsSaved ? u"ok"_s : r.result == tsReviewed ? u"reviewed"_s : u"not found"_s;
                break;
            }
            case opReview: {
                // Asked before the review, because afterwards the stock may already be above zero.
                // It is noted only if the review goes through, so a refused one does not count as
                // posted onto a shortfall.
                const bool short_ = k.id == tkStockIn && MeetsShortfall(k, code);
                const TPostingOutcome r = ReviewBill(con_, k, code, u"w"_s);
                a.result = PostingResult(r, "already reviewed");
                a.detail = r.message;
                a.ontoShortfall = short_ && r.result == prOk;
                break;
            }
            case opUnReview: {
                const TPostingOutcome r = UnReviewBill(con_, k, code, u"w"_s);
                a.result = PostingResult(r, "already reviewed");
                a.detail = r.message;
                break;
            }
            case opDelete: {
                const TPostingOutcome r = DeleteBill(con_, k, code);
                a.result = PostingResult(r, "reviewed");
                a.detail = r.message;
                break;
            }
            }
        });
    }

    // Four in ten operations are on a money kind or an advance, one in
    // twenty on an opening balance, the others on a goods kind.
    void Step()
    {
        // The ranges are cut from one draw: 0 .. 39 money, 40 .. 44 opening balances, 45 .. 99
        // goods. Within money a second draw of 0 .. 5 gives the four money kinds and then the
        // advances, so a pick of 5 is advance type 2. Exactly one of the four groups is chosen,
        // and goodsKind and moneyKind are null when not in use.
        const int area = Pick(100);
        const bool money = area < 40, opening = !money && area < 45;
        const int moneyPick = money ? Pick(6) : 0;
        const int advanceType = money && moneyPick >= 4 ? moneyPick - 3 : 0; // 1 receipt, 2 payment
        const int openingType = opening ? 1 + Pick(2) : 0;
        const TTradingKind* goodsKind =
            money || opening ? nullptr : DocumentKinds().at(Pick(int(DocumentKinds().size())));
        const TMoneyKind* moneyKind = money && !advanceType ? &MoneyKind(kMoneyKinds[moneyPick]) : nullptr;
        const QString kindName = advanceType ? (advanceType == 1 ? u"RS"_s : u"RF"_s)
                                 : opening   ? (openingType == 1 ? u"YS"_s : u"YF"_s)
                                 : money     ? moneyKind->headerTable
                                             : goodsKind->billKind;
        const int r = Pick(100);
        // Saves and edits make up 35 in 100, reviews 30, un-reviews 20 and deletes 15. Reviews
        // outnumber the operations that undo them, so reviewed documents build up for the receipts
        // and payments to settle. An opening balance is never given a review or un-review, which
        // OpeningAttempt has no branch for.
        TOp op = opening ? (r < 30 ? opSave : r < 70 ? opEdit : opDelete)
                         : r < 25 ? opSave : r < 35 ? opEdit : r < 65 ? opReview : r < 85 ? opUnReview : opDelete;
        QString code;
        if (op != opSave) {
            code = advanceType ? Target(u"YSYFMoney"_s, u" WHERE BillType = %1"_s.arg(advanceType))
                   : opening   ? Target(u"ZlInitMoney"_s, u" WHERE BillType = %1"_s.arg(openingType))
                   : money     ? Target(moneyKind->headerTable)
                               : Target(goodsKind->headerTable);
            // Without a document there is nothing to edit, review or delete, so the operation
            // becomes a save. The number then stays empty, which is why a pending save can only be
            // counted later and not tied to a document.
            if (code.isEmpty())
                op = opSave;
        }
        const QString name = QString::fromLatin1(kOpNames[op]);
        // Written before the database is touched: if the process is killed from here on, the
        // journal shows which operation may or may not have taken effect. CheckInvariants allows
        // for exactly that uncertainty.
        journal_.Put({u"?"_s, name, kindName, code});
        TAttempt a;
        // Each attempt starts afresh, and the saves draw new lines. With attempts at 3 a lasting
        // conflict is tried three times, counts as two retries and is then given up; there is
        // always at least one attempt.
        for (int attempt = 1;; ++attempt) {
            a = advanceType ? AdvanceAttempt(op, advanceType, code)
                : opening   ? OpeningAttempt(op, openingType, code)
                : money     ? MoneyAttempt(op, *moneyKind, code)
                            : Attempt(op, *goodsKind, code);
            if (a.result != u"conflict"_s)
                break;
            if (attempt >= o_.attempts) {
                ++figures_.conflictsGivenUp;
                break;
            }
            ++figures_.conflictsRetried;
            // A random pause of 200 to 3199 microseconds, so that workstations which collided do
            // not return in step.
            QThread::usleep(200 + Pick(3000));
        }
        // The detail is written for errors and for the shortfall note only. Tabs and newlines
        // become spaces, as either would break the journal's line into wrong fields or lines.
        QString detail = a.result == u"error"_s ? a.detail : a.ontoShortfall ? kShortfallNote : QString();
        journal_.Put({u"="_s, name, kindName, a.code, a.result, detail.replace(u'\t', u' ').replace(u'\n', u' ')});
        // Outcomes are counted here for every operation, given-up conflicts included. The bar
        // separates the three parts again in Report, so none of them may contain one.
        ++figures_.byKind[kindName + u'|' + name + u'|' + a.result];
        if (a.ontoShortfall)
            ++figures_.ontoShortfall;
        // Every operation ends in just one of four counts: done, errors, refusals or, counted in
        // the loop above, conflictsGivenUp. TFigures::operations adds these four and depends on
        // there being no overlap.
        if (a.result == u"ok"_s)
            ++figures_.done[name];
        else if (a.result == u"error"_s)
            figures_.errors << u"%1 %2 %3: %4"_s.arg(name, kindName, a.code, a.detail);
        else if (a.result != u"conflict"_s)
            ++figures_.refusals[name + u": "_s + a.result];
    }

    TAdoConnection& con_;
    TWorkloadOptions o_;
    std::mt19937_64 rng_;
    TJournal journal_;
    QList<TGoods> goods_;
    QList<TPartner> partners_;
    struct TAccountRow {
        int id;
        QString code, name;
    };
    QList<TAccountRow> accounts_;
    TFigures figures_;
};

// --- the journals, read back --------------------------------------------------

struct TCodeHistory {
    // How often the journals report success for one number. Edits are left out, as they change
    // neither whether a document is stored nor whether it is reviewed.
    int saves = 0, deletes = 0, reviews = 0, unReviews = 0;
};

// What all journals together say: the history of each number across workstations, the operations
// that were cut off, and lines that make no sense.
struct TJournals {
    QMap<QString, TCodeHistory> codes;
    // The operation of a killed workstation that has no outcome: op and code.
    QList<QPair<QString, QString>> pending;
    QStringList problems;
};

TJournals ReadJournals(const QStringList& files)
{
    TJournals j;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.exists())
            continue; // killed before its first operation
        if (!f.open(QIODevice::ReadOnly)) {
            j.problems << u"journal %1 cannot be read"_s.arg(file);
            continue;
        }
        const QByteArray all = f.readAll();
        QList<QByteArray> lines = all.split('\n');
        // The split of a file that ends in a newline has an empty last piece, that of a file cut
        // off in mid-line has the torn text. Dropping it in both cases leaves whole lines, and an
        // outcome torn this way makes its operation pending.
        lines.removeLast(); // the text after the last newline: empty or a torn line
        QStringList open; // the "?" line waiting for its outcome
        for (const QByteArray& raw : lines) {
            const QStringList fields = QString::fromUtf8(raw).split(u'\t');
            if (fields.value(0) == u"?"_s) {
                // A workload waits for one outcome before it starts the next operation, so two "?"
                // lines in a row mean that a line is missing. Only the last line of a file may
                // lack its outcome.
                if (!open.isEmpty())
                    j.problems << u"journal %1: an operation without outcome before the end"_s.arg(file);
                open = fields;
                continue;
            }
            // An outcome needs its number and result in fields 3 and 4 and a "?" line before it;
            // the size is checked here so that the at() calls below stay in range.
            if (fields.value(0) != u"="_s || fields.size() < 5 || open.isEmpty()) {
                j.problems << u"journal %1: unreadable line %2"_s.arg(file, QString::fromUtf8(raw));
                continue;
            }
            open.clear();
            // Refusals, conflicts and errors have closed their "?" line but left nothing stored,
            // so they add nothing to the history.
            if (fields.at(4) != u"ok"_s)
                continue;
            TCodeHistory& h = j.codes[fields.at(3)];
            const QString& op = fields.at(1);
            if (op == u"save"_s)
                ++h.saves;
            else if (op == u"delete"_s)
                ++h.deletes;
            else if (op == u"review"_s)
                ++h.reviews;
            else if (op == u"unreview"_s)
                ++h.unReviews;
        }
        // Only the operation and the number are kept. For a save the number is empty.
        if (!open.isEmpty())
            j.pending.append({open.value(1), open.value(3)});
    }
    return j;
}

// The settled amounts, the accounts and the advance balances against the
// reviewed receipts, payments, income and expense (Harness.h).
QStringList CheckMoney(TAdoConnection& con)
{
    QStringList v;
    // Filled by the documents first and by the advances further down, then compared with the
    // accounts. The order has to stay, since the comparison takes entries out of the map.
    QMap<int, int64_t> bankMoved;              // iID -> the reviewed movements
    QMap<QString, int64_t> advanceUsed[2];     // receipts, payments: partner (upper case) -> totals
    for (TMoneyKindId id : kMoneyKinds) {
        const TMoneyKind& k = MoneyKind(id);
        // A receipt or payment taken from the advance moves the partner's balance and not the
        // account, so it is left out here and picked up by the second query. The fee kinds have no
        // such column and get no filter.
        const QString notAdvance = k.settles ? u" AND COALESCE(%1, 0) = 0"_s.arg(k.advanceColumn) : QString();
        QSqlQuery q = con.Exec(u"SELECT BankID, COALESCE(SUM(%1), 0) FROM %2 WHERE IsSH = 1%3 GROUP BY BankID"_s.arg(
            k.totalColumn, k.headerTable, notAdvance));
        while (q.next())
            bankMoved[q.value(0).toInt()] += int64_t(k.bankSign) * q.value(1).toLongLong();
        if (!k.settles)
            continue;
        q = con.Exec(u"SELECT UnitCode, COALESCE(SUM(%1), 0) FROM %2 WHERE IsSH = 1 AND COALESCE(%3, 0) <> 0 "
                     "GROUP BY UnitCode"_s.arg(k.totalColumn, k.headerTable, k.advanceColumn));
        while (q.next())
            advanceUsed[id == mkReceipt ? 0 : 1][q.value(0).toString().toUpper()] += q.value(1).toLongLong();

        // Every settled document of each kind, by number in upper case.
        struct TDoc {
            QString code, unit;
            int isSh = 0;
            int64_t due = 0, settled = 0, fromLines = 0;
        };
        // One map per settled kind, in the order of k.settledKinds, as the index computed further
        // down relies on it.
        QList<QMap<QString, TDoc>> docs;
        for (const TSettledKind& sk : k.settledKinds) {
            QMap<QString, TDoc>& m = docs.emplace_back();
            q = con.Exec(u"SELECT BillCode, UnitCode, IsSH, %2, COALESCE(GetedMoney, 0) FROM %1 WHERE 1 = 1%3"_s.arg(
                sk.table, DueOf(sk), BillTypeFilter(sk)));
            while (q.next())
                m.insert(q.value(0).toString().toUpper(),
                         {q.value(0).toString(), q.value(1).toString(), int(q.value(2).toLongLong()),
                          q.value(3).toLongLong(), q.value(4).toLongLong(), 0});
        }
        // The lines of the reviewed documents.
        q = con.Exec(u"SELECT h.BillCode, l.SH, l.BusBillCode, l.BillType, COALESCE(l.ThisGet, 0), h.UnitCode FROM %1 l "
                     "JOIN %2 h ON h.BillCode = l.BillCode WHERE h.IsSH = 1"_s.arg(k.lineTable, k.headerTable));
        while (q.next()) {
            const QString line = u"%1 line %2"_s.arg(q.value(0).toString(), q.value(1).toString());
            const QString bus = q.value(2).toString();
            const TSettledKind* sk = SettledKindByText(k, q.value(3).toString());
            if (!sk) {
                v << u"%1: a reviewed line of the unknown kind %2"_s.arg(line, q.value(3).toString());
                continue;
            }
            const int64_t thisGet = q.value(4).toLongLong();
            // A wrong sign is reported but the line is still added up below, so it will usually
            // show again as a difference in the settled amount.
            if (int64_t(sk->sign) * thisGet < 0)
                v << u"%1: %2 settles %3, the wrong sign for a %4"_s.arg(line, bus, Raw(thisGet).ToString(),
                                                                        sk->kindText);
            // The distance from the start of settledKinds is the index into docs. This needs sk to
            // point into this very list, which it does as a result of the search in k.
            QMap<QString, TDoc>& m = docs[int(sk - k.settledKinds.constData())];
            const auto d = m.find(bus.toUpper());
            if (d == m.end() || d->isSh != 1 || d->unit.toUpper() != q.value(5).toString().toUpper()) {
                v << u"%1: names %2, which is not a reviewed %3 of %4"_s.arg(line, bus, sk->kindText,
                                                                           q.value(5).toString());
                continue;
            }
            // Made positive by the sign before it is summed: a line of -30.00 on a return adds
            // 30.00, to be compared with the positive amount stored as settled.
            d->fromLines += int64_t(sk->sign) * thisGet;
        }
        for (int i = 0; i < docs.size(); ++i)
            for (const TDoc& d : std::as_const(docs[i])) {
                // Two separate rules: the stored settled amount must equal its reviewed lines, and
                // it must lie between 0 and what is due. Lines that agree with each other can
                // still settle more than the document is worth.
                if (d.settled != d.fromLines)
                    v << u"%1: settled %2, but the reviewed lines naming it give %3"_s.arg(
                             d.code, Raw(d.settled).ToString(), Raw(d.fromLines).ToString());
                if (d.settled < 0 || d.settled > d.due)
                    v << u"%1: settled %2, outside 0 .. its due %3"_s.arg(d.code, Raw(d.settled).ToString(),
                                                                          Raw(d.due).ToString());
            }
    }

    // The reviewed advances: into (receipts) or out of (payments) their
    // account, onto the partner's advance balance.
    QMap<QString, int64_t> advanced[2]; // receipts, payments: partner (upper case) -> amounts
    {
        QSqlQuery q = con.Exec(u"SELECT BillType, BankID, CusCode, COALESCE(SUM(yyMoney), 0) FROM YSYFMoney "
                               "WHERE ISSH = 1 GROUP BY BillType, BankID, CusCode"_s);
        while (q.next()) {
            const int type = q.value(0).toInt();
            // Only 1 and 2 have a slot in the two arrays, so any other type is reported and
            // skipped before it is used as an index.
            if (type != 1 && type != 2) {
                v << u"reviewed advances of the unknown type %1"_s.arg(type);
                continue;
            }
            const int64_t amount = q.value(3).toLongLong();
            bankMoved[q.value(1).toInt()] += type == 1 ? amount : -amount;
            advanced[type - 1][q.value(2).toString().toUpper()] += amount;
        }
    }

    // The accounts: what the reviewed documents moved; the opening amount
    // beside it stays as it was.
    QMap<QString, Money> opening;
    for (const TAccount& a : HarnessAccounts())
        opening.insert(a.code.toUpper(), a.opening);
    QSqlQuery q = con.Exec(u"SELECT iID, BankCode, BankMoney, BankInitMoney FROM ZlBank"_s);
    int accounts = 0;
    while (q.next()) {
        ++accounts;
        const int id = q.value(0).toInt();
        const QString code = q.value(1).toString();
        // take removes the entry, so that what is left after the loop are movements on accounts
        // that do not exist. It comes before the test for an unknown account, which would
        // otherwise be reported twice.
        const Money expected = Raw(bankMoved.take(id));
        const Money stored = q.value(2).isNull() ? Money() : Money::fromVariant(q.value(2));
        if (!opening.contains(code.toUpper())) {
            v << u"account %1 that the run does not use"_s.arg(code);
            continue;
        }
        // NULL is a finding even when nothing has moved and 0 is expected; stored stands in as 0
        // merely for the difference in the message.
        if (q.value(2).isNull() || stored != expected)
            v << u"account %1: BankMoney %2, but the reviewed movements give %3 (off by %4)"_s.arg(
                     code, q.value(2).isNull() ? u"NULL"_s : stored.ToString(), expected.ToString(),
                     (stored - expected).ToString());
        if (q.value(3).isNull() || Money::fromVariant(q.value(3)) != opening.value(code.toUpper()))
            v << u"account %1: BankInitMoney %2, not the opening %3 it was"_s.arg(
                     code, q.value(3).isNull() ? u"NULL"_s : Money::fromVariant(q.value(3)).ToString(),
                     opening.value(code.toUpper()).ToString());
    }
    if (accounts != int(opening.size()))
        v << u"%1 accounts, %2 expected"_s.arg(accounts).arg(opening.size());
    // Movements that cancel out to 0 are not reported, as they leave no amount missing.
    for (auto it = bankMoved.cbegin(); it != bankMoved.cend(); ++it)
        if (it.value() != 0)
            v << u"reviewed documents move the missing account %1 by %2"_s.arg(it.key()).arg(Raw(it.value()).ToString());

    // The advance balances: opening plus the reviewed advances less what
    // the reviewed receipts and payments took.
    for (const TPartner& p : HarnessPartners()) {
        q = con.Exec(u"SELECT YsMoney, YfMoney FROM ZlCustom WHERE CusCode = :c"_s, {{u"c"_s, p.code}});
        if (!q.next()) {
            v << u"partner %1 missing"_s.arg(p.code);
            continue;
        }
        // Index 0 is the receipts' side with YsMoney, index 1 the payments' side with YfMoney;
        // openings, columns, advanced and advanceUsed have to agree on that. An opening of 200.00,
        // an advance of 50.00 and receipts of 30.00 paid from it give 220.00.
        const Money openings[2] = {p.ys, p.yf};
        const char* const columns[2] = {"YsMoney", "YfMoney"};
        for (int i = 0; i < 2; ++i) {
            const Money stored = q.value(i).isNull() ? Money() : Money::fromVariant(q.value(i));
            const Money expected = openings[i] + Raw(advanced[i].value(p.code.toUpper())) -
                                   Raw(advanceUsed[i].value(p.code.toUpper()));
            if (stored != expected)
                v << u"partner %1: %2 %3, but opening plus the reviewed advances less the reviewed advance-paid "
                     "totals gives %4"_s.arg(
                         p.code, QLatin1String(columns[i]), stored.ToString(), expected.ToString());
            if (stored.raw() < 0)
                v << u"partner %1: %2 %3 below zero"_s.arg(p.code, QLatin1String(columns[i]), stored.ToString());
        }
    }
    return v;
}

} // namespace

// The stock and the price each goods starts with, used by the preparation, the workload and the
// checks alike. Prices stay in whole cents so that quarters of a unit give exact amounts, and each
// goods has a single price, which lets the check expect its cost never to change.
QList<TGoods> HarnessGoods()
{
    return {
        {u"RG01"_s, Money::FromInt(100), Raw(125000)}, // 12.50
        {u"RG02"_s, Money::FromInt(0), Raw(75000)},    // 7.50
        {u"RG03"_s, Money::FromInt(20), Raw(33300)},   // 3.33
    };
}

// Code, YsMoney and YfMoney at the start. The second partner has an amount with four decimals, so
// that a balance rounded to cents on its way would show.
QList<TPartner> HarnessPartners()
{
    return {
        {u"K00001"_s, Money::FromInt(200), Money::FromInt(100)},
        {u"K00002"_s, Raw(123457), Money::FromInt(0)}, // 12.3457
    };
}

// Code, name and opening amount. The openings, one of them negative, go to BankInitMoney while
// BankMoney starts at 0; CheckMoney expects the first to stay and the second to hold the movements
// alone.
QList<TAccount> HarnessAccounts()
{
    return {
        {u"B01"_s, u"现金"_s, Money::FromInt(1000)},
        {u"B02"_s, u"工商银行"_s, Raw(-5000)}, // -0.50
        {u"B03"_s, u"建设银行"_s, Money::FromInt(0)},
    };
}

// Number, type, partner and amount: one balance of each type for each partner, as many as the rule
// allows. A new one can therefore be stored only after a delete, and until then the workload's
// attempts are refused as "one per partner".
QList<TOpening> HarnessOpenings()
{
    return {
        {u"YS.20260101-00001"_s, 1, u"K00001"_s, Money::FromInt(800)},
        {u"YS.20260101-00002"_s, 1, u"K00002"_s, Raw(4567891)},
        {u"YF.20260101-00001"_s, 2, u"K00001"_s, Money::FromInt(600)},
        {u"YF.20260101-00002"_s, 2, u"K00002"_s, Raw(987654)},
    };
}

// Deletes every document, partner, account and goods in the database of the connection and stores
// the starting state anew. The checks count from this state, so it has to be run before the
// workload, and journals from before it must not be passed to CheckInvariants.
void PrepareAccountSet(TAdoConnection& con)
{
    for (const TTradingKind* k : DocumentKinds()) {
        con.Execute(u"DELETE FROM "_s + k->lineTable);
        con.Execute(u"DELETE FROM "_s + k->headerTable);
    }
    for (TMoneyKindId id : kMoneyKinds) {
        con.Execute(u"DELETE FROM "_s + MoneyKind(id).lineTable);
        con.Execute(u"DELETE FROM "_s + MoneyKind(id).headerTable);
    }
    for (const char* t : {"YSYFMoney", "ZlInitMoney", "ZlBank", "ZlCustom"})
        con.Execute(u"DELETE FROM "_s + QLatin1String(t));
    for (const TPartner& p : HarnessPartners())
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, YsMoney, YfMoney) "
                    "VALUES (:c, :n, '客户', :ys, :yf)"_s,
                    {{u"c"_s, p.code}, {u"n"_s, u"往来单位"_s + p.code}, {u"ys"_s, p.ys.toVariant()},
                     {u"yf"_s, p.yf.toVariant()}});
    for (const TAccount& a : HarnessAccounts())
        con.Execute(u"INSERT INTO ZlBank (BankCode, BankName, BankMoney, BankInitMoney) VALUES (:c, :n, 0, :m)"_s,
                    {{u"c"_s, a.code}, {u"n"_s, a.name}, {u"m"_s, a.opening.toVariant()}});
    // Stored as reviewed with nothing settled, so receipts and payments have documents to settle
    // from the very first operation.
    for (const TOpening& o : HarnessOpenings())
        con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, "
                    "IsSH, SHMan) VALUES (:c, :t, :d, :u, :n, :m, 0, 1, 'reliability')"_s,
                    {{u"c"_s, o.code}, {u"t"_s, o.billType}, {u"d"_s, QDate(2026, 1, 1)}, {u"u"_s, o.partner},
                     {u"n"_s, u"往来单位"_s + o.partner}, {u"m"_s, o.amount.toVariant()}});
    con.Execute(u"DELETE FROM ZlSpInfo"_s);
    // The cost and both price columns get the same price, through one parameter used three times.
    for (const TGoods& g : HarnessGoods())
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpCount, SpCosPrice, SpPrice, SpOutPrice) "
                    "VALUES (:c, :n, '个', :q, :p, :p, :p)"_s,
                    {{u"c"_s, g.code}, {u"n"_s, u"商品"_s + g.code}, {u"q"_s, g.opening.toVariant()},
                     {u"p"_s, g.price.toVariant()}});
}

qint64 TFigures::operations() const
{
    // Retries are not added, since a retried operation is counted once by its final outcome.
    // Errors include those noted by Run, whose operation may never have got as far as an attempt.
    qint64 n = conflictsGivenUp + errors.size();
    for (qint64 v : done)
        n += v;
    for (qint64 v : refusals)
        n += v;
    return n;
}

TFigures& TFigures::operator+=(const TFigures& o)
{
    for (auto it = o.done.cbegin(); it != o.done.cend(); ++it)
        done[it.key()] += it.value();
    for (auto it = o.refusals.cbegin(); it != o.refusals.cend(); ++it)
        refusals[it.key()] += it.value();
    for (auto it = o.byKind.cbegin(); it != o.byKind.cend(); ++it)
        byKind[it.key()] += it.value();
    ontoShortfall += o.ontoShortfall;
    conflictsRetried += o.conflictsRetried;
    conflictsGivenUp += o.conflictsGivenUp;
    errors += o.errors;
    return *this;
}

// One figure per line in four tab-separated fields: the word figure, the group, the name and the
// number. AddLine reads this form, so the figures of one process can be printed and added up in
// another. Errors are cleared of tabs and newlines to keep to four fields.
QStringList TFigures::ToLines() const
{
    QStringList out;
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        out << u"figure\tdone\t%1\t%2"_s.arg(it.key()).arg(it.value());
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        out << u"figure\trefusal\t%1\t%2"_s.arg(it.key()).arg(it.value());
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        out << u"figure\tkind\t%1\t%2"_s.arg(it.key()).arg(it.value());
    out << u"figure\tshortfall\t-\t%1"_s.arg(ontoShortfall);
    out << u"figure\tretried\t-\t%1"_s.arg(conflictsRetried);
    out << u"figure\tgivenup\t-\t%1"_s.arg(conflictsGivenUp);
    for (const QString& e : errors)
        out << u"figure\terror\t%1\t1"_s.arg(QString(e).replace(u'\t', u' ').replace(u'\n', u' '));
    return out;
}

void TFigures::AddLine(const QString& line)
{
    const QStringList f = line.split(u'\t');
    // Lines of another shape are passed over, so the figures may stand among other output.
    if (f.size() != 4 || f.at(0) != u"figure"_s)
        return;
    // The number is added to what is there, so the lines of several workstations can go into one
    // object. An error line carries its text in the name field and its number is not used.
    const qint64 v = f.at(3).toLongLong();
    if (f.at(1) == u"done"_s)
        done[f.at(2)] += v;
    else if (f.at(1) == u"refusal"_s)
        refusals[f.at(2)] += v;
    else if (f.at(1) == u"kind"_s)
        byKind[f.at(2)] += v;
    else if (f.at(1) == u"shortfall"_s)
        ontoShortfall += v;
    else if (f.at(1) == u"retried"_s)
        conflictsRetried += v;
    else if (f.at(1) == u"givenup"_s)
        conflictsGivenUp += v;
    else if (f.at(1) == u"error"_s)
        errors << f.at(2);
}

QString TFigures::Report(const QString& title) const
{
    QStringList out{title, u"  operations: %1"_s.arg(operations())};
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        out << u"  done %1: %2"_s.arg(it.key()).arg(it.value());
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        out << u"  refused %1: %2"_s.arg(it.key()).arg(it.value());
    // One line per kind: its operations, then each operation's outcomes.
    QMap<QString, QMap<QString, QStringList>> kinds; // kind -> op -> "result n"
    QMap<QString, qint64> kindOps;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        const QStringList k = it.key().split(u'|');
        // The key is taken apart into kind, operation and result; one that does not have these
        // three parts is left out of the listing by kind.
        if (k.size() != 3)
            continue;
        kinds[k.at(0)][k.at(1)] << u"%1 %2"_s.arg(k.at(2)).arg(it.value());
        kindOps[k.at(0)] += it.value();
    }
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        QStringList ops;
        // Follows kOpNames and not the map, so the operations appear in the order of a document's
        // life instead of by alphabet.
        for (const char* op : kOpNames)
            if (it.value().contains(QLatin1String(op)))
                ops << u"%1 (%2)"_s.arg(QLatin1String(op), it.value().value(QLatin1String(op)).join(u", "_s));
        out << u"  %1: %2 operations: %3"_s.arg(it.key()).arg(kindOps.value(it.key())).arg(ops.join(u"; "_s));
    }
    out << u"  stock-in reviews onto a shortfall: %1"_s.arg(ontoShortfall);
    out << u"  conflicts retried: %1"_s.arg(conflictsRetried);
    out << u"  conflicts given up (rolled back): %1"_s.arg(conflictsGivenUp);
    out << u"  unexpected outcomes: %1"_s.arg(errors.size());
    // At most 20 errors are printed; the line above gives their full number.
    for (int i = 0; i < errors.size() && i < 20; ++i)
        out << u"    "_s + errors.at(i);
    return out.join(u'\n');
}

// Builds a workload for this one call, so the journal is opened at the start and closed on return,
// and the seed starts over each time.
TFigures RunWorkload(TAdoConnection& con, const TWorkloadOptions& options, const std::atomic<bool>* stop)
{
    TWorkload w(con, options);
    return w.Run(stop);
}

namespace {

// The documents `sql` reads (number, IsSH, the header's `figure` and the
// sum of its lines): a state of 0 or 1, the figure the sum, each number
// stored once (`stored`: number -> IsSH).
void CheckHeaders(TAdoConnection& con, const QString& sql, const QString& figure, QStringList& v,
                  QMap<QString, int>& stored)
{
    // The query has to deliver the four columns in the order described above. Figure and sum are
    // compared as raw integers, so a difference of 0.0001 shows. The map is shared by all kinds,
    // which also finds a number used by two of them.
    QSqlQuery q = con.Exec(sql);
    while (q.next()) {
        const QString code = q.value(0).toString();
        const QVariant isSh = q.value(1);
        if (isSh.isNull() || (isSh.toLongLong() != 0 && isSh.toLongLong() != 1))
            v << u"%1: IsSH is %2"_s.arg(code, isSh.toString());
        if (q.value(2).isNull() || q.value(2).toLongLong() != q.value(3).toLongLong())
            v << u"%1: the %2 %3 is not the sum %4 of its lines"_s.arg(
                     code, figure, q.value(2).isNull() ? u"NULL"_s : Raw(q.value(2).toLongLong()).ToString(),
                     Raw(q.value(3).toLongLong()).ToString());
        if (stored.contains(code))
            v << u"%1: stored twice"_s.arg(code);
        stored.insert(code, int(isSh.toLongLong()));
    }
}

// Lines of `lineTable` whose document is not in `headerTable`.
void CheckOrphanLines(TAdoConnection& con, const QString& lineTable, const QString& headerTable, QStringList& v)
{
    QSqlQuery q = con.Exec(u"SELECT l.BillCode, COUNT(*) FROM %1 l WHERE NOT EXISTS (SELECT 1 FROM %2 h WHERE "
                           "h.BillCode = l.BillCode) GROUP BY l.BillCode"_s.arg(lineTable, headerTable));
    while (q.next())
        v << u"%1: %2 %3 lines without their document"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                                              lineTable);
}

} // namespace

// Returns one text per finding, and an empty list when everything agrees. It reads with many
// separate queries, so the workstations must have ended first, and it needs the journals of every
// one of them since PrepareAccountSet ran: a journal left out makes its documents look as if
// nobody had saved them.
QStringList CheckInvariants(TAdoConnection& con, const QStringList& journalFiles)
{
    QStringList v;
    const QList<TGoods> goods = HarnessGoods();

    QMap<QString, TGoods> byCode; // by case-folded code, as the code columns compare
    for (const TGoods& g : goods)
        byCode.insert(g.code.toCaseFolded(), g);

    // Stock from the reviewed lines, and the states of every stored document.
    QMap<QString, int64_t> moved;
    // Gathers the state of each stored document from all tables and is the side that the journals
    // are compared with at the end.
    QMap<QString, int> stored; // number -> IsSH
    QStringList headers;
    for (const TTradingKind* k : DocumentKinds()) {
        headers << u"SELECT BillCode FROM "_s + k->headerTable;
        // Each kind's reviewed quantities are summed per goods and added with the sign of the
        // kind: 10.00 received and 2.50 delivered move the stock by 7.50.
        QSqlQuery q = con.Exec(u"SELECT l.SpCode, SUM(l.SpQty) FROM %1 l JOIN %2 h ON h.BillCode = l.BillCode "
                               "WHERE h.IsSH <> 0 GROUP BY l.SpCode"_s.arg(k->lineTable, k->headerTable));
        while (q.next())
            moved[q.value(0).toString().toCaseFolded()] += int64_t(k->stockSign) * q.value(1).toLongLong();

        // Stocktaking has no totals in its header.
        const QString totals = k->hasTotals ? u"h.BillQty, (SELECT COALESCE(SUM(l.SpQty), 0) FROM %1 l "
                                               "WHERE l.BillCode = h.BillCode)"_s.arg(k->lineTable)
                                            : u"0, 0"_s;
        CheckHeaders(con, u"SELECT h.BillCode, h.IsSH, %1 FROM %2 h"_s.arg(totals, k->headerTable), u"quantity"_s, v,
                     stored);
        CheckOrphanLines(con, k->lineTable, k->headerTable, v);

        // The lines as stored: exact values, at the goods' one price; a
        // stocktaking line's difference is its count less its book.
        const bool taking = k->id == tkStocktaking;
        // The price column depends on the kind, with SpPrice as the fallback. For both queries
        // columns 3 to 5 hold the three amounts, so the test for NULL and the reading below serve
        // both.
        const QString priceColumn = k->postPriceColumn.isEmpty() ? u"SpPrice"_s : k->postPriceColumn;
        q = con.Exec(taking ? u"SELECT BillCode, SH, SpCode, SpQty, SpPdQty, SpSysQty FROM %1"_s.arg(k->lineTable)
                            : u"SELECT BillCode, SH, SpCode, SpQty, %2, SpMoney FROM %1"_s.arg(k->lineTable,
                                                                                               priceColumn));
        while (q.next()) {
            const QString line = u"%1 line %2"_s.arg(q.value(0).toString(), q.value(1).toString());
            const QString spCode = q.value(2).toString();
            bool null = false;
            for (int c = 3; c <= 5; ++c)
                null = null || q.value(c).isNull();
            if (null) {
                v << u"%1: a quantity, price or amount is NULL"_s.arg(line);
                continue;
            }
            const Money qty = Money::fromVariant(q.value(3));
            const Money a = Money::fromVariant(q.value(4));
            const Money b = Money::fromVariant(q.value(5));
            if (taking) {
                if (qty != a - b)
                    v << u"%1: the difference %2 is not counted %3 less book %4"_s.arg(line, qty.ToString(),
                                                                                      a.ToString(), b.ToString());
                // Stocktaking lines carry neither price nor amount, so the checks that follow do
                // not concern them.
                continue;
            }
            const auto g = byCode.constFind(spCode.toCaseFolded());
            if (g == byCode.cend())
                v << u"%1: goods %2 that the run does not trade"_s.arg(line, spCode);
            else if (a != g->price)
                v << u"%1: %2 at %3, not at the goods' one price %4"_s.arg(line, spCode, a.ToString(),
                                                                         g->price.ToString());
            // Multiplied by the price stored in the line, so a wrong price is reported once above
            // and does not also make a correct product look wrong.
            if (b != qty.Mul(a))
                v << u"%1: the amount %2 is not %3 × %4"_s.arg(line, b.ToString(), qty.ToString(), a.ToString());
        }
    }
    // The money kinds: states, totals, numbers and lines.
    for (TMoneyKindId id : kMoneyKinds) {
        const TMoneyKind& k = MoneyKind(id);
        headers << u"SELECT BillCode FROM "_s + k.headerTable;
        CheckHeaders(con,
                     u"SELECT h.BillCode, h.IsSH, h.%1, (SELECT COALESCE(SUM(l.%2), 0) FROM %3 l "
                     "WHERE l.BillCode = h.BillCode) FROM %4 h"_s.arg(k.totalColumn, LineAmountColumn(k), k.lineTable,
                                                                      k.headerTable),
                     u"total"_s, v, stored);
        CheckOrphanLines(con, k.lineTable, k.headerTable, v);
    }
    // Advances: their states. Opening balances: stored reviewed, one of
    // each kind per partner (for the journals they have no review).
    headers << u"SELECT BillCode FROM YSYFMoney"_s << u"SELECT BillCode FROM ZlInitMoney"_s;
    {
        QSqlQuery q = con.Exec(u"SELECT BillCode, ISSH FROM YSYFMoney"_s);
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QVariant isSh = q.value(1);
            if (isSh.isNull() || (isSh.toLongLong() != 0 && isSh.toLongLong() != 1))
                v << u"%1: ISSH is %2"_s.arg(code, isSh.toString());
            if (stored.contains(code))
                v << u"%1: stored twice"_s.arg(code);
            stored.insert(code, int(isSh.toLongLong()));
        }
        q = con.Exec(u"SELECT BillCode, IsSH FROM ZlInitMoney"_s);
        while (q.next()) {
            const QString code = q.value(0).toString();
            if (q.value(1).isNull() || q.value(1).toLongLong() != 1)
                v << u"%1: an opening balance stored with IsSH %2"_s.arg(code, q.value(1).toString());
            if (stored.contains(code))
                v << u"%1: stored twice"_s.arg(code);
            // Entered as 0 although it is stored as reviewed: the journals know no review of an
            // opening balance, and a 1 would look like a review that nobody made.
            stored.insert(code, 0);
        }
        q = con.Exec(u"SELECT BillType, UnitCode, COUNT(*) FROM ZlInitMoney GROUP BY BillType, UnitCode "
                     "HAVING COUNT(*) > 1"_s);
        while (q.next())
            v << u"partner %1: %2 opening balances of type %3, one allowed"_s.arg(q.value(1).toString(),
                                                                                  q.value(2).toString(),
                                                                                  q.value(0).toString());
    }
    v += CheckMoney(con);

    // The database compares the numbers here by its own rules for equality, while the map above
    // distinguishes every spelling.
    QSqlQuery q = con.Exec(u"SELECT BillCode, COUNT(*) FROM (%1) x GROUP BY BillCode HAVING COUNT(*) > 1"_s.arg(
        headers.join(u" UNION ALL "_s)));
    while (q.next())
        v << u"%1: %2 documents share the number"_s.arg(q.value(0).toString(), q.value(1).toString());

    QSet<QString> known;
    for (const TGoods& g : goods) {
        known.insert(g.code);
        q = con.Exec(u"SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"_s, {{u"c"_s, g.code}});
        if (!q.next()) {
            v << u"goods %1 missing"_s.arg(g.code);
            continue;
        }
        const Money count = Money::fromVariant(q.value(0));
        // The stock has to be the opening plus everything the reviewed lines moved: 100.00 and
        // 7.50 give 107.50. Goods without a reviewed line get 0 from the map.
        const Money expected = g.opening + Raw(moved.value(g.code.toCaseFolded()));
        if (count != expected)
            v << u"goods %1: stock %2, but opening + reviewed lines give %3 (off by %4)"_s.arg(
                     g.code, count.ToString(), expected.ToString(), (count - expected).ToString());
        const Money cost = Money::fromVariant(q.value(1));
        if (cost != g.price)
            v << u"goods %1: cost %2, traded only at %3"_s.arg(g.code, cost.ToString(), g.price.ToString());
    }
    // The loop above finds goods that are missing; the count finds rows that should not be there.
    q = con.Exec(u"SELECT COUNT(*) FROM ZlSpInfo"_s);
    if (q.next() && q.value(0).toInt() != goods.size())
        v << u"%1 goods rows, %2 expected"_s.arg(q.value(0).toInt()).arg(goods.size());

    // The journals against what is stored.
    TJournals j = ReadJournals(journalFiles);
    v += j.problems;
    // These balances were stored without a journal, so one save each is added by hand. Without it
    // they would use up pending saves or be reported as stored and never saved.
    for (const TOpening& o : HarnessOpenings())
        ++j.codes[o.code].saves; // stored when the account set was prepared
    // Pending saves have no number, so they form one common stock from which unexplained documents
    // are covered, each unit once. Pending operations with a number are looked up by pendingOn
    // instead.
    int pendingSaves = 0;
    for (const auto& [op, code] : j.pending)
        if (op == u"save"_s)
            ++pendingSaves;
    auto pendingOn = [&j](const QString& op, const QString& code) {
        int n = 0;
        for (const auto& p : j.pending)
            if (p.first == op && p.second == code)
                ++n;
        return n;
    };
    // Numbers from both sides are checked: a document stored but never journaled, and one
    // journaled as saved but no longer there. Sorting keeps the order of the findings, and of the
    // documents that use up pending saves, the same for the same data.
    QSet<QString> codes(stored.keyBegin(), stored.keyEnd());
    for (auto it = j.codes.cbegin(); it != j.codes.cend(); ++it)
        codes.insert(it.key());
    QStringList sorted(codes.begin(), codes.end());
    sorted.sort();
    for (const QString& code : sorted) {
        const TCodeHistory h = j.codes.value(code);
        const bool isStored = stored.contains(code);
        // The saves less the deletes of a number: 1 while stored, else 0.
        // Saves of killed workstations whose outcome is missing (perhaps
        // deleted since) make up a shortfall; their deletes (the number
        // perhaps saved again since) an excess.
        int lives = h.saves - h.deletes - (isStored ? 1 : 0);
        // A document that is stored with no save in any journal gives 0 - 0 - 1 = -1. One pending
        // save explains it and is used up, so a second such document needs another.
        if (lives < 0 && pendingSaves >= -lives) {
            pendingSaves += lives;
            lives = 0;
        }
        // Saved once, deleted never and not stored gives 1, which a pending delete of this number
        // explains: it took effect, but the kill came before its outcome was written.
        if (lives > 0 && pendingOn(u"delete"_s, code) >= lives)
            lives = 0;
        if (lives != 0)
            v << u"%1: %2, saved %3 times and deleted %4 times"_s.arg(
                     code, isStored ? u"stored"_s : u"not stored"_s).arg(h.saves).arg(h.deletes);
        // Reviews less un-reviews: each deleted life ended as a draft.
        const int state = isStored ? stored.value(code) : 0;
        // A document stored as reviewed whose journal shows one review and one un-review gives 1 -
        // 0 = 1, so a pending review of it must exist. An off below zero needs a pending un-review
        // in the same way.
        const int off = state - (h.reviews - h.unReviews);
        const bool explained = off == 0 || (off > 0 && pendingOn(u"review"_s, code) >= off) ||
                               (off < 0 && pendingOn(u"unreview"_s, code) >= -off);
        if (!explained)
            v << u"%1: %2, but reviewed %3 times and un-reviewed %4 times"_s.arg(
                     code, isStored ? (state ? u"reviewed"_s : u"a draft"_s) : u"deleted"_s).arg(h.reviews).arg(h.unReviews);
    }
    return v;
}

// Runs BankRecount and reports each account it changes. Where the balances were kept correctly
// while posting, a recount has nothing to alter, so any difference is a finding. It may write to
// the accounts and therefore belongs after the checks that look at them.
QStringList CheckRecount(TAdoConnection& con)
{
    const QString read = u"SELECT iID, BankCode, BankMoney FROM ZlBank ORDER BY iID"_s;
    QMap<int, QPair<QString, QVariant>> before;
    QSqlQuery q = con.Exec(read);
    while (q.next())
        before.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2)});
    // Ends the read before the recount starts, so that no open result stands in the way of its
    // writes.
    q.finish();
    QStringList v;
    try {
        BankRecount(con);
    } catch (const std::exception& e) {
        return {u"the recount failed: "_s + QString::fromUtf8(e.what())};
    }
    q = con.Exec(read);
    while (q.next()) {
        // take leaves in the map only the accounts that are not seen again, which the last loop
        // reports as gone. An account that was not there before yields an empty pair, recognised
        // by its null code.
        const auto b = before.take(q.value(0).toInt());
        // Compared as text so that NULL and 0 stay different: a recount which turns one into the
        // other is reported.
        const QString was = b.second.isNull() ? u"NULL"_s : Money::fromVariant(b.second).ToString();
        const QString now = q.value(2).isNull() ? u"NULL"_s : Money::fromVariant(q.value(2)).ToString();
        if (b.first.isNull())
            v << u"account %1: the recount added it"_s.arg(q.value(1).toString());
        else if (was != now)
            v << u"account %1: the recount moves BankMoney from %2 to %3"_s.arg(q.value(1).toString(), was, now);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        v << u"account %1: gone after the recount"_s.arg(it.value().first);
    return v;
}

// Rebuilds the counts for workstations that were killed before they could hand over their own.
// Retries cannot be recovered, since the journal holds only the last attempt, and errors from
// outside an operation are missing as well. Files that cannot be opened are skipped.
TFigures FiguresFromJournals(const QStringList& journalFiles, int* pending)
{
    TFigures f;
    int open = 0;
    for (const QString& file : journalFiles) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> lines = in.readAll().split('\n');
        lines.removeLast();
        bool waiting = false;
        for (const QByteArray& raw : lines) {
            const QStringList fields = QString::fromUtf8(raw).split(u'\t');
            // Set anew by each line, so at the end it tells whether the last whole line still
            // waits for its outcome. Each file can add at most one to pending.
            waiting = fields.value(0) == u"?"_s;
            if (fields.value(0) != u"="_s || fields.size() < 5)
                continue;
            const QString& op = fields.at(1);
            const QString& result = fields.at(4);
            ++f.byKind[fields.at(2) + u'|' + op + u'|' + result];
            // Compares with the very constant that Step writes, so the note can be reworded in one
            // place, though older journals would then no longer be recognised.
            if (result == u"ok"_s && fields.value(5) == kShortfallNote)
                ++f.ontoShortfall;
            if (result == u"ok"_s)
                ++f.done[op];
            else if (result == u"conflict"_s)
                ++f.conflictsGivenUp;
            else if (result == u"error"_s)
                f.errors << u"%1 %2 %3: %4"_s.arg(op, fields.at(2), fields.at(3), fields.value(5));
            else
                ++f.refusals[op + u": "_s + result];
        }
        if (waiting)
            ++open;
    }
    if (pending)
        *pending = open;
    return f;
}

QStringList CheckIntegrity(TAdoConnection& con)
{
    QStringList rows;
    // The check built into SQLite, so the connection has to be to such a database. A sound file
    // answers with the single row "ok", which becomes an empty list; otherwise the rows are the
    // findings themselves.
    QSqlQuery q = con.Exec(u"PRAGMA integrity_check"_s);
    while (q.next())
        rows << q.value(0).toString();
    if (rows == QStringList{u"ok"_s})
        return {};
    return rows.isEmpty() ? QStringList{u"integrity_check answered nothing"_s} : rows;
}

// A variable that is unset, empty or not a whole number gives the fallback; a 0 that is written
// out is kept as 0.
qint64 EnvInt(const char* name, qint64 fallback)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? v : fallback;
}

// A seed given in the environment lets a run be repeated with the same draws. Otherwise a random
// one below a thousand million is taken, short enough to copy by hand.
quint64 RunSeed()
{
    bool ok = false;
    const quint64 s = qEnvironmentVariable("JXC_REL_SEED").toULongLong(&ok);
    return ok ? s : QRandomGenerator::global()->generate64() % 1000000000ULL;
}

} // namespace reliability

// The rules of the receipt and payment entry forms without widgets, as one
// table over both kinds wherever they share a behaviour: the picked open
// documents into the grid, the total, the checks of the window and those
// against the stored documents, the save of a new and a changed document
// with its exact total and the line snapshot, and the stored lines read
// back with the current amounts of what they settle. The checks against
// the database and the save and load run on both engines.
#include "core/db/TTransaction.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "framework/BillInputRules.h"
#include "money/BankRules.h"
#include "money/MoneyKinds.h"
#include "money/SettlementBill.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <memory>

// Lets QTest carry these enums in data columns and QFETCH read them back. The macro has to stand
// at global scope, outside the test's namespace, and ahead of the first use as a column type.
Q_DECLARE_METATYPE(TPickFillResult::TOutcome)
Q_DECLARE_METATYPE(TSettlementFault)

namespace tst_SettlementBillTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = SettleCol;

namespace {

Money M(const QString& t) { return Money::Parse(t).value(); }

// The kind's number of a placeholder: "A.1" a sale or purchase, "R.1" a
// return, "O.1" an opening balance, anything else as written.
QString codeOf(const TMoneyKind& k, const QString& placeholder)
{
    // The letters are positions in k.settledKinds, so the table relies on both kinds listing sale
    // or purchase first, the return second and the opening balance third. seed() counts on the
    // same order.
    static const QMap<QChar, int> index{{u'A', 0}, {u'R', 1}, {u'O', 2}};
    // Text that is not a known letter followed by a dot comes back unchanged. "XX.1" falls out
    // because its second character is X, which is how the cases write numbers with an unknown
    // prefix.
    if (placeholder.size() < 2 || placeholder[1] != u'.' || !index.contains(placeholder[0].toUpper()))
        return placeholder;
    const QString letters = k.settledKinds[index[placeholder[0].toUpper()]].codeLetters;
    // A lower-case letter gives the number in lower case, so "a.1" and "A.1" name one document in
    // two spellings. Only the letter is exchanged; the dot and the digits are kept.
    return (placeholder[0].isLower() ? letters.toLower() : letters) + placeholder.mid(1);
}

// The kind text of a placeholder.
QString kindTextOf(const TMoneyKind& k, const QString& placeholder)
{
    // The kind is worked out from the finished number, not from the letter of the placeholder. For
    // a number of no known kind the placeholder itself is returned in place of a kind text.
    const TSettledKind* s = SettledKindOfBillCode(k, codeOf(k, placeholder));
    return s ? s->kindText : placeholder;
}

// An open document as the picker hands it: "code|bill|discount|settled";
// a return's amounts are given negated, as listed.
TOpenDocument doc(const TMoneyKind& k, const QString& spec)
{
    // Fields left out default to an amount of 100 with no discount and nothing settled.
    // "A.1|520|20|200" gives 520 - 20 = 500 due and 500 - 200 = 300 outstanding. Nothing is read
    // from the database, so the figures need not match seed().
    const QStringList f = spec.split(u'|');
    TOpenDocument d;
    d.billCode = codeOf(k, f[0]);
    d.billMoney = M(f.value(1, u"100"_s));
    d.discount = M(f.value(2, u"0"_s));
    d.due = d.billMoney - d.discount;
    d.settled = M(f.value(3, u"0"_s));
    d.outstanding = d.due - d.settled;
    return d;
}

// A grid of `rows` lines with the numbers `codes` (placeholders) on lines
// 1, 2, ... ("" leaves a line empty).
TBillGridData gridWith(const TMoneyKind& k, const QStringList& codes, int rows = 100)
{
    // Row 0 is the title row, hence one row more than the lines asked for, and line n is grid row
    // n.
    TBillGridData g(C::Count, rows + 1);
    g.NumberRows();
    // Each number is put in by a pick of its own with its line as the current one, because a
    // single document goes to the current line while several would close up to the top. That is
    // how a gap such as {"", "A.1"} stays a gap.
    for (int i = 0; i < codes.size(); ++i)
        if (!codes[i].isEmpty())
            FillOpenDocuments(g, k, {doc(k, codes[i])}, i + 1);
    return g;
}

// The numbers on lines 1 .. n as placeholders would read ("" when empty).
QStringList codesOn(const TBillGridData& g, int n)
{
    // Empty lines between numbers are kept and those after the last number dropped, so an expected
    // list needs no padding up to the size of the grid but still shows a gap.
    QStringList out;
    for (int r = 1; r <= n && r < g.RowCount(); ++r)
        out << g.Cells(C::Code, r);
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QStringList codesOf(const TMoneyKind& k, const QStringList& placeholders)
{
    QStringList out;
    for (const QString& p : placeholders)
        out << codeOf(k, p);
    return out;
}

void addKinds()
{
    QTest::addColumn<TMoneyKindId>("kind");
}

// Rows of a table for both kinds: `add` runs once per kind.
template <class Add>
void bothKinds(const char* name, Add add)
{
    // The kind is streamed first, so addKinds() has to be called before a table adds columns of
    // its own. `add` then streams the remaining columns in the order they were declared.
    for (TMoneyKindId id : {mkReceipt, mkPayment})
        add(QTest::newRow(qPrintable(QString::fromLatin1(id == mkReceipt ? "receipt " : "payment ") +
                                     QString::fromUtf8(name)))
            << id);
}

} // namespace

// Tests of the pure rules work on a grid alone. Those that need stored documents first call
// open(), which picks the engine and seeds it, and then work through con_; cleanup() closes it
// again after each data row, so no row sees what another one stored.
class SettlementBillTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    EngineAccountSet db_{QStringLiteral("settlebill")};
    // Borrowed from db_: set by open(), null again after cleanup(), never deleted here. Helpers
    // such as exec() and stored() may be called only in between.
    TAdoConnection* con_ = nullptr;
    // The iID of the account seeded for the current data row. header() builds the account text
    // from it, so a header made before open() would name no existing account.
    int bank_ = 0;

    // Call through OPEN, which skips a server run without a server.
    void open(const QString& engine)
    {
        // Lists the tables the tests seed and store into. Some tests count the rows of a whole
        // header or line table, so those tables must hold nothing left over when a test starts.
        con_ = &db_.Open(engine, {u"SXSK"_s, u"SXSK_2"_s, u"JHFK"_s, u"JHFK_2"_s, u"SXCH"_s, u"SXTH"_s, u"CKJH"_s,
                                  u"CKTH"_s, u"ZlInitMoney"_s, u"ZlCustom"_s, u"ZlBank"_s});
        seed();
    }

    void exec(const QString& sql, const TParams& p = {}) { con_->Execute(sql, p); }

    // Partners K1 and K2; an account; of K1 for each kind: the sale or
    // purchase A.1 (due 500, 200 settled), A.2 (300), the return R.1 (100),
    // the opening balance O.1 (400), the draft A.8; of K2 the sale or
    // purchase A.9.
    void seed()
    {
        for (const char* c : {"K1", "K2"})
            exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES (:c, :c, 0, 0)"_s,
                 {{u"c"_s, QString::fromLatin1(c)}});
        bank_ = AddCashAccount(*con_);
        for (TMoneyKindId id : {mkReceipt, mkPayment}) {
            const TMoneyKind& k = MoneyKind(id);
            const auto put = [&](int kindIndex, const char* code, const char* bill, const char* discount,
                                 const char* settled, int reviewed = 1, const char* unit = "K1") {
                // The kind's own entry says where the document belongs, so one list of puts below
                // serves sales and purchases alike.
                const TSettledKind& s = k.settledKinds[kindIndex];
                TParams p{{u"c"_s, codeOf(k, QString::fromLatin1(code))},
                          {u"u"_s, QString::fromLatin1(unit)},
                          {u"b"_s, M(QString::fromLatin1(bill)).toVariant()},
                          {u"g"_s, M(QString::fromLatin1(settled)).toVariant()},
                          {u"r"_s, reviewed}};
                // Opening balances of both kinds live in ZlInitMoney and are told apart by
                // BillType, so a nonzero initBillType selects this branch. The discount argument
                // is not used here.
                if (s.initBillType) {
                    p.insert(u"t"_s, s.initBillType);
                    exec(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                         "VALUES (:c, :t, :u, :b, :g, :r)"_s,
                         p);
                } else {
                    // Bound in this branch only, since the other statement has no :n.
                    p.insert(u"n"_s, M(QString::fromLatin1(discount)).toVariant());
                    exec(u"INSERT INTO %1 (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                         "VALUES (:c, :u, :b, :n, :g, :r)"_s.arg(s.table),
                         p);
                }
            };
            // 520 less 20 discount less 200 settled leaves 300 outstanding, the limit the
            // savedChecks cases press against.
            put(0, "A.1", "520", "20", "200");
            put(0, "A.2", "300", "0", "0");
            // A return is stored with a positive amount, although the picker lists it and a
            // settlement takes it as -100.
            put(1, "R.1", "100", "0", "0");
            put(2, "O.1", "400", "0", "0");
            put(0, "A.8", "100", "0", "0", 0);
            put(0, "A.9", "100", "0", "0", 1, "K2");
        }
    }

    // Lines "placeholder|amount[|sh]" of one kind; kind text by the number.
    QList<TSettlementLine> lines(const TMoneyKind& k, const QStringList& specs)
    {
        // A third field sets SH outright and does not move the counter on; lines without one are
        // numbered 1, 2, 3. "A.2|30|2" is a line with SH 2 settling 30. The amount may be anything
        // M can parse, also one the checks are meant to refuse.
        QList<TSettlementLine> out;
        int sh = 0;
        for (const QString& s : specs) {
            const QStringList f = s.split(u'|');
            TSettlementLine l;
            l.sh = f.size() > 2 ? f[2].toInt() : ++sh;
            l.busBillCode = codeOf(k, f[0]);
            l.billType = kindTextOf(k, f[0]);
            l.thisGet = M(f[1]);
            out << l;
        }
        return out;
    }

    TSettlementHeader header(const QString& partner = u"K1)客户一"_s)
    {
        // The account text has the form id)name)number and the partner text code)name. billCode is
        // left for the save to assign or for the caller to set before an edit.
        TSettlementHeader h;
        h.date = QDate(2026, 3, 5);
        h.handler = u"张三"_s;
        h.account = u"%1)现金)B1"_s.arg(bank_);
        h.partner = partner;
        h.note = u"三月货款"_s;
        h.operMan = u"tester"_s;
        return h;
    }

    // The stored lines: "SH:number:type:ThisGet:BillMoney:GetedMoney:note".
    QStringList stored(const TMoneyKind& k, const QString& code)
    {
        // Amounts pass through Money before they become text, so both engines give the same
        // string, such as 10.004, whatever type their drivers return. A line without a note ends
        // in a bare colon.
        QSqlQuery q = con_->Exec(u"SELECT SH, BusBillCode, BillType, ThisGet, BillMoney, GetedMoney, GetNote FROM %1 "
                                 "WHERE BillCode = :c ORDER BY SH"_s.arg(k.lineTable),
                                 {{u"c"_s, code}});
        QStringList out;
        while (q.next())
            out << u"%1:%2:%3:%4:%5:%6:%7"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                 Money::fromVariant(q.value(3)).ToString(),
                                                 Money::fromVariant(q.value(4)).ToString(),
                                                 Money::fromVariant(q.value(5)).ToString(), q.value(6).toString());
        return out;
    }

private Q_SLOTS:
    void init() { fx_ = std::make_unique<FileAccountSet>(); }
    void cleanup()
    {
        // con_ points into db_, so it is cleared as soon as db_ is closed. The account set made in
        // init() goes last, in the reverse order of the set-up.
        db_.Close();
        con_ = nullptr;
        fx_.reset();
    }

    void pickFill_data();
    void pickFill();
    // The table has no column besides the kind, so the callback has nothing to add; the test runs
    // once for receipts and once for payments.
    void pickedRow_data() { addKinds(), bothKinds("", [](QTestData&) {}); }
    void pickedRow();
    void total_data();
    void total();
    void checkInput_data();
    void checkInput();
    void savedChecks_data();
    void savedChecks();
    void saveAndLoad_data();
    void saveAndLoad();
    void loadKeepsUnmatchedLines_data() { saveAndLoad_data(); }
    void loadKeepsUnmatchedLines();
    void editOfReviewedRefused_data();
    void editOfReviewedRefused();
    void checkedInsideTheSave_data();
    void checkedInsideTheSave();
    void namedRowsLockedOnTheServer_data() { addKinds(), bothKinds("", [](QTestData&) {}); }
    void namedRowsLockedOnTheServer();
    void accountFromItsRow_data() { saveAndLoad_data(); }
    void accountFromItsRow();
};

// ---------------------------------------------------------------------------

void SettlementBillTest::pickFill_data()
{
    addKinds();
    QTest::addColumn<QStringList>("before"); // numbers on lines 1, 2, ...
    QTest::addColumn<int>("rows");           // lines of the grid
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<TPickFillResult::TOutcome>("outcome");
    QTest::addColumn<QString>("named"); // the number the refusal names
    QTest::addColumn<QStringList>("after");

    using R = TPickFillResult;
    // Streams its arguments in the order of the columns above; bothKinds has already supplied the
    // kind.
    const auto rows = [](const char* name, QStringList before, int n, int current, QStringList picked,
                         R::TOutcome outcome, QString named, QStringList after) {
        bothKinds(name, [&](QTestData& d) { d << before << n << current << picked << outcome << named << after; });
    };
    rows("single replaces the current line", {u"A.1"_s, u"A.2"_s}, 100, 2, {u"O.1"_s}, R::pfFilled, {},
         {u"A.1"_s, u"O.1"_s});
    // The line about to be replaced does not count as a duplicate, so picking a line's own
    // document again is accepted.
    rows("single on its own line", {u"A.1"_s, u"A.2"_s}, 100, 1, {u"A.1"_s}, R::pfFilled, {}, {u"A.1"_s, u"A.2"_s});
    // The same number on any other line refuses the pick and leaves the current line as it was.
    rows("single standing on another line", {u"A.1"_s, u"A.2"_s}, 100, 2, {u"A.1"_s}, R::pfRefused, u"A.1"_s,
         {u"A.1"_s, u"A.2"_s});
    // One duplicate refuses the whole pick: A.2 comes first and would fit, yet it is not placed
    // either.
    rows("several with one standing", {u"A.1"_s}, 100, 2, {u"A.2"_s, u"A.1"_s}, R::pfRefused, u"A.1"_s, {u"A.1"_s});
    // Numbers are compared without regard to letter case, and the refusal names the number as it
    // was picked, not as it stands in the grid.
    rows("duplicate in other letter case", {u"A.1"_s}, 100, 2, {u"A.2"_s, u"a.1"_s}, R::pfRefused, u"a.1"_s,
         {u"A.1"_s});
    rows("several fill empty lines from the top", {u""_s, u"A.1"_s}, 100, 3, {u"A.2"_s, u"R.1"_s, u"O.1"_s},
         R::pfFilled, {}, {u"A.2"_s, u"A.1"_s, u"R.1"_s, u"O.1"_s});
    // A number of no known kind is passed over without a message, and the line it would have
    // replaced keeps its content.
    rows("unknown prefix untouched", {u"A.1"_s}, 100, 1, {u"XX.1"_s}, R::pfFilled, {}, {u"A.1"_s});
    rows("unknown prefix among several", {}, 100, 1, {u"XX.1"_s, u"A.2"_s}, R::pfFilled, {}, {u"A.2"_s});
    // Three lines with one taken leave room for two. The first two picked are placed and stay, O.1
    // is dropped, and the outcome says so.
    rows("more than the empty lines", {u"A.1"_s}, 3, 1, {u"A.2"_s, u"R.1"_s, u"O.1"_s}, R::pfTruncated, {},
         {u"A.1"_s, u"A.2"_s, u"R.1"_s});
}

void SettlementBillTest::pickFill()
{
    QFETCH(TMoneyKindId, kind);
    QFETCH(QStringList, before);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QStringList, picked);
    QFETCH(TPickFillResult::TOutcome, outcome);
    QFETCH(QString, named);
    QFETCH(QStringList, after);
    const TMoneyKind& k = MoneyKind(kind);

    TBillGridData g = gridWith(k, before, rows);
    QList<TOpenDocument> docs;
    for (const QString& p : picked)
        docs << doc(k, p);
    const TPickFillResult r = FillOpenDocuments(g, k, docs, current);
    QCOMPARE(r.outcome, outcome);
    // Reads back the whole grid, not just the lines expected to change, so a document written
    // further down would be noticed.
    QCOMPARE(codesOn(g, rows), codesOf(k, after));
    if (outcome == TPickFillResult::pfRefused)
        QCOMPARE(PickFillMessage(r), u"表格中已存在相同业务单据信息，请重新选择。单号："_s + codeOf(k, named));
    else if (outcome == TPickFillResult::pfTruncated)
        QCOMPARE(PickFillMessage(r),
                 u"您批量选择的信息条数已超出表格现有的空行数，部份被截断，请在下一张单中录入。"_s);
    else
        QVERIFY(PickFillMessage(r).isEmpty());
}

void SettlementBillTest::pickedRow()
{
    QFETCH(TMoneyKindId, kind);
    const TMoneyKind& k = MoneyKind(kind);
    TBillGridData g = gridWith(k, {});
    // A partly settled sale or purchase and a return, as the picker lists
    // them (the return negated).
    const TPickFillResult r =
        FillOpenDocuments(g, k, {doc(k, u"A.1|500|0|200"_s), doc(k, u"R.1|-100|0|0"_s)}, 1);
    // The amount to settle starts out as what is outstanding: 500 - 0 - 200 = 300 for the sale or
    // purchase and -100 for the return. The cells run kind, amount, discount, due, settled,
    // outstanding, this time.
    QCOMPARE(r.placed, 2);
    QCOMPARE(r.lastRow, 2);
    QStringList cells;
    for (int row : {1, 2})
        for (int col = C::Kind; col <= C::ThisGet; ++col)
            cells << g.Cells(col, row);
    const QString sale = k.settledKinds[0].kindText, ret = k.settledKinds[1].kindText;
    QCOMPARE(cells, (QStringList{sale, u"500"_s, u"0"_s, u"500"_s, u"200"_s, u"300"_s, u"300"_s, ret, u"-100"_s,
                                 u"0"_s, u"-100"_s, u"0"_s, u"-100"_s, u"-100"_s}));
    // A return reduces the total because its amount is negative: 300 - 100 = 200.
    QCOMPARE(SettlementTotal(g), M(u"200"_s));
}

void SettlementBillTest::total_data()
{
    QTest::addColumn<QStringList>("amounts"); // column 8 of lines 1, 2, ...; "~x" leaves column 6 empty
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("shown"); // in "0.00"
    QTest::addColumn<bool>("footer");   // the footer shows a total

    QTest::newRow("sale and return") << QStringList{u"300"_s, u"-100"_s} << u"200"_s << u"200.00"_s << true;
    // The total is the exact 20.008, shown as 20.01. Adding the two amounts as displayed, 10.00
    // each, would show 20.00.
    QTest::newRow("exact beyond the format") << QStringList{u"10.004"_s, u"10.004"_s} << u"20.008"_s << u"20.01"_s
                                             << true;
    // A line with an empty cell in column 6 counts as incomplete, so its 50 is missing from the
    // total although its own amount can be read.
    QTest::newRow("incomplete line left out") << QStringList{u"300"_s, u"~50"_s} << u"300"_s << u"300.00"_s << true;
    QTest::newRow("unreadable counts 0") << QStringList{u"300"_s, u"abc"_s} << u"300"_s << u"300.00"_s << true;
    // "!x" types x into the cell as the operator does.
    QTest::newRow("typed beyond range: no footer total")
        << QStringList{u"300"_s, u"!99999999"_s} << u"300"_s << u"300.00"_s << false;
    // 9999999.9999 is still accepted as typed, and the sum may go past it: 300 + 9999999.9999 =
    // 10000299.9999, which two decimals show as 10000300.00.
    QTest::newRow("typed within range") << QStringList{u"300"_s, u"!9999999.9999"_s} << u"10000299.9999"_s
                                        << u"10000300.00"_s << true;
    // The fifth decimal rounds 9999999.99999 up to 10000000, one step past what is accepted. The
    // line then adds nothing to the total, and the footer has no value to show.
    QTest::newRow("typed, rounds beyond range") << QStringList{u"300"_s, u"!9999999.99999"_s} << u"300"_s
                                                << u"300.00"_s << false;
}

void SettlementBillTest::total()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, total);
    QFETCH(QString, shown);
    QFETCH(bool, footer);
    const TMoneyKind& k = MoneyKind(mkReceipt);
    TBillGridData g = gridWith(k, {});
    for (int i = 0; i < amounts.size(); ++i) {
        // Each line is first filled from a document, so it is complete and only the amount, or the
        // cell emptied for "~", differs from a normal line.
        FillOpenDocuments(g, k, {doc(k, u"A.%1"_s.arg(i + 1))}, i + 1);
        QString a = amounts[i];
        if (a.startsWith(u'~')) {
            a.remove(0, 1);
            g.SetCells(C::Settled, i + 1, QString());
        }
        // SetTypedText goes the way of the operator's typing, SetCells the way of the program's
        // own writing. Only the "!" cases need the former, for their amounts out of range.
        if (a.startsWith(u'!'))
            g.SetTypedText(C::ThisGet, i + 1, a.mid(1));
        else
            g.SetCells(C::ThisGet, i + 1, a);
    }
    QCOMPARE(SettlementTotal(g).ToString(), total);
    QCOMPARE(SettlementTotal(g).Format(u"0.00"_s), shown);
    // The two functions part when a typed amount is out of range: SettlementTotal still returns
    // the sum of the other lines, while SettlementFooterTotal returns no value.
    QCOMPARE(SettlementFooterTotal(g).has_value(), footer);
    if (footer)
        QCOMPARE(*SettlementFooterTotal(g), SettlementTotal(g));
}

void SettlementBillTest::checkInput_data()
{
    addKinds();
    QTest::addColumn<QString>("change");
    QTest::addColumn<TSettlementFault>("fault");
    QTest::addColumn<QString>("message");

    // Each row starts from a complete input and applies `change`, a list of key=value pairs. Rows
    // that break two things at once fix the order of the checks: number before handler, account
    // before partner.
    const auto row = [](TMoneyKindId id, const char* name, const QString& change, TSettlementFault f,
                        const QString& msg) {
        QTest::newRow(qPrintable(QString::fromLatin1(id == mkReceipt ? "receipt " : "payment ") +
                                 QString::fromUtf8(name)))
            << id << change << f << msg;
    };
    const QString incomplete = u"表格中的业务单据信息填写不完整。"_s;
    for (TMoneyKindId id : {mkReceipt, mkPayment}) {
        const bool r = id == mkReceipt;
        row(id, "complete", {}, sfNone, {});
        row(id, "no number", u"number="_s, sfNumber, u"单据编号不能为空。"_s);
        row(id, "number before handler", u"number=;handler="_s, sfNumber, u"单据编号不能为空。"_s);
        row(id, "no handler", u"handler="_s, sfHandler, u"请选择经手人。"_s);
        row(id, "no account", u"account="_s, sfAccount, r ? u"请选择收入帐户。"_s : u"请选择付款银行。"_s);
        row(id, "no account with the advance option", u"account=;advance=1;balance=1000"_s, sfAccount,
            r ? u"请选择收入帐户。"_s : u"请选择付款银行。"_s);
        row(id, "account before partner", u"account=;partner="_s, sfAccount,
            r ? u"请选择收入帐户。"_s : u"请选择付款银行。"_s);
        row(id, "no partner", u"partner="_s, sfPartner,
            r ? u"请选择待收款的客户名称。"_s : u"请选择待付款的供应商名称。"_s);
        const QString shortText = r ? u"客户预收款余额不足结算本次单据，请取消使用预收款结算。"_s
                                    : u"预付款余额不足结算本次单据，请取消使用预付款结算。"_s;
        // The single line's amount is set to the limit or 0.01 above it. An advance equal to the
        // total is enough; the limits themselves are just two different figures for the two kinds.
        const QString limit = r ? u"500"_s : u"200"_s, over = r ? u"500.01"_s : u"200.01"_s;
        row(id, "advance equal to the total", u"advance=1;balance=%1;amount=%1"_s.arg(limit), sfNone, {});
        row(id, "advance short", u"advance=1;balance=%1;amount=%2"_s.arg(limit, over), sfAdvance, shortText);
        // Two lines of 10.004 make 20.008, more than the 20.00 at hand. Adding them as displayed
        // would give 20.00 and let the document through.
        row(id, "advance short by the exact total", u"advance=1;balance=20.00;amount=10.004;second=10.004"_s,
            sfAdvance, shortText);
        // The same amount over a balance of 0 passes when the advance is not used, so the balance
        // is looked at only with the option on.
        row(id, "balance not asked without the option", u"balance=0;amount=%1"_s.arg(over), sfNone, {});
        row(id, "amount empty", u"amount="_s, sfLines, incomplete);
        row(id, "amount unreadable", u"amount=1.2.3"_s, sfLines, incomplete);
        row(id, "kind empty", u"kindtext="_s, sfLines, incomplete);
        row(id, "no line", u"nolines=1"_s, sfLines, incomplete);
        // Zero and negative amounts pass this check because it does not know the stored documents.
        // Whether the sign and size suit a document is decided by CheckSettledDocuments.
        row(id, "zero amount", u"amount=0"_s, sfNone, {});
        row(id, "negative amount", u"amount=-5"_s, sfNone, {});
    }
}

void SettlementBillTest::checkInput()
{
    QFETCH(TMoneyKindId, kind);
    QFETCH(QString, change);
    QFETCH(TSettlementFault, fault);
    QFETCH(QString, message);
    const TMoneyKind& k = MoneyKind(kind);

    // "account=" puts the key into the map with an empty value, and value() then returns that
    // empty text instead of the default. This is how a row empties a field, while a key not
    // mentioned keeps the complete input's value.
    QMap<QString, QString> c;
    for (const QString& part : change.split(u';', Qt::SkipEmptyParts))
        c.insert(part.section(u'=', 0, 0), part.section(u'=', 1));
    TSettlementInput in;
    in.billCode = c.value(u"number"_s, k.numberPrefix + u"20260305-00001"_s);
    in.handler = c.value(u"handler"_s, u"张三"_s);
    in.account = c.value(u"account"_s, u"1)现金)B1"_s);
    in.partner = c.value(u"partner"_s, u"K1)客户一"_s);
    in.advance = c.value(u"advance"_s) == u"1"_s;
    in.advanceBalance = M(c.value(u"balance"_s, u"0"_s));
    TBillGridData g = gridWith(k, c.contains(u"nolines"_s) ? QStringList() : QStringList{u"A.1"_s});
    // Tested with contains() because an empty amount is a case of its own; without the key the
    // cell keeps the 100 that the pick filled in.
    if (c.contains(u"amount"_s))
        g.SetCells(C::ThisGet, 1, c.value(u"amount"_s));
    if (c.contains(u"kindtext"_s))
        g.SetCells(C::Kind, 1, c.value(u"kindtext"_s));
    if (c.contains(u"second"_s)) {
        FillOpenDocuments(g, k, {doc(k, u"A.2"_s)}, 2);
        g.SetCells(C::ThisGet, 2, c.value(u"second"_s));
    }
    // The fault tells which part of the window is at fault and the message what the operator
    // reads; both are compared, as several faults of the lines share one text.
    const TSettlementCheck r = CheckSettlementInput(k, in, g);
    QCOMPARE(r.fault, fault);
    QCOMPARE(r.message, message);
}

void SettlementBillTest::savedChecks_data()
{
    AddEngineColumn();
    addKinds();
    QTest::addColumn<QStringList>("lines"); // placeholder|amount
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("fault"); // "" none, "open" + number, "partner" + number

    struct Row {
        const char* name;
        QStringList lines;
        QString partner;
        QString fault;
    };
    // The amounts refer to seed(): A.1 has 300 outstanding, A.2 300, R.1 -100, O.1 400. The case
    // with two lines takes 200 and 100.0001 of A.1, each within 300 but 300.0001 together, so the
    // lines of one document must be summed before the comparison.
    const QList<Row> rows{
        {"whole outstanding", {u"A.1|300"_s}, u"K1"_s, {}},
        {"zero", {u"A.1|0"_s}, u"K1"_s, {}},
        {"beyond by a ten-thousandth", {u"A.1|300.0001"_s}, u"K1"_s, u"open A.1"_s},
        {"wrong sign", {u"A.1|-1"_s}, u"K1"_s, u"open A.1"_s},
        {"return whole", {u"R.1|-100"_s}, u"K1"_s, {}},
        {"return positive", {u"R.1|1"_s}, u"K1"_s, u"open R.1"_s},
        {"return beyond", {u"R.1|-100.0001"_s}, u"K1"_s, u"open R.1"_s},
        {"opening whole", {u"O.1|400"_s}, u"K1"_s, {}},
        {"two lines of one document beyond", {u"A.2|200"_s, u"A.1|200"_s, u"A.1|100.0001"_s}, u"K1"_s,
         u"open A.1"_s},
        {"another partner's document", {u"A.2|10"_s, u"A.9|10"_s}, u"K1"_s, u"partner A.9"_s},
        {"documents of the partner named in the header", {u"A.1|10"_s}, u"K2"_s, u"partner A.1"_s},
        {"draft document", {u"A.8|10"_s}, u"K1"_s, u"partner A.8"_s},
        {"missing document", {u"A.77|10"_s}, u"K1"_s, u"partner A.77"_s},
    };
    for (const QString& engine : Engines())
        for (TMoneyKindId id : {mkReceipt, mkPayment})
            for (const Row& r : rows)
                EngineRow(engine, u"%1 %2"_s.arg(id == mkReceipt ? u"receipt"_s : u"payment"_s, QString::fromUtf8(r.name)))
                    << id << r.lines << r.partner << r.fault;
}

void SettlementBillTest::savedChecks()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    QFETCH(QStringList, lines);
    QFETCH(QString, partner);
    QFETCH(QString, fault);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);

    // `this->` is needed because QFETCH has declared a local `lines` that hides the member
    // function.
    const TSettlementCheck r = CheckSettledDocuments(*con_, k, partner, this->lines(k, lines));
    // Stays empty when no fault is expected, and the last check then demands ok(). The message for
    // the amount differs between receipt and payment; the one for the partner is the same and also
    // covers drafts and missing documents.
    QString expected;
    if (fault.startsWith(u"open"_s))
        expected = (kind == mkReceipt ? u"本次收款须与未收金额同号且不超过未收金额，请重新填写。单号："_s
                                      : u"本次付款须与未付金额同号且不超过未付金额，请重新填写。单号："_s) +
                   codeOf(k, fault.section(u' ', 1));
    else if (fault.startsWith(u"partner"_s))
        expected = u"表格中的业务单据不是该往来单位已审核的单据，请重新选择。单号："_s + codeOf(k, fault.section(u' ', 1));
    QCOMPARE(r.message, expected);
    QCOMPARE(r.ok(), expected.isEmpty());
}

void SettlementBillTest::saveAndLoad_data()
{
    AddEngineColumn();
    addKinds();
    for (const QString& engine : Engines())
        for (TMoneyKindId id : {mkReceipt, mkPayment})
            EngineRow(engine, id == mkReceipt ? u"receipt"_s : u"payment"_s) << id;
}

void SettlementBillTest::saveAndLoad()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);

    // Picked into lines 1, 3 and 4 of a grid whose second line was deleted
    // (SH 1, 3, 4), the amounts of line 3 typed beyond the display format.
    TBillGridData g = gridWith(k, {});
    FillOpenDocuments(g, k, {doc(k, u"A.1|520|20|200"_s), doc(k, u"R.1|-100"_s), doc(k, u"A.2|300"_s)}, 1);
    g.SetCells(C::SH, 2, u"3"_s);
    g.SetCells(C::SH, 3, u"4"_s);
    g.SetCells(C::ThisGet, 3, u"10.004"_s);
    g.SetCells(C::Note, 1, u"首付"_s);
    // 300 - 100 + 10.004 = 210.004. Stored and shown totals differ on purpose, so that the
    // read-back below can tell which of the two was saved.
    const Money total = SettlementTotal(g);
    QCOMPARE(total.ToString(), u"210.004"_s);
    QCOMPARE(total.Format(u"0.00"_s), u"210.00"_s);

    TSettlementHeader h = header();
    h.advance = true;
    const TTradingSaveOutcome added = SaveNewSettlement(*con_, k, h, SettlementLinesFromGrid(g));
    QCOMPARE(added.result, tsSaved);
    QVERIFY(added.billCode.startsWith(k.numberPrefix));
    const QString a1 = codeOf(k, u"A.1"_s), r1 = codeOf(k, u"R.1"_s), a2 = codeOf(k, u"A.2"_s);
    const QString sale = k.settledKinds[0].kindText, ret = k.settledKinds[1].kindText;
    // The snapshot: columns 3 and 6 as shown, the return negated.
    QCOMPARE(stored(k, added.billCode),
             (QStringList{u"1:%1:%2:300:520:200:首付"_s.arg(a1, sale), u"3:%1:%2:-100:-100:0:"_s.arg(r1, ret),
                          u"4:%1:%2:10.004:300:0:"_s.arg(a2, sale)}));
    // Handler, note and advance flag have different column names in the two header tables, so the
    // kind supplies them. The partner and account texts are expected back split into their parts.
    QSqlQuery q = con_->Exec(u"SELECT %1, UnitCode, TheUnit, BankID, BankName, BankCode, %2, %3, GetedMoney, IsSH, "
                             "OperMan, dDate FROM %4 WHERE BillCode = :c"_s.arg(k.handlerColumn, k.noteColumn,
                                                                             k.advanceColumn, k.headerTable),
                             {{u"c"_s, added.billCode}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"张三"_s);
    QCOMPARE(q.value(1).toString() + u'|' + q.value(2).toString(), u"K1|客户一"_s);
    QCOMPARE(q.value(3).toInt(), bank_);
    QCOMPARE(q.value(4).toString() + u'|' + q.value(5).toString(), u"现金|B1"_s);
    QCOMPARE(q.value(6).toString(), u"三月货款"_s);
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(Money::fromVariant(q.value(8)).ToString(), u"210.004"_s); // exact, not as shown
    QCOMPARE(q.value(9).toInt(), 0);
    QCOMPARE(q.value(10).toString(), u"tester"_s);
    q.finish();

    // Someone settles 50 more of A.1 meanwhile: the edit shows the current
    // amounts, the rows after the last line numbered on from its SH.
    exec(u"UPDATE %1 SET GetedMoney = 250 * 10000 WHERE BillCode = :c"_s.arg(k.settledKinds[0].table),
         {{u"c"_s, a1}});
    // A fresh grid stands for the edit window opened later. Its contents come from the stored
    // lines and from the settled documents as they are now, not from the snapshot kept at the
    // first save.
    TBillGridData e = gridWith(k, {});
    QCOMPARE(LoadSettlementLines(*con_, k, added.billCode, e, u"0.00"_s), 3);
    QStringList shown;
    for (int row = 1; row <= 4; ++row) {
        QStringList cells;
        for (int col = C::SH; col <= C::Note; ++col)
            cells << e.Cells(col, row);
        shown << cells.join(u'|');
    }
    // A.1 now has 250 settled and 250 outstanding, yet the stored 300 comes back unchanged:
    // loading does not cut an amount down to what is still open. A.2 shows 10.00 for its 10.004,
    // and the empty line after SH 4 is numbered 5.
    QCOMPARE(shown, (QStringList{u"1|%1|%2|520.00|20.00|500.00|250.00|250.00|300.00|首付"_s.arg(a1, sale),
                                 u"3|%1|%2|-100.00|0.00|-100.00|0.00|-100.00|-100.00|"_s.arg(r1, ret),
                                 u"4|%1|%2|300.00|0.00|300.00|0.00|300.00|10.00|"_s.arg(a2, sale),
                                 u"5|||||||||"_s}));
    QCOMPARE(e.Value(C::ThisGet, 3), M(u"10.004"_s)); // the exact amount behind the cell

    // The edit: the return's line deleted, A.2 replaced by the opening
    // balance; the number stays, the lines become exactly the grid's.
    e.DeleteRow(2);
    FillOpenDocuments(e, k, {doc(k, u"O.1|400"_s)}, 2);
    // Brought down from 300 because only 250 of A.1 is still open and the save checks the amounts
    // again.
    e.SetCells(C::ThisGet, 1, u"250"_s);
    e.SetCells(C::ThisGet, 2, u"0.5"_s);
    h.billCode = added.billCode;
    h.advance = false;
    const TTradingSaveOutcome edited = SaveEditedSettlement(*con_, k, h, SettlementLinesFromGrid(e));
    QCOMPARE(edited.result, tsSaved);
    QCOMPARE(edited.billCode, added.billCode);
    const QString o1 = codeOf(k, u"O.1"_s), opening = k.settledKinds[2].kindText;
    // The return's line is gone, and A.1's line carries a new snapshot with 250 settled where the
    // first save had recorded 200.
    QCOMPARE(stored(k, added.billCode), (QStringList{u"1:%1:%2:250:520:250:首付"_s.arg(a1, sale),
                                                     u"4:%1:%2:0.5:400:0:"_s.arg(o1, opening)}));
    // The header's total follows the new lines, 250 + 0.5.
    QCOMPARE(Money::fromVariant(con_->Scalar(u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable),
                                             {{u"c"_s, added.billCode}}))
                 .ToString(),
             u"250.5"_s);

    // A second document draws a fresh number.
    const TTradingSaveOutcome second = SaveNewSettlement(*con_, k, header(), SettlementLinesFromGrid(g));
    QVERIFY(second.billCode != added.billCode);
}

// A line whose document is gone, or whose kind text names no kind, is read
// back in its place with zeros, so that an edit does not drop it unseen.
void SettlementBillTest::loadKeepsUnmatchedLines()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);
    // The only line written through the save, with SH 2 so that the lines added below come after
    // it.
    const TTradingSaveOutcome added = SaveNewSettlement(*con_, k, header(), lines(k, {u"A.2|30|2"_s}));
    // Writes straight into the line table, as the save would refuse a document that does not exist
    // or whose kind is unknown.
    const auto line = [&](int sh, const QString& bus, const QString& type) {
        exec(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES (:c, :sh, :b, :t, :g)"_s.arg(
                 k.lineTable),
             {{u"c"_s, added.billCode}, {u"sh"_s, sh}, {u"b"_s, bus}, {u"t"_s, type}, {u"g"_s, M(u"5"_s).toVariant()}});
    };
    // SH 5 is inserted before SH 3, so reading the lines back in the right order depends on SH and
    // not on the order of insertion. A.77 is not among the seeded documents.
    line(5, codeOf(k, u"A.77"_s), k.settledKinds[0].kindText);
    line(3, u"QT.1"_s, u"其它单据"_s);
    TBillGridData g = gridWith(k, {});
    QCOMPARE(LoadSettlementLines(*con_, k, added.billCode, g, u"0.00"_s), 3);
    QStringList shown;
    for (int row = 1; row <= 4; ++row) {
        QStringList cells;
        for (int col = C::SH; col <= C::ThisGet; ++col)
            cells << g.Cells(col, row);
        shown << cells.join(u'|');
    }
    const QString sale = k.settledKinds[0].kindText;
    // The unmatched lines show zeros for what would come from the document but keep their own
    // 5.00. The next empty line is numbered 6, after the highest SH loaded and not after the count
    // of lines.
    QCOMPARE(shown, (QStringList{u"2|%1|%2|300.00|0.00|300.00|0.00|300.00|30.00"_s.arg(codeOf(k, u"A.2"_s), sale),
                                 u"3|QT.1|其它单据|0.00|0.00|0.00|0.00|0.00|5.00"_s,
                                 u"5|%1|%2|0.00|0.00|0.00|0.00|0.00|5.00"_s.arg(codeOf(k, u"A.77"_s), sale),
                                 u"6||||||||"_s}));
}

void SettlementBillTest::editOfReviewedRefused_data() { saveAndLoad_data(); }

void SettlementBillTest::editOfReviewedRefused()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);
    const TTradingSaveOutcome added = SaveNewSettlement(*con_, k, header(), lines(k, {u"A.1|100"_s}));
    const QStringList before = stored(k, added.billCode);
    // Reviewed on another workstation after this window read it.
    exec(u"UPDATE %1 SET IsSH = 1 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, added.billCode}});
    // Partner and lines both differ from what is stored, so a partial write would show. A.2
    // belongs to K1, so K2 would be refused for that as well; expecting tsReviewed shows that the
    // reviewed state is reported first.
    TSettlementHeader h = header(u"K2)客户二"_s);
    h.billCode = added.billCode;
    const TTradingSaveOutcome r = SaveEditedSettlement(*con_, k, h, lines(k, {u"A.2|50"_s}));
    QCOMPARE(r.result, tsReviewed);
    QCOMPARE(stored(k, added.billCode), before);
    // The lines alone would not show a header that had been rewritten, so its partner is checked
    // too.
    QCOMPARE(con_->Scalar(u"SELECT UnitCode FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable),
                          {{u"c"_s, added.billCode}})
                 .toString(),
             u"K1"_s);
}

// What another workstation does between the window's check and the save:
// the save checks the named documents and the account again inside its
// transaction, and a document or account that no longer qualifies stores
// nothing, new or edited.
void SettlementBillTest::checkedInsideTheSave_data()
{
    AddEngineColumn();
    addKinds();
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("placeholder"); // the document the line settles by 300
    QTest::addColumn<QString>("meanwhile");   // %1 the document's table, :c its number
    QTest::addColumn<QString>("fault");       // "partner", "open", "account"
    struct Row {
        const char* name;
        const char* placeholder;
        QString meanwhile;
        const char* fault;
    };
    // The account row has no %1 but still uses :c, because the test binds that parameter for every
    // statement. A document number matches no account number, so the condition deletes the seeded
    // account. Settling 250 of A.2's 300 leaves 50, less than the 300 on the line.
    const QList<Row> rows{
        {"opening balance deleted", "O.1", u"DELETE FROM %1 WHERE BillCode = :c"_s, "partner"},
        {"its number now another partner's balance", "O.1", u"UPDATE %1 SET UnitCode = 'K2' WHERE BillCode = :c"_s,
         "partner"},
        {"document un-reviewed", "A.2", u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s, "partner"},
        {"document un-reviewed and deleted", "A.2", u"DELETE FROM %1 WHERE BillCode = :c"_s, "partner"},
        {"document settled further", "A.2", u"UPDATE %1 SET GetedMoney = 250 * 10000 WHERE BillCode = :c"_s, "open"},
        {"account deleted", "A.2", u"DELETE FROM ZlBank WHERE BankCode <> :c"_s, "account"},
    };
    // Two kinds, new and edited, and six changes make 24 rows for each engine.
    for (const QString& engine : Engines())
        for (TMoneyKindId id : {mkReceipt, mkPayment})
            for (bool edit : {false, true})
                for (const Row& r : rows)
                    EngineRow(engine, u"%1 %2 %3"_s.arg(id == mkReceipt ? u"receipt"_s : u"payment"_s,
                                                         edit ? u"edit"_s : u"new"_s, QString::fromUtf8(r.name)))
                        << id << edit << QString::fromLatin1(r.placeholder)
                        << r.meanwhile << QString::fromLatin1(r.fault);
}

void SettlementBillTest::checkedInsideTheSave()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    QFETCH(bool, edit);
    QFETCH(QString, placeholder);
    QFETCH(QString, meanwhile);
    QFETCH(QString, fault);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);
    const QString code = codeOf(k, placeholder);
    const QList<TSettlementLine> ls = lines(k, {placeholder + u"|300"_s});
    // The line has to be acceptable at this point; otherwise the refusal further down could not be
    // put down to what happened in between.
    QVERIFY(CheckSettledDocuments(*con_, k, u"K1"_s, ls).ok()); // what the window checked

    TSettlementHeader h = header();
    QStringList before;
    if (edit) {
        // The draft to be edited is saved before the change is made, since a deleted account would
        // refuse this save as well. It settles A.1, which the changes to a document do not touch.
        h.billCode = SaveNewSettlement(*con_, k, header(), lines(k, {u"A.1|10"_s})).billCode;
        before = stored(k, h.billCode);
    }
    // arg is applied only where the text has a place for the table's name, because QString::arg
    // warns when there is nothing to replace.
    exec(meanwhile.contains(u"%1"_s) ? meanwhile.arg(SettledKindOfBillCode(k, code)->table) : meanwhile,
         {{u"c"_s, code}});
    const TTradingSaveOutcome r = edit ? SaveEditedSettlement(*con_, k, h, ls) : SaveNewSettlement(*con_, k, h, ls);
    const QString expected =
        fault == u"account"_s ? u"找不到本单据的结算帐户。"_s
        : fault == u"open"_s  ? (kind == mkReceipt ? u"本次收款须与未收金额同号且不超过未收金额，请重新填写。单号："_s
                                                   : u"本次付款须与未付金额同号且不超过未付金额，请重新填写。单号："_s) +
                                   code
                              : u"表格中的业务单据不是该往来单位已审核的单据，请重新选择。单号："_s + code;
    QCOMPARE(r.result, tsRefused);
    QCOMPARE(SaveRefusalText(r), expected);
    QVERIFY(!con_->InTransaction());
    // Whole tables are counted, so a header stored without its lines would be noticed too. For an
    // edit the one header and one line are those of the draft saved above.
    QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM %1"_s.arg(k.headerTable)).toInt(), edit ? 1 : 0);
    QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM %1"_s.arg(k.lineTable)).toInt(), edit ? 1 : 0);
    if (edit)
        QCOMPARE(stored(k, h.billCode), before);
}

// On the server the save locks the documents it names: an un-review that
// another workstation has under way holds the save until it ends (here
// until the save's statement time runs out), so the save never stores a
// line whose document is about to be un-reviewed and deleted.
void SettlementBillTest::namedRowsLockedOnTheServer()
{
    QFETCH(TMoneyKindId, kind);
    // Runs on the server alone, as the row locks tested here are the server's.
    JXC_OPEN_ENGINE(u"pg"_s);
    const TMoneyKind& k = MoneyKind(kind);
    const QString code = codeOf(k, u"A.2"_s);
    // A connection of its own to the same database, in the part of the other workstation. On con_
    // itself the update would belong to the same session and hold nothing up.
    TAdoConnection other;
    other.Open(PgServer::Params(db_.ServerDatabase()));
    {
        // The update is left uncommitted, so its row stays locked until the block ends. The
        // rollback then also restores IsSH, without which the last save would be refused for an
        // un-reviewed document.
        TTransaction held(other); // rolled back when the block ends
        QCOMPARE(other.Execute(u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s.arg(k.settledKinds[0].table),
                               {{u"c"_s, code}}),
                 1);
        // A short limit turns the wait for the lock into an error instead of letting the test
        // hang; the limit is raised again for the save that has to succeed.
        con_->SetCommandTimeout(1);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SaveNewSettlement(*con_, k, header(), lines(k, {u"A.2|300"_s})));
        con_->SetCommandTimeout(30);
    }
    // The save that ran out of time must not leave a header behind.
    QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM %1"_s.arg(k.headerTable)).toInt(), 0);
    // Once the other workstation is done, the save goes through.
    QCOMPARE(SaveNewSettlement(*con_, k, header(), lines(k, {u"A.2|300"_s})).result, tsSaved);
}

// The account's name and number are stored as its row holds them, also a
// name with ")" in it, new and edited.
void SettlementBillTest::accountFromItsRow()
{
    QFETCH(QString, engine);
    QFETCH(TMoneyKindId, kind);
    JXC_OPEN_ENGINE(engine);
    const TMoneyKind& k = MoneyKind(kind);
    // The name contains ")", the very character that parts the fields of the account text. Cutting
    // the name out of that text would store it wrongly.
    exec(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('工商银行(城东支行)', '6222-01', 0)"_s);
    const QVariant id = con_->Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = '6222-01'"_s);
    // Joins the three stored fields into one text, so that each comparison covers the iID, the
    // name and the number together.
    const auto account = [&](const QString& billCode) {
        return con_->Scalar(u"SELECT BankID || '|' || BankName || '|' || BankCode FROM %1 WHERE BillCode = :c"_s.arg(
                                k.headerTable),
                            {{u"c"_s, billCode}})
            .toString();
    };
    TSettlementHeader h = header();
    h.account = BankAccountText(id, u"工商银行(城东支行)"_s, u"6222-01"_s);
    h.billCode = SaveNewSettlement(*con_, k, h, lines(k, {u"A.2|10"_s})).billCode;
    QCOMPARE(account(h.billCode), id.toString() + u"|工商银行(城东支行)|6222-01"_s);
    // Edited back to the first account, under a text that no longer matches its row.
    h.account = u"%1)旧名称)旧号"_s.arg(bank_);
    QCOMPARE(SaveEditedSettlement(*con_, k, h, lines(k, {u"A.2|10"_s})).result, tsSaved);
    QCOMPARE(account(h.billCode), u"%1|现金|B1"_s.arg(bank_));
}

JXC_TEST(SettlementBillTest)

} // namespace tst_SettlementBillTest
#include "tst_SettlementBillTest.moc"

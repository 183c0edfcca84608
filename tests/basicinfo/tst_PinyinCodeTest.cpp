// The pinyin code that goods, partners and employees store: a name whose
// numbered symbols or Greek letters give two letters each makes a code
// longer than the IMCode column; the save, the edit and the list's rebuild
// store it cut to the column on both engines instead of failing.
#include "basicinfo/ClassesFixture.h"
#include "basicinfo/EmployeeRules.h"
#include "basicinfo/GoodsRules.h"
#include "basicinfo/PartnerRules.h"
#include "basicinfo/PinyinCode.h"
#include "core/PinYin.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"

#include <functional>

namespace tst_PinyinCodeTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The builders, the rebuild calls and the read-back query share this code, so the update and the
// rebuild reach the same record that the insert stored.
const QString kCode = u"C1"_s;

// How one kind of record is stored: added, edited and rebuilt with the
// code an editor computes from the whole name.
struct TKind {
    // Both names are pasted into SQL text, so they have to be plain identifiers; the table name
    // also selects the rule in StoredIMCode.
    QString table, codeColumn;
    // Insert and update receive a finished code, as an editor would hand it over, while rebuild
    // gets the name alone and must compute the code itself.
    std::function<void(TAdoConnection&, const QString& name, const QString& imCode)> insert, update;
    std::function<void(TAdoConnection&, const QString& name)> rebuild;
};

// The class text begins with 1, the MainID of the class row that the test adds before the insert.
TGoodsInput goodsInput(const QString& name, const QString& imCode)
{
    TGoodsInput in;
    in.SpCode = kCode;
    in.SpName = name;
    in.ClassText = u"1)文具"_s;
    in.SpState = kSpStateOn;
    in.IMCode = imCode;
    return in;
}

TPartnerInput partnerInput(const QString& name, const QString& imCode)
{
    TPartnerInput in;
    in.code = kCode;
    in.name = name;
    in.state = kCusStateOn;
    in.type = kCusTypeCustomer;
    in.imCode = imCode;
    return in;
}

TEmployeeInput employeeInput(const QString& name, const QString& imCode)
{
    TEmployeeInput in;
    in.code = kCode;
    in.name = name;
    in.sex = kEmpSexMale;
    in.state = kEmpStateIn;
    in.imCode = imCode;
    return in;
}

// Maps a table name to its rules calls. A name other than ZlSpInfo or ZlCustom falls through to
// the employee calls, so a fourth kind needs its own branch before the last return.
TKind kindOf(const QString& table)
{
    // Captured by value because the lambdas are called after this function has returned.
    const QDateTime now = QDateTime::currentDateTime();
    if (table == u"ZlSpInfo"_s)
        return {table, u"SpCode"_s,
                [now](TAdoConnection& c, const QString& n, const QString& im) {
                    InsertGoods(c, GoodsValuesOf(goodsInput(n, im)), u"张会计"_s, now);
                },
                [now](TAdoConnection& c, const QString& n, const QString& im) {
                    UpdateGoods(c, GoodsValuesOf(goodsInput(n, im)), u"张会计"_s, now);
                },
                [](TAdoConnection& c, const QString& n) { RebuildIMCodes(c, {{kCode, n}}); }};
    if (table == u"ZlCustom"_s)
        return {table, u"CusCode"_s,
                [](TAdoConnection& c, const QString& n, const QString& im) { InsertPartner(c, partnerInput(n, im)); },
                [](TAdoConnection& c, const QString& n, const QString& im) { UpdatePartner(c, partnerInput(n, im)); },
                [](TAdoConnection& c, const QString& n) { RebuildPartnerIMCodes(c, {{kCode, n}}); }};
    return {table, u"EmpCode"_s,
            [](TAdoConnection& c, const QString& n, const QString& im) { InsertEmployee(c, employeeInput(n, im)); },
            [](TAdoConnection& c, const QString& n, const QString& im) { UpdateEmployee(c, employeeInput(n, im)); },
            [](TAdoConnection& c, const QString& n) { RebuildEmployeeIMCodes(c, {{kCode, n}}); }};
}

} // namespace

class PinyinCodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedCodeFitsItsColumn_data();
    void storedCodeFitsItsColumn();
};

// Crosses the engines with three tables and four names, which gives twelve rows for each engine.
void PinyinCodeTest::storedCodeFitsItsColumn_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    // The expected codes show a column of 50 characters. Fifty ⑩ make 100 digits, of which 25
    // pairs stay. GB and 24 pairs fill all 50, so θ is dropped. G and 24 pairs make 49, so just
    // the first letter of θ fits. In the short name the space and the hyphen give nothing, which
    // leaves ZGA1.
    const struct {
        const char* tag;
        QString name, stored;
    } names[] = {
        {"fifty ⑩ give a hundred digits", QString(50, u'⑩'), QString(u"10"_s).repeated(25)},
        {"Ⅻ and θ among Chinese", u"钢笔"_s + QString(24, u'Ⅻ') + u"θ"_s,
         u"GB"_s + QString(u"12"_s).repeated(24)},
        {"θ at the cut keeps its first letter", u"钢"_s + QString(24, u'⑩') + u"θ"_s,
         u"G"_s + QString(u"10"_s).repeated(24) + u"T"_s},
        {"a short name whole", u"中国 A-1"_s, u"ZGA1"_s},
    };
    for (const QString& engine : Engines())
        for (const char* table : {"ZlSpInfo", "ZlCustom", "ZlEmployee"})
            for (const auto& n : names)
                EngineRow(engine, QString::asprintf("%s: %s", table, n.tag))
                    << QString::fromLatin1(table) << n.name << n.stored;
}

void PinyinCodeTest::storedCodeFitsItsColumn()
{
    JXC_FETCH_ENGINE();
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    EngineAccount db(engine);
    const TKind k = kindOf(table);
    TAdoConnection& con = db.data.ADOCon;
    // Asks the database anew at each call, so the comparisons see the stored value and not the one
    // passed in.
    auto storedCode = [&] {
        return con.Scalar(u"SELECT IMCode FROM %1 WHERE %2 = :c"_s.arg(table, k.codeColumn), {{u"c"_s, kCode}})
            .toString();
    };
    // The code of the whole name, as it was computed before it is stored.
    const QString whole = GetIMCode(name, imMarkUnreadable, 255);
    // The expected value must be the start of the whole code, which proves a cut and not some
    // other code.
    QVERIFY(whole.startsWith(stored));

    // The cutting rule is checked alone first, so a failure here is told apart from one in the
    // three ways of storing.
    QCOMPARE(StoredIMCode(table, name), stored);
    // A goods record is stored only under a class that exists.
    if (table == u"ZlSpInfo"_s)
        db.exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) SELECT 1, 0, '文具' "
                "WHERE NOT EXISTS (SELECT 1 FROM ZlSpClass WHERE MainID = 1)"_s);
    // The uncut code is passed on purpose: the cutting has to happen on the way into the table.
    k.insert(con, name, whole);
    QCOMPARE(storedCode(), stored);
    // Clears what the insert left; otherwise the next comparison would pass even if the update
    // wrote no code.
    db.exec(u"UPDATE %1 SET IMCode = NULL"_s.arg(table));
    k.update(con, name, whole);
    QCOMPARE(storedCode(), stored);
    // Cleared again for the same reason, so that the rebuild alone can supply the value.
    db.exec(u"UPDATE %1 SET IMCode = NULL"_s.arg(table));
    k.rebuild(con, name);
    QCOMPARE(storedCode(), stored);
}

JXC_TEST(PinyinCodeTest)

} // namespace tst_PinyinCodeTest
#include "tst_PinyinCodeTest.moc"

// The search bars of the partner and employee lists on both engines: code,
// name and pinyin initials, partial and exact, without regard to letter
// case, and values holding "%", "'" and ")" that match only themselves.
#include "basicinfo/Unit_ZlCustom.h"
#include "basicinfo/Unit_ZlEmployee.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace tst_PartnerEmployeeSearchTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Used for both engines, once for the shared server database and once for each file account set,
// so that the same expected codes hold on both.
void fill(TAdoConnection& con)
{
    // K003 and K004 belong together: if "%" in the search text "50%" worked as a wildcard,
    // "5000号批发" would match as well. K002 holds both the quote and the ")".
    const struct {
        const char16_t *code, *name, *im;
    } partners[] = {
        {u"K001", u"北京华联", u"BJHL"},
        {u"K002", u"O'Neil)商行", u"ONEILSH"},
        {u"K003", u"50%折扣店", u"50ZKD"},
        {u"K004", u"5000号批发", u"5000HPF"},
        {u"K005", u"Abc公司", u"ABCGS"},
    };
    // The values are bound, so the quote in O'Neil reaches the table as it is.
    for (const auto& p : partners)
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, IMCode) VALUES (:c, :n, :i)"_s,
                    {{u"c"_s, QString::fromUtf16(p.code)}, {u"n"_s, QString::fromUtf16(p.name)},
                     {u"i"_s, QString::fromUtf16(p.im)}});
    // E002 holds the quote, E003 the ")" and E004 the "%", each in the name only, so that one
    // search value leads to one employee.
    const struct {
        const char16_t *code, *name, *im;
    } employees[] = {
        {u"E001", u"张三", u"ZS"},
        {u"E002", u"O'Brien", u"OBRIEN"},
        {u"E003", u"李)四", u"LS"},
        {u"E004", u"100%王", u"100W"},
        {u"E005", u"赵六", u"ZL"},
    };
    for (const auto& e : employees)
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, IMCode) VALUES (:c, :n, :i)"_s,
                    {{u"c"_s, QString::fromUtf16(e.code)}, {u"n"_s, QString::fromUtf16(e.name)},
                     {u"i"_s, QString::fromUtf16(e.im)}});
}

// Chooses the field by its caption and searches as the button does; the
// codes the list then shows.
QStringList searchList(TfrmBaseBaseInfoLeftManager& page, TRecordSet& rs, const QString& codeField,
                   const QString& caption, const QString& value, bool exact)
{
    // Opened first, as a user would do, because the caption is then looked up among the entries of
    // the box.
    page.cbbFieldDropDown();
    page.cbbField->setCurrentIndex(page.cbbField->findText(caption));
    // An unknown caption gives a list that equals no expected result and names the caption in the
    // failure. An empty list would let the case that expects no match pass.
    if (page.cbbField->currentIndex() < 0)
        return {u"no field "_s + caption};
    page.edtKey->setText(value);
    // Checked means an exact match here, unchecked a partial one, whatever the name of the box
    // suggests.
    page.cbxLike->setChecked(exact);
    page.btnSearchClick();
    QStringList out;
    // Reads the data set in its listed order without sorting, so the expected codes have to be
    // written in that order too.
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, codeField).AsString();
    return out;
}

} // namespace

class PartnerEmployeeSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void search_data();
    void search();

private:
    // One server database for all rows of the run: filled before the first search and dropped
    // after the last. The searches only read it, so they can share it.
    FilledServerDatabase server_{u"jxc_partnersearch"_s};
};

void PartnerEmployeeSearchTest::initTestCase()
{
    server_.Fill(fill);
}

void PartnerEmployeeSearchTest::cleanupTestCase()
{
    server_.Drop();
}

void PartnerEmployeeSearchTest::search_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("list"); // "partner" or "employee"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("codes");

    struct Case {
        const char* tag;
        QString list, caption, value;
        bool exact;
        QStringList codes;
    };
    // search() compares the list with "partner" and runs any other text as the employee list.
    const QString P = u"partner"_s, E = u"employee"_s;
    // These have to equal the entries of the field box letter for letter, since findText compares
    // exactly. The pinyin caption is the same in both lists.
    const QString pCode = u"编码"_s, pName = u"客户,供应商名称"_s, pIm = u"拼音简码"_s;
    const QString eCode = u"工号"_s, eName = u"姓名"_s, eIm = u"拼音简码"_s;
    // The values are chosen so that a wrong match shows. "K00" is part of all five partner codes,
    // yet an exact search must find none; "z" in lower case must find both ZS and ZL.
    const QList<Case> cases = {
        {"partner code exact, other case", P, pCode, u"k003"_s, true, {u"K003"_s}},
        {"partner code partial", P, pCode, u"00"_s, false, {u"K001"_s, u"K002"_s, u"K003"_s, u"K004"_s, u"K005"_s}},
        {"partner code exact is not partial", P, pCode, u"K00"_s, true, {}},
        {"partner name partial", P, pName, u"华联"_s, false, {u"K001"_s}},
        {"partner name exact", P, pName, u"北京华联"_s, true, {u"K001"_s}},
        {"partner name partial, other case", P, pName, u"aBC"_s, false, {u"K005"_s}},
        {"partner name, percent", P, pName, u"50%"_s, false, {u"K003"_s}},
        {"partner name, quote", P, pName, u"O'N"_s, false, {u"K002"_s}},
        {"partner name, separator", P, pName, u")商"_s, false, {u"K002"_s}},
        {"partner name exact with quote and separator", P, pName, u"o'neil)商行"_s, true, {u"K002"_s}},
        {"partner pinyin partial, lower case", P, pIm, u"bj"_s, false, {u"K001"_s}},
        {"partner pinyin exact", P, pIm, u"ABCGS"_s, true, {u"K005"_s}},
        {"employee code exact, other case", E, eCode, u"e002"_s, true, {u"E002"_s}},
        {"employee code partial", E, eCode, u"4"_s, false, {u"E004"_s}},
        {"employee name partial, other case", E, eName, u"BRI"_s, false, {u"E002"_s}},
        {"employee name exact", E, eName, u"张三"_s, true, {u"E001"_s}},
        {"employee name, percent", E, eName, u"0%"_s, false, {u"E004"_s}},
        {"employee name, quote", E, eName, u"'"_s, false, {u"E002"_s}},
        {"employee name, separator", E, eName, u")"_s, false, {u"E003"_s}},
        {"employee pinyin partial, lower case", E, eIm, u"z"_s, false, {u"E001"_s, u"E005"_s}},
        {"employee pinyin exact", E, eIm, u"zs"_s, true, {u"E001"_s}},
    };
    // Each case runs once per engine, with the same expected codes.
    for (const QString& engine : Engines())
        for (const Case& c : cases)
            EngineRow(engine, c.tag) << c.list << c.caption << c.value << c.exact << c.codes;
}

void PartnerEmployeeSearchTest::search()
{
    QFETCH(QString, engine);
    QFETCH(QString, list);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, codes);

    // Locals go in reverse order: first the driver, then the guard that clears dm, then the data
    // module, and last the folder that holds the file account set.
    TempAppFolder app;
    Tdm data;
    if (engine == u"pg"_s) {
        JXC_REQUIRE_PG();
        data.ADOCon.Open(server_.Params());
        gEngine = TEngine::Server;
    } else {
        // A new account set for each row, filled here. The server rows use the database filled in
        // initTestCase.
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        data.ADOCon.Open(p);
        gEngine = TEngine::File;
        fill(data.ADOCon);
    }
    // The pages reach their data through this global, so it is set before either of them is built.
    dm = &data;
    // A failed check returns from the function at once. The guard still resets both globals, so
    // the next row does not meet a pointer to a data module that is gone.
    auto restore = qScopeGuard([] {
        dm = nullptr;
        gEngine = TEngine::File;
    });
    ModalDriver driver;

    QStringList found;
    if (list == u"partner"_s) {
        // The page lives only in this branch. The codes have been copied into found by the time it
        // goes.
        TfrmZlCustom page;
        page.RefreshRecord(QString());
        found = searchList(page, data.dsQryZlCustom, u"CusCode"_s, caption, value, exact);
    } else {
        TfrmZlEmployee page;
        page.RefreshRecord(QString());
        found = searchList(page, data.dsQryZlEmployee, u"EmpCode"_s, caption, value, exact);
    }
    // Checked before the codes, so that an error box raised by the search is reported with its
    // text and not just as a list that differs.
    QVERIFY2(driver.shown.isEmpty(), qPrintable(driver.messages().join(u'\n')));
    QCOMPARE(found, codes);
    // Closes the data sets while their connection is still there.
    data.CloseAllRecordSets();
}

JXC_TEST(PartnerEmployeeSearchTest)

} // namespace tst_PartnerEmployeeSearchTest
#include "tst_PartnerEmployeeSearchTest.moc"

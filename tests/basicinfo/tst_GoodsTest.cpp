// Goods records: the editor adding (automatic and pinyin codes, the boxes
// kept for the next record), refusing and asking, editing, and changing a
// code through every document line in one transaction; the goods list
// searching, filtering by class and by state, refusing to delete goods that
// documents name, and rebuilding pinyin codes. Both engines where the SQL
// matters.
#include "basicinfo/GoodsRules.h"
#include "basicinfo/Unit_EditSp.h"
#include "basicinfo/Unit_ZlSp.h"
#include "ui/DataGrid.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/UnitBaseEditorRules.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace tst_GoodsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Names the tables whose lines carry a SpCode. GoodsDb empties them for a server run, the code
// change test expects each one to follow the new code, and the delete test makes one row for each.
// A table added here joins all three at once, so it must have BillCode and SpCode columns and
// exist on both engines.
const QStringList kLineTables = {u"CKJH_2"_s, u"CKTH_2"_s, u"SXCH_2"_s, u"SXTH_2"_s,
                                 u"SPRK_2"_s, u"SPCK_2"_s, u"KCPD_2"_s};

// The data module on a fresh SQLite account set or on the test class's
// server database (its goods tables emptied first), with the modal driver.
class GoodsDb {
public:
    // Sets up the globals that the pages and the editor read, so it has to run before any of them
    // is built. pgDb is a reference: the first server row stores the new database's name in it,
    // and later rows reuse that database. The SQLite branch leaves it alone and makes a new file
    // each time.
    GoodsDb(const QString& engine, QString& pgDb)
    {
        // The editor writes this name to OperMan, where addWithAutomaticCode looks for it.
        CurUserName = u"张会计"_s;
        if (engine == u"pg"_s) {
            if (pgDb.isEmpty())
                pgDb = PgServer::CreateDatabase(u"goods"_s);
            data.ADOCon.Open(PgServer::Params(pgDb));
            gEngine = TEngine::Server;
            // PostgreSQL raises a notice when DROP TRIGGER IF EXISTS finds no trigger, and this
            // keeps such notices out of the test output.
            data.ADOCon.Execute(u"SET client_min_messages TO warning"_s);
            // The server database outlives a single test row, so a trigger left behind by an
            // interrupted codeChange row would block later updates of SPRK_2.
            data.ADOCon.Execute(u"DROP TRIGGER IF EXISTS goods_block ON SPRK_2"_s);
            for (const QString& t : kLineTables + QStringList{u"ZlSpInfo"_s, u"ZlSpClass"_s})
                data.ADOCon.Execute(u"DELETE FROM "_s + t);
        } else {
            TConnectionParams p;
            p.fileName = app.CreateAccountSet();
            data.ADOCon.Open(p);
            gEngine = TEngine::File;
        }
        dm = &data;
        // Automatic codes are off by default so that tests can type codes of their own. A test
        // that wants them on must set the global after building GoodsDb, or this line undoes it.
        gAutoSpCode = 0;
        gSpState = 0;
    }
    // Closes the record sets while the connection still exists, then clears dm so that nothing
    // reaches the module once it is gone. gAutoSpCode is left at 1, not at the 0 the constructor
    // sets.
    ~GoodsDb()
    {
        data.CloseAllRecordSets();
        dm = nullptr;
        gEngine = TEngine::File;
        gAutoSpCode = 1;
        gSpState = 0;
        CurUserName.clear();
    }

    int exec(const QString& sql, const TParams& p = {}) { return data.ADOCon.Execute(sql, p); }
    QVariant scalar(const QString& sql, const TParams& p = {}) { return data.ADOCon.Scalar(sql, p); }
    // Sorts in memory rather than with ORDER BY, because the engines may collate differently and
    // the expected lists are compared item by item. Repeated codes stay in the list.
    QStringList codes(const QString& table)
    {
        QStringList out;
        QSqlQuery q = data.ADOCon.Exec(u"SELECT SpCode FROM %1"_s.arg(table));
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    }
    // Inserts straight into the table, past the editor, so no pinyin code is worked out and no
    // price is given. The stock of 5 and the fixed input date are there for the edit test, which
    // checks that saving leaves both as they were.
    void goods(const QString& code, const QString& name, int cls = 3, const QString& state = u"启用"_s,
               const QString& imCode = QString())
    {
        exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpState, IMCode, SpCount, InputDate) "
             "VALUES (:c, :n, :k, :s, :i, :q, :d)"_s,
             {{u"c"_s, code}, {u"n"_s, name}, {u"k"_s, cls}, {u"s"_s, state}, {u"i"_s, imCode},
              {u"q"_s, QVariant::fromValue(Money::FromInt(5))},
              {u"d"_s, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))}});
    }
    void line(const QString& table, const QString& code, const QString& bill = u"B1"_s)
    {
        exec(u"INSERT INTO %1 (BillCode, SpCode) VALUES (:b, :c)"_s.arg(table), {{u"b"_s, bill}, {u"c"_s, code}});
    }
    // Classes: 3 文具 with 5 笔 (holding 9 钢笔) and 7 纸 under it; 4 食品.
    void classes()
    {
        for (const auto& [id, parent, name] : QList<std::tuple<int, int, QString>>{
                 {3, 0, u"文具"_s}, {4, 0, u"食品"_s}, {5, 3, u"笔"_s}, {7, 3, u"纸"_s}, {9, 5, u"钢笔"_s}})
            exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (:i, :p, :n)"_s,
                 {{u"i"_s, id}, {u"p"_s, parent}, {u"n"_s, name}});
    }
    // Opens the shared record set the editor works on, for tests that use the editor without a
    // list page. Rows inserted by SQL afterwards are not in it until it is opened again.
    void openGoods() { data.dsQrySp.Open(data.ADOCon, u"SELECT * FROM ZlSpInfo ORDER BY SpCode"_s); }

    // Declared first so that it is destroyed last: members go in reverse order, and the connection
    // in data has its SQLite file inside this folder.
    TempAppFolder app;
    Tdm data;
    ModalDriver driver;
};

// Must stand before GoodsDb, whose constructor connects to the server for "pg". It is a macro so
// that JXC_REQUIRE_PG acts in the test function itself and not in a helper that would merely
// return to it.
#define ENGINE(engine)                                                                          \
    do {                                                                                        \
        if ((engine) == u"pg"_s)                                                                \
            JXC_REQUIRE_PG();                                                                   \
    } while (0)

// Runs `script` on the editor when it shows, and answers the code prompt
// with `newCode`.
void onEditor(GoodsDb& db, std::function<void(TfrmEditSp&)> script, const QString& newCode = QString())
{
    // The handler outlives this call, so it holds its own copies of script and newCode. Scripts
    // often capture the test's locals by reference, which works because the dialog opens and ends
    // while the test function is still running. Each call of onEditor replaces the previous
    // handler.
    db.driver.onDialog = [script, newCode](QDialog& d) -> int {
        if (auto* ed = qobject_cast<TfrmEditSp*>(&d)) {
            script(*ed);
            // Passes on whatever the script's clicks left. A dialog that nothing closed still has
            // the result 0, which is Rejected, so a refused save comes back as a cancelled editor.
            return ed->result();
        }
        // The prompt opens while the script is still inside its click on btn1, so this handler is
        // entered a second time before the editor's turn has ended.
        if (d.objectName() == u"frmInputPrompt"_s) {
            d.findChild<QLineEdit*>(u"edtValue"_s)->setText(newCode);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    };
}

// Reads by row number and so leaves the current row where the test put it. Unlike codes(), it
// keeps the order of the record set, so comparing with it also checks how the list is sorted.
QStringList listed()
{
    QStringList out;
    const TRecordSet& rs = dm->dsQrySp;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, u"SpCode"_s).AsString();
    return out;
}

// Saves a picture only when JXC_GRAB_DIR is set. The result of save() is ignored, so a folder that
// can't be written does not fail the test.
void grab(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("JXC_GRAB_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name));
}

// Adding leaves the editor open for another record and says so with kSaved, while saving an edited
// record closes it after kClosing.
const QString kSaved = u"保存成功，可继续录入下笔记录。"_s;
const QString kClosing = u"保存成功，即将关闭该窗口。"_s;
const QString kNoGoods = u"当前没有商品记录。"_s;

} // namespace

// Each test builds its own GoodsDb, hands onEditor a script that plays the user, and then opens
// the editor or clicks on the page. The call returns once the script has run, and after that the
// boxes shown, the tables and the shared record set are compared.
class GoodsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once after the last test. The name is empty when no server row ran.
    // PostgreSQL won't drop a database that still has sessions, and by now every GoodsDb has ended
    // together with its test.
    void cleanupTestCase()
    {
        if (!pgDb_.isEmpty())
            PgServer::DropDatabase(pgDb_);
    }

    // --- editor: adding ----------------------------------------------------

    void addWithAutomaticCode_data()
    {
        AddEngineRows();
    }
    void addWithAutomaticCode()
    {
        QFETCH(QString, engine);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.openGoods();
        gAutoSpCode = 1;
        QStringList proposed;
        // A failed QVERIFY or QCOMPARE in here returns from the lambda only. The test is still
        // marked as failed, but the rest of the script is skipped and the function goes on after
        // AddRecord.
        onEditor(db, [&](TfrmEditSp& ed) {
            QVERIFY(!ed.edtCode->isEnabled());
            QCOMPARE(ed.cbbState->currentText(), u"启用"_s);
            proposed << ed.edtCode->text();
            ed.edtName->setText(u"钢笔 Pro"_s);
            // The pinyin code follows the name as it is typed, before any save: 钢笔 gives GB, the
            // space is dropped and Pro is put in capitals.
            QCOMPARE(ed.edtIMCode->text(), u"GBPRO"_s);
            // The class box holds the number, a closing parenthesis and the name. The number is
            // what gets stored, so "9)钢笔" ends up as SpClass 9.
            ed.cbbCls->setText(u"9)钢笔"_s);
            ed.edtKG->setText(u"0.5mm"_s);
            ed.edtDW->setText(u"支"_s);
            // Another workstation takes the proposed code meanwhile.
            db.goods(u"S00001"_s, u"别人的"_s);
            // The code is worked out again on saving. S00001 was proposed but is taken by now, so
            // this record is stored as S00002 and the box then offers S00003. Keeping the proposed
            // code would run into the other workstation's record.
            ed.btnSave->click();
            // Ready for the next one: the plain boxes emptied, the rest kept.
            proposed << ed.edtCode->text();
            QCOMPARE(ed.edtName->text(), QString());
            QCOMPARE(ed.edtIMCode->text(), QString());
            QCOMPARE(ed.edtPrices->text(), QString());
            QCOMPARE(ed.cbbCls->text(), u"9)钢笔"_s);
            QCOMPARE(ed.edtKG->text(), u"0.5mm"_s);
            QCOMPARE(ed.edtDW->text(), u"支"_s);
            QVERIFY(!ed.edtCode->isEnabled());
            ed.edtName->setText(u"铅笔"_s);
            ed.edtPrices->setText(u"1.25"_s);
            ed.btnSave->click();
        });
        TfrmEditSp ed;
        ed.AddRecord();

        QCOMPARE(db.driver.boxTexts(), (QStringList{kSaved, kSaved}));
        QCOMPARE(proposed, (QStringList{u"S00001"_s, u"S00003"_s}));
        QCOMPARE(db.codes(u"ZlSpInfo"_s), (QStringList{u"S00001"_s, u"S00002"_s, u"S00003"_s}));
        QSqlQuery q = db.data.ADOCon.Exec(
            u"SELECT SpName, IMCode, SpClass, SpPrice, SpOutPrice, SpLow, SpHi, SpCount, SpState, OperMan, "
            "InputDate FROM ZlSpInfo WHERE SpCode='S00002'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"钢笔 Pro"_s);
        QCOMPARE(q.value(1).toString(), u"GBPRO"_s);
        QCOMPARE(q.value(2).toInt(), 9);
        for (int c = 3; c <= 7; ++c)
            QCOMPARE(q.value(c).toLongLong(), 0); // blank prices and limits, and the stock
        QCOMPARE(q.value(8).toString(), u"启用"_s);
        QCOMPARE(q.value(9).toString(), u"张会计"_s);
        QVERIFY(!q.value(10).isNull());
        // Prices are stored as whole ten-thousandths: 1.25 times 10000 is 12500.
        QCOMPARE(db.scalar(u"SELECT SpPrice FROM ZlSpInfo WHERE SpCode='S00003'"_s).toLongLong(), 12500);
        // The shared record set shows both, the last one current.
        QVERIFY(db.data.dsQrySp.Locate(u"SpCode"_s, u"S00002"_s));
        QCOMPARE(db.data.dsQrySp.FieldByName(u"SpName"_s).AsString(), u"钢笔 Pro"_s);
        QVERIFY(db.data.dsQrySp.Locate(u"SpCode"_s, u"S00003"_s));
    }

    void automaticCodeFailureSavesNothing()
    {
        // The constructor takes its second argument by non-const reference, so even a SQLite test
        // needs a variable to pass. It stays empty.
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.openGoods();
        gAutoSpCode = 1;
        // The editor opens normally because the table holds no goods yet. The bad code comes in
        // only after that, so it is the second calculation, the one made on saving, that fails.
        onEditor(db, [&](TfrmEditSp& ed) {
            ed.edtName->setText(u"钢笔"_s);
            ed.cbbCls->setText(u"9)钢笔"_s);
            // A code whose serial is no number spoils the next automatic code.
            db.goods(u"SX1"_s, u"坏编码"_s);
            ed.btnSave->click();
            // The name is still in its box, which shows that the editor did not clear itself for a
            // next record and the typed data is not lost.
            QCOMPARE(ed.edtName->text(), u"钢笔"_s);
        });
        TfrmEditSp ed;
        ed.AddRecord();
        const QStringList shown = db.driver.boxTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(u"获取自动编码失败"_s), qPrintable(shown.first()));
        QCOMPARE(db.codes(u"ZlSpInfo"_s), QStringList{u"SX1"_s});
    }

    // The message is compared with the start of the first box. An empty focus means that the focus
    // is not checked, and stored tells whether a second record must exist afterwards.
    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stored");

        const QString cls = u"3)文具"_s;
        const QString on = u"启用"_s;
        const QString repeat = u"条形码已经有重复，是否继续录入？"_s;
        const QString disable = u"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"_s;
        QTest::newRow("blank code") << u"  "_s << u"笔"_s << cls << on << QString() << QString() << QList<bool>{}
                                    << u"商品编码不能为空。"_s << u"edtCode"_s << false;
        // The expected text comes from CheckPickableCode itself, so a new wording there does not
        // break this row. The parenthesis matters because it divides code and name in pick boxes.
        QTest::newRow("code with the separator")
            << u"S)1"_s << u"笔"_s << cls << on << QString() << QString() << QList<bool>{}
            << CheckPickableCode(u"S)1"_s) << u"edtCode"_s << false;
        QTest::newRow("blank name") << u"N1"_s << u" "_s << cls << on << QString() << QString() << QList<bool>{}
                                    << u"商品名称不能为空。"_s << u"edtName"_s << false;
        QTest::newRow("no class") << u"N1"_s << u"笔"_s << QString() << on << QString() << QString()
                                  << QList<bool>{} << u"该商品所属类别不能为空，请检查是否添加了商品分类信息。"_s
                                  << QString() << false;
        QTest::newRow("blank state") << u"N1"_s << u"笔"_s << cls << QString() << QString() << QString()
                                     << QList<bool>{} << u"使用状态不能为空。"_s << u"cbbState"_s << false;
        // The stored code is OLD1 and the typed one old1, so uniqueness has to ignore letter case
        // on saving.
        QTest::newRow("code taken, other letter case")
            << u"old1"_s << u"笔"_s << cls << on << QString() << QString() << QList<bool>{}
            << u"注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编号，重新录入。"_s << u"edtCode"_s
            << false;
        // The price box lets a second point through, as priceKeys shows, so it is the save that
        // must turn down "1.2.3". Only the fixed start of the message is compared.
        QTest::newRow("price not a number") << u"N1"_s << u"笔"_s << cls << on << QString() << u"1.2.3"_s
                                            << QList<bool>{} << u"提示："_s << QString() << false;
        // A repeated barcode is a question and not a refusal. "No" goes back to the barcode box
        // with nothing stored, while "yes" in the next row stores a second record with the same
        // barcode.
        QTest::newRow("repeated barcode, no") << u"N1"_s << u"笔"_s << cls << on << u"690"_s << QString()
                                              << QList<bool>{false} << repeat << u"edtSn"_s << false;
        QTest::newRow("repeated barcode, yes") << u"N1"_s << u"笔"_s << cls << on << u"690"_s << QString()
                                               << QList<bool>{true} << repeat << QString() << true;
        QTest::newRow("disabled, no") << u"N1"_s << u"笔"_s << cls << u"停用"_s << QString() << QString()
                                      << QList<bool>{false} << disable << QString() << false;
        // The state box takes free text. A word that is in neither of the usual states is stored
        // as typed, and the question about disabling does not come up.
        QTest::newRow("state typed by hand") << u"N1"_s << u"笔"_s << cls << u"试用"_s << QString() << QString()
                                             << QList<bool>{} << kSaved << QString() << true;
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QString, state);
        QFETCH(QString, sn);
        QFETCH(QString, price);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, stored);

        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.goods(u"OLD1"_s, u"旧笔"_s);
        // Needs no WHERE because OLD1 is the only record so far. Its barcode 690 is the one that
        // the repeated barcode rows type again.
        db.exec(u"UPDATE ZlSpInfo SET SpSn='690'"_s);
        db.openGoods();
        db.driver.answers = answers;
        QString focused;
        onEditor(db, [&](TfrmEditSp& ed) {
            ed.show(); // focus is followed only on a shown window
            ed.edtCode->setText(code);
            ed.edtName->setText(name);
            ed.cbbCls->setText(cls);
            ed.cbbState->setCurrentText(state);
            ed.edtSn->setText(sn);
            ed.edtPrices->setText(price);
            ed.btnSave->click();
            QWidget* f = ed.focusWidget();
            // Focus left on the save button means that no box was singled out, so it is recorded
            // as empty.
            focused = f && f != ed.btnSave ? f->objectName() : QString();
            // The focus may be on the line edit inside the combo box and not on the box itself, so
            // a child of cbbState counts as cbbState.
            if (focused == u"qt_spinbox_lineedit"_s || (f && f->parentWidget() == ed.cbbState))
                focused = u"cbbState"_s;
        });
        TfrmEditSp ed;
        ed.AddRecord();

        const QStringList shown = db.driver.boxTexts();
        QVERIFY(!shown.isEmpty());
        // Only the first box is compared here because a question answered with "yes" is followed
        // by the box for the successful save, which is checked as the last one further down.
        QVERIFY2(shown.first().startsWith(message), qPrintable(shown.join(u'\n')));
        if (!focus.isEmpty())
            QCOMPARE(focused, focus);
        // OLD1 is there in every row, so 1 means that nothing was added.
        QCOMPARE(db.codes(u"ZlSpInfo"_s).size(), stored ? 2 : 1);
        if (stored)
            QCOMPARE(shown.last(), kSaved);
    }

    void priceKeys()
    {
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        TfrmEditSp ed;
        ed.show();
        for (QLineEdit* e : {ed.edtPrices, ed.edtOutPrice, ed.edtLow, ed.edtHi}) {
            e->setFocus();
            // The boxes keep digits and points and drop the rest: from -1a2.5,x.3 remain 1, 2, a
            // point, 5, a point and 3. The backspace afterwards shows that the filter does not
            // swallow editing keys.
            QTest::keyClicks(e, u"-1a2.5,x.3"_s);
            QCOMPARE(e->text(), u"12.5.3"_s);
            QTest::keyClick(e, Qt::Key_Backspace);
            QCOMPARE(e->text(), u"12.5."_s);
        }
    }

    // --- editor: editing -----------------------------------------------------

    void edit_data()
    {
        AddEngineRows();
    }
    void edit()
    {
        QFETCH(QString, engine);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.goods(u"S1"_s, u"铅笔"_s, 5);
        // In ten-thousandths, 125000 is 12.5 and 1000000 is 100. The editor shows both without
        // trailing zeros, and shows the sale price, which is not set here, as 0.
        db.exec(u"UPDATE ZlSpInfo SET SpPrice=125000, SpHi=1000000, SpSn='690' WHERE SpCode='S1'"_s);
        db.goods(u"S2"_s, u"钢笔"_s, 5, u"停用"_s);
        db.openGoods();
        db.data.dsQrySp.Locate(u"SpCode"_s, u"S1"_s);
        onEditor(db, [&](TfrmEditSp& ed) {
            QCOMPARE(ed.windowTitle(), u"修改记录"_s);
            QVERIFY(!ed.edtCode->isEnabled());
            // isVisible() would be false as long as the editor itself is not shown. isVisibleTo()
            // asks whether the button would appear together with it.
            QVERIFY(ed.btn1->isVisibleTo(&ed));
            QCOMPARE(ed.edtCode->text(), u"S1"_s);
            QCOMPARE(ed.cbbCls->text(), u"5)笔"_s);
            QCOMPARE(ed.edtPrices->text(), u"12.5"_s);
            QCOMPARE(ed.edtOutPrice->text(), u"0"_s);
            QCOMPARE(ed.edtHi->text(), u"100"_s);
            // Opening a record does not work out a missing pinyin code. It is the change of name
            // below that does: 自动铅笔 gives ZDQB.
            QCOMPARE(ed.edtIMCode->text(), QString());
            ed.edtName->setText(u"自动铅笔"_s);
            ed.edtSn->setText(u"690"_s); // its own barcode: no question when editing
            ed.edtOutPrice->setText(u"3.5"_s);
            ed.btnSave->click();
        });
        TfrmEditSp ed;
        ed.EditRecord(u"S1"_s);
        QCOMPARE(db.driver.boxTexts(), QStringList{kClosing});
        QSqlQuery q = db.data.ADOCon.Exec(
            u"SELECT SpName, IMCode, SpOutPrice, SpCount, InputDate, LastModDate FROM ZlSpInfo WHERE SpCode='S1'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"自动铅笔"_s);
        QCOMPARE(q.value(1).toString(), u"ZDQB"_s);
        QCOMPARE(q.value(2).toLongLong(), 35000);
        // The 5 pieces that goods() put in stock, in ten-thousandths.
        QCOMPARE(q.value(3).toLongLong(), 50000); // the stock is not the editor's
        // Read from the shared record set without a new Locate, so this also checks that S1 is
        // still the current row after saving.
        QCOMPARE(db.data.dsQrySp.FieldByName(u"InputDate"_s).AsDateTime(),
                 QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QVERIFY(!q.value(5).isNull());
        QCOMPARE(db.data.dsQrySp.FieldByName(u"SpName"_s).AsString(), u"自动铅笔"_s);

        // A disabled goods record asks again at every save; "否" keeps it as it was.
        db.driver.shown.clear();
        // The list of shown boxes grows for as long as db lives, so it was cleared first.
        // Otherwise the count of one further down would include the box from saving S1.
        db.driver.answers = {false};
        db.data.dsQrySp.Locate(u"SpCode"_s, u"S2"_s);
        // S2 was stored as 停用 and the script changes only its name, so the question comes from the
        // state the record already has and not from a change of state.
        onEditor(db, [&](TfrmEditSp& ed2) {
            ed2.edtName->setText(u"新名"_s);
            ed2.btnSave->click();
        });
        TfrmEditSp ed2;
        ed2.EditRecord(u"S2"_s);
        QCOMPARE(db.driver.boxTexts().size(), 1);
        QVERIFY(db.driver.boxTexts().first().startsWith(u"是否真的要停用该商品资料"_s));
        // Asks the table and not the record set, to be sure that the refused name never reached
        // the database.
        QCOMPARE(db.scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode='S2'"_s).toString(), u"钢笔"_s);
    }

    void viewLocksAndEmptySetShowsNothing()
    {
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.openGoods();
        // Counts how often an editor really appeared. With no rows in the record set EditRecord
        // must return without showing one, so the count stays at 0.
        int opened = 0;
        onEditor(db, [&](TfrmEditSp&) { ++opened; });
        {
            TfrmEditSp ed;
            ed.EditRecord(u"S1"_s);
        }
        QCOMPARE(opened, 0);
        db.goods(u"S1"_s, u"铅笔"_s);
        // The record set was read while the table was empty, so it must be opened again before S1
        // can be viewed.
        db.openGoods();
        onEditor(db, [&](TfrmEditSp& ed) {
            ++opened;
            QCOMPARE(ed.windowTitle(), u"查看记录"_s);
            QCOMPARE(ed.edtName->text(), u"铅笔"_s);
            QVERIFY(!ed.edtName->isEnabled());
            QVERIFY(!ed.btnSave->isEnabled());
            QVERIFY(!ed.btn1->isVisibleTo(&ed));
            QVERIFY(ed.btnClose->isEnabled());
        });
        TfrmEditSp ed;
        ed.ViewRecord(u"S1"_s);
        // Without this the test would pass even if the editor never opened, since the checks in
        // the script would simply not run.
        QCOMPARE(opened, 1);
    }

    // --- editor: code change -----------------------------------------------

    void codeChange_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("message"); // the last box
        QTest::addColumn<bool>("changed");
        const QString done = u"编码更新成功。将关闭该窗口"_s;
        const QString taken = u"系统已存在该编码，请输入另一个。"_s;
        for (const QString& engine : Engines()) {
            // The blanks around the code are trimmed, so all tables must end up with plain S9.
            EngineRow(engine, u"moves every line"_s) << u" S9 "_s << QList<bool>{true} << done << true;
            // The check for a taken code ignores letter case and does not leave out the record
            // itself, so S1 can't be turned into s1.
            EngineRow(engine, u"own code, other letter case"_s) << u"s1"_s << QList<bool>{} << taken << false;
            EngineRow(engine, u"code of other goods"_s) << u"S2"_s << QList<bool>{} << taken << false;
            EngineRow(engine, u"answered no"_s)
                << u"S9"_s << QList<bool>{false}
                << u"将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                   "点击“是” 开始执行更新,点击”否“ 取消操作。"_s
                << false;
            // The answer is "yes", so the update really starts and then fails at SPRK_2. All
            // tables must afterwards hold the old code, whether or not their turn had come.
            EngineRow(engine, u"blocked update rolls back"_s) << u"S9"_s << QList<bool>{true} << u"错误："_s << false;
        }
        for (const QString& engine : Engines({u"sqlite"_s}))
            EngineRow(engine, u"code with the separator"_s)
                << u"S)9"_s << QList<bool>{} << CheckPickableCode(u"S)9"_s) << false;
    }
    void codeChange()
    {
        QFETCH(QString, engine);
        QFETCH(QString, newCode);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.goods(u"S1"_s, u"铅笔"_s);
        db.goods(u"S2"_s, u"钢笔"_s);
        for (const QString& t : kLineTables) {
            // Each table gets a line for both goods. The S2 lines show that only the lines of the
            // changed goods are moved.
            db.line(t, u"S1"_s);
            db.line(t, u"S2"_s);
        }
        // The row's tag decides whether the trigger is made. If the row is renamed without the
        // word "blocked", its update will go through and its expectations fail.
        const bool blocked = QByteArray(QTest::currentDataTag()).contains("blocked");
        if (blocked) {
            // The last line table refuses any change of its codes.
            if (engine == u"pg"_s) {
                // The function stays in the shared database, and OR REPLACE lets a later run
                // define it again. Only the trigger has to be dropped, since the function does
                // nothing without it.
                db.exec(u"CREATE OR REPLACE FUNCTION goods_block() RETURNS trigger AS $$ BEGIN "
                        "RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql"_s);
                db.exec(u"CREATE TRIGGER goods_block BEFORE UPDATE ON SPRK_2 FOR EACH ROW "
                        "EXECUTE FUNCTION goods_block()"_s);
            } else {
                QVERIFY(EnableStoredCode(db.data.ADOCon));
                // ABORT undoes just the failing statement and leaves the transaction open. Tables
                // changed before SPRK_2 therefore get their old codes back only if the code change
                // rolls back by itself, which is what this row is about.
                db.exec(u"CREATE TRIGGER goods_block BEFORE UPDATE ON SPRK_2 BEGIN "
                        "SELECT RAISE(ABORT, 'blocked'); END"_s);
            }
        }
        // Opened with a filter and a bound value, so that reading the list again after the change
        // has to bring the value along. Both 铅笔 and 钢笔 end in 笔 and match.
        db.data.dsQrySp.Open(db.data.ADOCon, u"SELECT * FROM ZlSpInfo WHERE SpName LIKE :p ORDER BY SpCode"_s,
                             {{u"p"_s, u"%笔"_s}});
        db.data.dsQrySp.Locate(u"SpCode"_s, u"S1"_s);
        db.driver.answers = answers;
        bool closed = false;
        onEditor(
            db,
            [&](TfrmEditSp& ed) {
                ed.edtName->setText(u"不保存的名字"_s);
                ed.btn1->click();
                // A successful change closes the editor as accepted. In the other rows the result
                // stays Rejected and closed remains false.
                closed = ed.result() == QDialog::Accepted;
            },
            newCode);
        TfrmEditSp ed;
        ed.EditRecord(u"S1"_s);
        // Dropped ahead of the first check, because a failing check leaves the function and the
        // trigger would remain in the shared database. The SQLite trigger disappears with its
        // file.
        if (blocked && engine == u"pg"_s)
            db.exec(u"DROP TRIGGER goods_block ON SPRK_2"_s);

        const QStringList shown = db.driver.boxTexts();
        QVERIFY(!shown.isEmpty());
        // The last box tells the outcome, as a change that goes ahead has asked its question
        // before it.
        QVERIFY2(shown.last().startsWith(message), qPrintable(shown.join(u'\n')));
        QCOMPARE(closed, changed);
        const QString now = changed ? u"S9"_s : u"S1"_s;
        const QStringList after = changed ? QStringList{u"S2"_s, u"S9"_s} : QStringList{u"S1"_s, u"S2"_s};
        for (const QString& t : kLineTables)
            QCOMPARE(db.codes(t), after);
        QCOMPARE(db.codes(u"ZlSpInfo"_s), after);
        // The list keeps its filter and shows the new code; the name typed
        // before the change is not saved.
        QCOMPARE(listed(), after);
        QCOMPARE(db.scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode=:c"_s, {{u"c"_s, now}}).toString(), u"铅笔"_s);
    }

    // --- list page -----------------------------------------------------------

    void search_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("hideDisabled");
        QTest::addColumn<QStringList>("codes");
        // Expected codes are given in list order, because listed() does not sort. The hide flag
        // becomes gSpState, and exact becomes the tick in cbxLike.
        struct Case {
            const char* tag;
            QString caption, value;
            bool exact, hide;
            QStringList codes;
        };
        // The goods are chosen so that near misses show. For example, 笔 is in the names of A001,
        // A002 and B003, but B003 is disabled, so hiding disabled goods leaves two. Looking for gb
        // finds both GB and GBPRO by part, while the exact search for GBPRO finds A002 alone.
        const QList<Case> cases = {
            {"code partial", u"编码"_s, u"00"_s, false, false, {u"A001"_s, u"A002"_s, u"B003"_s}},
            {"code exact, other letter case", u"编码"_s, u"a001"_s, true, false, {u"A001"_s}},
            {"code exact is not partial", u"编码"_s, u"A00"_s, true, false, {}},
            {"name partial", u"商品名称"_s, u"钢笔"_s, false, false, {u"A001"_s, u"A002"_s}},
            {"name, letter case", u"商品名称"_s, u"pro"_s, false, false, {u"A002"_s}},
            {"pinyin initials", u"拼音简码"_s, u"gb"_s, false, false, {u"A001"_s, u"A002"_s}},
            {"pinyin exact", u"拼音简码"_s, u"GBPRO"_s, true, false, {u"A002"_s}},
            {"percent is a character", u"商品名称"_s, u"50%"_s, false, false, {u"B003"_s}},
            {"quote", u"商品名称"_s, u"O'N"_s, false, false, {u"C1"_s}},
            {"closing parenthesis", u"规格型号"_s, u"A)"_s, false, false, {u"C1"_s}},
            {"hide disabled", u"商品名称"_s, u"笔"_s, false, true, {u"A001"_s, u"A002"_s}},
            {"state", u"状态"_s, u"停用"_s, true, false, {u"B003"_s}},
            {"blank lists all", u"编码"_s, u"  "_s, false, false, {u"A001"_s, u"A002"_s, u"B003"_s, u"C1"_s}},
        };
        for (const QString& engine : Engines())
            for (const Case& c : cases)
                EngineRow(engine, c.tag) << c.caption << c.value << c.exact << c.hide << c.codes;
    }
    void search()
    {
        QFETCH(QString, engine);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(bool, exact);
        QFETCH(bool, hideDisabled);
        QFETCH(QStringList, codes);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.goods(u"A001"_s, u"钢笔"_s, 9, u"启用"_s, u"GB"_s);
        db.goods(u"A002"_s, u"钢笔Pro"_s, 9, u"启用"_s, u"GBPRO"_s);
        db.goods(u"B003"_s, u"50%折扣铅笔"_s, 5, u"停用"_s, u"50ZKQB"_s);
        db.goods(u"C1"_s, u"O'Neil纸"_s, 7, u"启用"_s, u"ONEILZ"_s);
        db.exec(u"UPDATE ZlSpInfo SET SpKg='A)4' WHERE SpCode='C1'"_s);
        // Has to come after GoodsDb, which sets the switch to 0, and before the page is built, so
        // that it opens as if the switch had been left that way.
        gSpState = hideDisabled ? 1 : 0;
        TfrmZlSp page;
        page.FormShow();
        // The test never opens the box with the mouse, so the handler for dropping it down is
        // called directly before the caption is looked up.
        page.cbbFieldDropDown();
        page.cbbField->setCurrentIndex(page.cbbField->findText(caption));
        // findText() returns -1 for an unknown caption. Without this check the search would run on
        // no field at all, and the failure would be hard to read.
        QVERIFY(page.cbbField->currentIndex() >= 0);
        page.edtKey->setText(value);
        page.cbxLike->setChecked(exact);
        page.btnSearchClick();
        QVERIFY2(db.driver.shown.isEmpty(), qPrintable(db.driver.messages().join(u'\n')));
        QCOMPARE(listed(), codes);
        // The typed text never becomes SQL.
        if (!value.trimmed().isEmpty())
            QVERIFY(!db.data.dsQrySp.CommandText().contains(value.trimmed()));
    }

    void classFilterAndSwitch()
    {
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.goods(u"G3"_s, u"文具"_s, 3);
        db.goods(u"G4"_s, u"饼干"_s, 4);
        db.goods(u"G5"_s, u"笔"_s, 5, u"停用"_s);
        db.goods(u"G7"_s, u"纸"_s, 7);
        db.goods(u"G9"_s, u"钢笔"_s, 9);
        TfrmZlSp page;
        page.FormShow();
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G4"_s, u"G5"_s, u"G7"_s, u"G9"_s}));
        // The search is recursive because 笔 lies below 文具, and exact because 钢笔 contains 笔 too. A
        // name that is not in the tree gives a null pointer.
        auto node = [&](const QString& text) {
            return page.tvClass->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        };
        // Goes down each branch before moving to the next: 3, then 5 with its child 9, then 7.
        // Picking a class therefore lists the goods of all classes below it as well, so 文具 brings
        // G3, G5, G7 and G9 but not G4 from 食品.
        QCOMPARE(TfrmZlSp::ClassIdsOf(node(u"文具"_s)), (QList<int>{3, 5, 9, 7}));
        page.tvClass->setCurrentItem(node(u"文具"_s));
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G5"_s, u"G7"_s, u"G9"_s}));
        page.tvClass->setCurrentItem(node(u"笔"_s));
        QCOMPARE(listed(), (QStringList{u"G5"_s, u"G9"_s}));

        // The switch lists the goods in use of all classes and is remembered.
        page.btnState->setChecked(true);
        // The class filter for 笔 is dropped, so G3, G4 and G7 come back, while G5 goes because it
        // is disabled.
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G4"_s, u"G7"_s, u"G9"_s}));
        QCOMPARE(gSpState, 1);
        // The default of -1 tells a missing entry apart from a stored 0.
        QCOMPARE(TIniFile(SettingsFilePath(AppPath)).ReadInteger(u"SysSet"_s, u"SpState"_s, -1), 1);
        page.tvClass->setCurrentItem(node(u"文具"_s));
        // Picking a class keeps the switch in force: G5 belongs to 文具 but stays hidden. Refreshing
        // then drops the class and keeps the switch.
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G7"_s, u"G9"_s}));
        page.btnRefresh->click();
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G4"_s, u"G7"_s, u"G9"_s}));
        TfrmZlSp again; // as after a restart
        again.FormShow();
        QVERIFY(again.btnState->isChecked());
        // Both pages work on the one record set in dm, so from here on listed() shows what the
        // second page has opened.
        QCOMPARE(listed(), (QStringList{u"G3"_s, u"G4"_s, u"G7"_s, u"G9"_s}));
        again.btnState->setChecked(false);
        QCOMPARE(TIniFile(SettingsFilePath(AppPath)).ReadInteger(u"SysSet"_s, u"SpState"_s, -1), 0);
        QCOMPARE(listed().size(), 5);
        QCOMPARE(db.data.dsQrySp.FieldByName(u"SpPrice"_s).Def().displayFormat, gPriceSet);
    }

    void deleteGoods_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("lineTable"); // "" when no line names the goods
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("deleted");
        for (const QString& engine : Engines()) {
            // One row for each table, with the goods named in that table alone, so a table left
            // out of the check is found by its own row.
            for (const QString& t : kLineTables)
                EngineRow(engine, QString::asprintf("named by %s", qPrintable(t))) << t << true << false;
            EngineRow(engine, "unused, yes") << QString() << true << true;
            EngineRow(engine, "unused, no") << QString() << false << false;
        }
    }
    void deleteGoods()
    {
        QFETCH(QString, engine);
        QFETCH(QString, lineTable);
        QFETCH(bool, answer);
        QFETCH(bool, deleted);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.goods(u"S1"_s, u"铅笔"_s);
        db.goods(u"S2"_s, u"钢笔"_s);
        // S2 is named in every table throughout, so a check that merely asks whether a table has
        // lines would refuse S1 too and fail the "unused" rows.
        for (const QString& t : kLineTables)
            db.line(t, u"S2"_s); // other goods' lines do not matter
        if (!lineTable.isEmpty())
            db.line(lineTable, u"s1"_s); // a reviewed or not, in any letter case
        TfrmZlSp page;
        page.FormShow();
        db.data.dsQrySp.Locate(u"SpCode"_s, u"S1"_s);
        db.driver.answers = {answer};
        page.btnDel->click();
        const QStringList shown = db.driver.boxTexts();
        // value(0) gives an empty string when no box came up, so the comparison fails with a
        // readable message where first() would stop the program.
        QCOMPARE(shown.value(0), lineTable.isEmpty() ? u"是否真的要删除当前选中的商品资料。"_s
                                                     : u"该商品已经开始使用，不能删除，如不使用请修改为停用状态。"_s);
        // Exactly one box: goods in use are refused without being asked about, and a successful
        // delete is not announced.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(db.codes(u"ZlSpInfo"_s), deleted ? QStringList{u"S2"_s} : (QStringList{u"S1"_s, u"S2"_s}));
        QCOMPARE(listed(), db.codes(u"ZlSpInfo"_s));
    }

    // Goods another workstation deleted after the list read them: the
    // delete says so instead of passing for done.
    void deleteGoodsGoneMeanwhile_data()
    {
        AddEngineRows();
    }
    void deleteGoodsGoneMeanwhile()
    {
        QFETCH(QString, engine);
        ENGINE(engine);
        GoodsDb db(engine, pgDb_);
        db.classes();
        db.goods(u"S1"_s, u"铅笔"_s);
        db.goods(u"S2"_s, u"钢笔"_s);
        TfrmZlSp page;
        page.FormShow();
        db.data.dsQrySp.Locate(u"SpCode"_s, u"S1"_s);
        // Deletes behind the page's back: the list still holds S1 as its current row, so the page
        // asks its question as usual and learns only on deleting that the record has gone.
        db.exec(u"DELETE FROM ZlSpInfo WHERE SpCode='S1'"_s);
        db.driver.answers = {true};
        page.btnDel->click();
        QCOMPARE(db.driver.boxTexts(), (QStringList{u"是否真的要删除当前选中的商品资料。"_s,
                                                    u"删除失败。错误信息：商品资料【S1】已不存在，可能已被其他用户删除。"_s}));
        QCOMPARE(db.codes(u"ZlSpInfo"_s), QStringList{u"S2"_s});
    }

    void pinyinRebuildAndEmptyList()
    {
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.goods(u"G5"_s, u"铅笔"_s, 5, u"启用"_s, u"OLD"_s);
        db.goods(u"G7"_s, u"白纸"_s, 7, u"启用"_s, u"OLD"_s);
        TfrmZlSp page;
        page.FormShow();
        page.tvClass->setCurrentItem(page.tvClass->findItems(u"笔"_s, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        // Works on the goods listed at the moment. With 笔 picked that is G5 alone, whose name 铅笔
        // gives QB, while G7 in class 纸 keeps its old code.
        page.BitBtn1->click();
        QCOMPARE(db.driver.boxTexts(), QStringList{u"生成拼音简码成功。"_s});
        QCOMPARE(db.scalar(u"SELECT IMCode FROM ZlSpInfo WHERE SpCode='G5'"_s).toString(), u"QB"_s);
        QCOMPARE(db.scalar(u"SELECT IMCode FROM ZlSpInfo WHERE SpCode='G7'"_s).toString(), u"OLD"_s);

        // A class without goods: every operation on a row refuses.
        db.driver.shown.clear();
        page.tvClass->setCurrentItem(page.tvClass->findItems(u"钢笔"_s, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        // Confirms that the list is empty before the buttons are tried, as no goods were put in
        // class 9.
        QCOMPARE(listed(), QStringList{});
        page.btnMod->click();
        page.btnDel->click();
        page.BitBtn1->click();
        QCOMPARE(db.driver.boxTexts(), (QStringList{kNoGoods, kNoGoods, kNoGoods}));
    }

    void looks()
    {
        QString none;
        GoodsDb db(u"sqlite"_s, none);
        db.classes();
        db.goods(u"S00001"_s, u"钢笔"_s, 9, u"启用"_s, u"GB"_s);
        db.goods(u"S00002"_s, u"50%折扣铅笔"_s, 5, u"停用"_s, u"50ZKQB"_s);
        gAutoSpCode = 1;
        TfrmZlSp page;
        page.resize(1100, 520);
        page.show();
        QCOMPARE(page.windowTitle(), u"商品资料管理"_s);
        QCOMPARE(page.btnPrint->text(), u"导入"_s);
        QVERIFY(page.btnPrint->isVisible());
        QVERIFY(!page.btnView->isVisible());
        QCOMPARE(page.tvClass->topLevelItem(0)->text(0), u"所有类别"_s);
        // Nothing here calls FormShow or opens the goods set, so two rows mean that showing the
        // page is enough to load the list.
        QCOMPARE(listed().size(), 2);
        grab(page, u"goods-list.png"_s);

        onEditor(db, [&](TfrmEditSp& ed) {
            ed.show();
            ed.edtName->setText(u"钢笔 Pro"_s);
            ed.cbbCls->setText(u"9)钢笔"_s);
            QCOMPARE(ed.lbCode->text(), u"商品编号"_s);
            grab(ed, u"goods-editor.png"_s);
        });
        page.btnAdd->click();
        // The script saves nothing, so this is the check that the button brought up the editor at
        // all. If it had not, the label check in the script would have been passed over.
        QVERIFY(!db.driver.shown.isEmpty());
    }

private:
    // Name of the server database shared by all server rows. Empty until the first of them runs,
    // filled in by GoodsDb and used again by cleanupTestCase.
    QString pgDb_;
};

JXC_TEST(GoodsTest)

#undef ENGINE

} // namespace tst_GoodsTest
#include "tst_GoodsTest.moc"

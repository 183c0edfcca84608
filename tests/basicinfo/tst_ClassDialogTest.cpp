// The goods-class dialog: its buttons keep the class tree (beside, below,
// rename, delete with its refusals, also against another workstation's
// change at the same moment) and rebuild it; picking hands back number ")"
// name and refuses the root.
#include "basicinfo/ClassesFixture.h"
#include "basicinfo/GoodsRules.h"
#include "basicinfo/SpreadsheetImport.h"
#include "basicinfo/Workbook.h"
#include "basicinfo/Unit_EditSpClass.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QTreeWidget>
#include <memory>
#include <sqlite3.h>

namespace tst_ClassDialogTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Classes: 1 食品 (top) with 2 饮料 under it; 3 文具 (top) holding goods.
void seed(EngineAccount& db)
{
    // Parents are listed before their children, and the ids are fixed because the tests name
    // classes by number, such as 2 for 饮料 in the other workstation's statements. A ParentID of 0
    // marks a top class.
    for (const auto& [id, parent, name] : QList<std::tuple<int, int, QString>>{
             {1, 0, u"食品"_s}, {2, 1, u"饮料"_s}, {3, 0, u"文具"_s}})
        db.exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (:i, :p, :n)"_s,
                {{u"i"_s, id}, {u"p"_s, parent}, {u"n"_s, name}});
    // Goods point to their class by its number, so this record is what keeps 文具 from being
    // deleted. The goods checks further down expect to read it back as "S1:3".
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S1', '铅笔', 3)"_s);
}

// "parent:name" of every class, sorted.
QStringList classes(EngineAccount& db)
{
    // The class's own number is left out, so a test need not know which MainID the dialog gives a
    // new class. Sorting makes the result independent of the order in which the engine returns
    // rows.
    QStringList out;
    QSqlQuery q = db.data.ADOCon.Exec(u"SELECT ParentID, ClsName FROM ZlSpClass"_s);
    while (q.next())
        out << q.value(0).toString() + u':' + q.value(1).toString();
    out.sort();
    return out;
}

// Makes the class with exactly this text the current item. The search has to be recursive because
// the classes sit below the root item 所有类别, and 饮料 sits one level deeper still.
void select(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    tree->clearSelection();
    tree->setCurrentItem(found.first());
}

} // namespace

// Each test seeds an account of its own before it builds the dialog. The dialog's tree is searched
// right after construction, so rows inserted later would not be found there.
class ClassDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void maintain_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("tip");
        const QStringList seeded{u"0:文具"_s, u"0:食品"_s, u"1:饮料"_s};
        // Works on a copy of the seeded rows and sorts again, because classes() returns its list
        // sorted and QCOMPARE compares by position. plus("1:茶") gives 0:文具, 0:食品, 1:茶, 1:饮料.
        auto plus = [&](const QString& row) {
            QStringList l = seeded;
            l << row;
            l.sort();
            return l;
        };
        // A class added beside another takes that class's parent: 饮料 has parent 1, so the new row
        // reads "1:茶". Beside the top class 文具 the parent is 0.
        QTest::newRow("beside a sub-class") << u"btnAdd"_s << u"饮料"_s << plus(u"1:茶"_s) << QString();
        QTest::newRow("beside a top class") << u"btnAdd"_s << u"文具"_s << plus(u"0:茶"_s) << QString();
        // A class added below another takes that class's own number as its parent, here 3 for 文具.
        // The root has no row in the table, so below it the parent is 0.
        QTest::newRow("below a class") << u"btnAddSubClass"_s << u"文具"_s << plus(u"3:茶"_s) << QString();
        QTest::newRow("below the root") << u"btnAddSubClass"_s << u"所有类别"_s << plus(u"0:茶"_s) << QString();
        // Renaming keeps the parent: 饮料 under class 1 becomes "1:茶", and the number of classes
        // stays at three.
        QTest::newRow("rename") << u"btnSave"_s << u"饮料"_s
                                << QStringList{u"0:文具"_s, u"0:食品"_s, u"1:茶"_s} << QString();
        QTest::newRow("delete a leaf") << u"btnDel"_s << u"饮料"_s << QStringList{u"0:文具"_s, u"0:食品"_s}
                                       << QString();
        // 食品 is refused because 饮料 hangs below it, and 文具 because S1 belongs to it. In both rows
        // the table must come out exactly as seeded.
        QTest::newRow("delete with sub-classes")
            << u"btnDel"_s << u"食品"_s << seeded
            << u"删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"_s;
        QTest::newRow("delete with goods") << u"btnDel"_s << u"文具"_s << seeded << u"该分类下有商品资料不能删除。"_s;
    }

    // Each button on the selected class, the prompt answered "茶" and the
    // delete question "是"; the tree is rebuilt from the table afterwards.
    void maintain()
    {
        QFETCH(QString, button);
        QFETCH(QString, node);
        QFETCH(QStringList, after);
        QFETCH(QString, tip);
        EngineAccount db;
        seed(db);
        // One handler answers whatever dialog comes up: a prompt is recognised by its edtValue
        // field and gets the new name, and a box without that field is simply accepted. It is set
        // before the click because the dialogs open while the click is being handled.
        db.driver.onDialog = [](QDialog& d) {
            if (auto* e = d.findChild<QLineEdit*>(u"edtValue"_s))
                e->setText(u"茶"_s);
            return int(QDialog::Accepted);
        };
        TfrmEditSpClass dlg;
        QCOMPARE(dlg.windowTitle(), u"商品分类管理"_s);
        QVERIFY(dlg.btnAdd->isEnabled());
        select(dlg.tvClass, node);
        // The button is looked up by object name, so the names in the data rows must match those
        // in the form.
        dlg.findChild<QPushButton*>(button)->click();

        QCOMPARE(classes(db), after);
        // The delete's question comes up in the same kind of box as a refusal, so questions are
        // skipped and just the messages are compared with the expected tip.
        QStringList tips;
        for (const TShownBox& b : db.driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog") && !b.question)
                tips << b.message;
        QCOMPARE(tips, tip.isEmpty() ? QStringList() : QStringList{tip});
        // The tree shows the table: every class once, the root selected.
        QCOMPARE(dlg.tvClass->topLevelItem(0)->text(0), u"所有类别"_s);
        QVERIFY(dlg.tvClass->topLevelItem(0)->isSelected());
        // The iterator walks items at every depth, so the count is the classes plus the root: 3 +
        // 1 = 4 for the seeded rows. A rebuild that did not empty the tree first would count more.
        int nodes = 0;
        for (QTreeWidgetItemIterator it(dlg.tvClass); *it; ++it)
            ++nodes;
        QCOMPARE(nodes, after.size() + 1);
    }

    void pick_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("tip");
        QTest::newRow("class") << u"饮料"_s << u"2)饮料"_s << QString();
        QTest::newRow("root") << u"所有类别"_s << QString()
                              << u"当前选中的已经是项级分类，不能选择，请重新选择。"_s;
        QTest::newRow("nothing") << QString() << QString() << u"请选中一个分类再执行操作。"_s;
    }

    void pick()
    {
        QFETCH(QString, node);
        QFETCH(QString, picked);
        QFETCH(QString, tip);
        EngineAccount db;
        seed(db);
        TfrmEditSpClass dlg;
        // An empty node stands for no selection at all. clearSelection drops the selection but
        // leaves the current item as it is, so the pick must not hand back a class here just
        // because an item is current.
        if (node.isEmpty())
            dlg.tvClass->clearSelection();
        else
            select(dlg.tvClass, node);
        dlg.BitBtn1->click();
        QCOMPARE(dlg.FClassName, picked);
        // A QDialog's result starts out as Rejected, so a refused pick that leaves the dialog open
        // and a dialog that was never accepted read the same here.
        QCOMPARE(dlg.result(), picked.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(db.driver.messages(), tip.isEmpty() ? QStringList() : QStringList{tip});
    }

    void deleteMeetsAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("meanwhile"); // run by another workstation as the delete starts
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("tip");
        const QStringList seeded{u"0:文具"_s, u"0:食品"_s, u"1:饮料"_s};
        QTest::newRow("a goods record takes the class")
            << u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S2', '绿茶', 2)"_s << seeded
            << u"该分类下有商品资料不能删除。"_s;
        QTest::newRow("a sub-class is added below it")
            << u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (4, 2, '果汁')"_s
            << QStringList{u"0:文具"_s, u"0:食品"_s, u"1:饮料"_s, u"2:果汁"_s}
            << u"删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"_s;
        // The delete then finds no row to remove. The table looks as it would after a successful
        // delete, so the tip is what tells the two cases apart.
        QTest::newRow("the class is deleted there") << u"DELETE FROM ZlSpClass WHERE MainID = 2"_s
                                                    << QStringList{u"0:文具"_s, u"0:食品"_s}
                                                    << u"该分类已不存在，可能已被其他用户删除。"_s;
        // With an empty statement the hook never fires, which shows that the same delete goes
        // through when nobody interferes.
        QTest::newRow("nothing happens there") << QString() << QStringList{u"0:文具"_s, u"0:食品"_s} << QString();
    }

    // Deleting 饮料 while another workstation works on the same account set:
    // its statement is run through its own connection the moment this
    // workstation's delete starts, so a class that gains a goods
    // record or a sub-class then is kept, never left behind by its records.
    void deleteMeetsAnotherWorkstation()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, after);
        QFETCH(QString, tip);
        EngineAccount db;
        seed(db);
        // A second connection is needed so that the write comes from outside this workstation's
        // transaction. It opens with the same parameters and therefore reaches the same database.
        TAdoConnection other(u"otherWorkstation"_s);
        other.Open(db.data.ADOCon.Params());

        // Carries the hook's state through SQLite's void pointer. It is declared before the guard
        // that removes the trace, so it is destroyed after it and the callback never sees a dead
        // object.
        struct Hook {
            TAdoConnection* con;
            QString sql;
            bool ran = false;
        } hook{&other, meanwhile};
        // The driver hands out its native handle inside a QVariant. The type name is checked first
        // because the cast below reads the variant's raw data as an sqlite3 pointer.
        const QVariant h = db.data.ADOCon.Database().driver()->handle();
        QCOMPARE(h.typeName(), "sqlite3*");
        sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
        // The lambda captures nothing, since only then does it convert to the plain function
        // pointer SQLite expects. For a statement trace the last argument is the SQL text.
        auto onStatement = [](unsigned, void* ctx, void*, void* text) -> int {
            auto* k = static_cast<Hook*>(ctx);
            // The delete's transaction (it writes the log's row with it)
            // takes the file's write lock at its BEGIN: the other
            // workstation's write lands just before that, or the delete
            // itself where it runs alone.
            const QByteArray sql(static_cast<const char*>(text));
            // ran is set before the statement is executed, so the other write happens at most once
            // even if both a BEGIN and a DELETE go by. The dialog's reads match neither prefix and
            // pass untouched.
            if (!k->ran && !k->sql.isEmpty() && (sql.startsWith("DELETE") || sql.startsWith("BEGIN"))) {
                k->ran = true;
                k->con->Execute(k->sql);
            }
            return 0;
        };
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, onStatement, &hook);
        // The traced connection belongs to db and outlives hook, so the trace has to be removed on
        // every way out, including an early return from a failed check.
        const auto unhook = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });

        TfrmEditSpClass dlg;
        select(dlg.tvClass, u"饮料"_s);
        dlg.btnDel->click();

        // Proves that the other workstation's write really took place during the delete. Without
        // this a row could pass though the two never met.
        QCOMPARE(hook.ran, !meanwhile.isEmpty());
        QCOMPARE(classes(db), after);
        QStringList tips;
        for (const TShownBox& b : db.driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog") && !b.question)
                tips << b.message;
        QCOMPARE(tips, tip.isEmpty() ? QStringList() : QStringList{tip});
    }

    // A goods record written with a class that is gone is refused on either
    // engine, and nothing is stored: the editor's add and change, and a
    // spreadsheet import whose class was picked before it went.
    void goodsSaveNeedsItsClass_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("write");
        for (const QString& e : Engines())
            for (const char* w : {"add", "change", "import"})
                EngineRow(e, w) << QString::fromLatin1(w);
    }
    void goodsSaveNeedsItsClass()
    {
        JXC_FETCH_ENGINE();
        QFETCH(QString, write);
        EngineAccount db(engine);
        seed(db);
        const QString gone = u"所属类别已不存在，可能已被其他用户删除，请重新选择商品的所属类别。"_s;
        TGoodsValues v;
        // A change works on the seeded S1, while an add or an import brings a new S2. Class 9 is
        // never seeded, so it plays the class that has gone.
        v.SpCode = write == u"change" ? u"S1"_s : u"S2"_s;
        v.SpName = u"绿茶"_s;
        v.SpClass = 9;
        v.SpState = u"启用"_s;
        const QDateTime now = QDateTime::currentDateTime();
        if (write == u"import") {
            const TImportKindDef& def = ImportKindDef(TImportKind::ikGoods);
            TImportChoices ch;
            // The sheet's first row holds the headings, which are matched to goods columns by
            // their text. The class comes from the fixed values instead, in the "number)name" form
            // that the class dialog hands back.
            ch.columns = {{def.Code().column, u"编码"_s}, {def.Name().column, u"名称"_s}};
            ch.fixed = {{u"SpClass"_s, u"9)果汁"_s}, {u"SpState"_s, u"启用"_s}};
            const TSheetTable sheet = SheetTable(
                QList<TWorkbookRow>{{TWorkbookCell::Text(u"编码"_s), TWorkbookCell::Text(u"名称"_s)},
                                    {TWorkbookCell::Text(u"S2"_s), TWorkbookCell::Text(u"绿茶"_s)}},
                u"Sheet1"_s);
            // The import reports the refusal in its result, whereas InsertGoods and UpdateGoods
            // throw it. The message must be the same on all three ways.
            const TImportResult r = RunSpreadsheetImport(db.data.ADOCon, def, sheet, ch, u"张会计"_s, now);
            QCOMPARE(int(r.outcome), int(TImportOutcome::Failed));
            QCOMPARE(r.message, gone);
        } else {
            try {
                if (write == u"add")
                    InsertGoods(db.data.ADOCon, v, u"张会计"_s, now);
                else
                    UpdateGoods(db.data.ADOCon, v, u"张会计"_s, now);
                QFAIL("a goods record of no class was stored");
            } catch (const EDatabaseError& e) {
                QCOMPARE(e.Message(), gone);
            }
        }
        QVERIFY(!db.data.ADOCon.InTransaction());
        // One check covers the three writes: no S2 means the add and the import stored nothing,
        // and S1 still in class 3 means the change did not reach the row.
        QCOMPARE(db.column(u"ZlSpInfo"_s, u"SpCode || ':' || SpClass"_s), QStringList{u"S1:3"_s});
    }

    // On the server: deleting 饮料 while another workstation's save of a
    // goods record in that class is still open waits for the save, then
    // finds the goods and keeps the class.
    void deleteWaitsForAGoodsSave()
    {
        JXC_REQUIRE_PG();
        EngineAccount db(u"pg"_s);
        seed(db);
        db.exec(u"DROP TRIGGER IF EXISTS classes_hold ON ZlSpInfo"_s);
        // The trigger sleeps two seconds inside the saving transaction, after the row is inserted
        // but before it is committed. current_setting with true yields null where the setting is
        // absent, so sessions that did not switch it on are not held up.
        db.exec(u"CREATE OR REPLACE FUNCTION classes_hold() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF current_setting('jxc.test_hold', true) = 'on' THEN PERFORM pg_sleep(2); END IF; "
                "RETURN NULL; END $$"_s);
        db.exec(u"CREATE TRIGGER classes_hold AFTER INSERT ON ZlSpInfo FOR EACH STATEMENT "
                "EXECUTE FUNCTION classes_hold()"_s);
        // The trigger goes first because it depends on the function, which could not be dropped
        // while the trigger still uses it.
        const auto dropHold = qScopeGuard([&db] {
            db.exec(u"DROP TRIGGER IF EXISTS classes_hold ON ZlSpInfo"_s);
            db.exec(u"DROP FUNCTION IF EXISTS classes_hold()"_s);
        });

        QString saveFailure;
        // The save gets a connection opened, used and closed in its own thread, since a Qt
        // database connection belongs to the thread that made it. The hold setting counts for this
        // session alone.
        std::unique_ptr<QThread> t(QThread::create([&] {
            TAdoConnection con(u"classes-save"_s);
            con.Open(PgServer::Params(db.ServerDatabase()));
            con.Execute(u"SET jxc.test_hold = 'on'"_s);
            TGoodsValues v;
            v.SpCode = u"S2"_s;
            v.SpName = u"绿茶"_s;
            v.SpClass = 2;
            v.SpState = u"启用"_s;
            try {
                InsertGoods(con, v, u"李会计"_s, QDateTime::currentDateTime());
            } catch (const EDatabaseError& e) {
                // An exception must not leave the thread's function, so its text is kept here. The
                // test reads it after wait() has returned, when the thread no longer writes to it.
                saveFailure = e.Message();
            }
            con.Close();
        }));
        t->start();
        // The delete may start only once the save is asleep with its row uncommitted, otherwise
        // the two would not overlap. The server's activity view shows that moment, and it is
        // polled every 20 ms for at most 20 seconds.
        QDeadlineTimer deadline(20000);
        while (db.data.ADOCon
                   .Scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                           "AND wait_event = 'PgSleep'"_s)
                   .toInt() == 0) {
            QVERIFY2(!deadline.hasExpired(), "the save never reached its hold");
            QThread::msleep(20);
        }
        TfrmEditSpClass dlg;
        select(dlg.tvClass, u"饮料"_s);
        dlg.btnDel->click();
        QVERIFY(t->wait(30000));
        QCOMPARE(saveFailure, QString());
        QCOMPARE(classes(db), (QStringList{u"0:文具"_s, u"0:食品"_s, u"1:饮料"_s}));
        // Both sides are checked: the save was committed with class 2, and the class it refers to
        // is still in the table.
        QCOMPARE(db.column(u"ZlSpInfo"_s, u"SpCode || ':' || SpClass"_s), (QStringList{u"S1:3"_s, u"S2:2"_s}));
        QStringList tips;
        for (const TShownBox& b : db.driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog") && !b.question)
                tips << b.message;
        QCOMPARE(tips, QStringList{u"该分类下有商品资料不能删除。"_s});
    }
};

JXC_TEST(ClassDialogTest)

} // namespace tst_ClassDialogTest
#include "tst_ClassDialogTest.moc"

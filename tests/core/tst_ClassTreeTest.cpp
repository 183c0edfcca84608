// The goods-class tree on a real account set: loading under "所有类别",
// adding beside and below the selected class, renaming, deleting, and the
// refusals and failures of each with their messages.
#include "ui/ClassTree.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <optional>

namespace tst_ClassTreeTest {

using testing_support::ModalDriver;
using testing_support::TempAppFolder;

namespace {

// Runs the goods-class functions (load, add, rename, delete) on a small real database and a
// QTreeWidget. A test builds a ClassFixture, selects a node, sets the answer for the prompt and
// calls one function; it then reads the table back and looks at the boxes the driver recorded. The
// functions receive a table name and the tree but no connection, so the fixture points the global
// dm at its own data module for as long as it lives. That allows one fixture at a time.
const QString kTable = QStringLiteral("ZlSpClass");
const QString kGoods = QStringLiteral("ZlSpInfo");

// An account set with the classes
//   1 食品  (top)         3 文具 (top, goods S00001 in it)
//     2 饮料 (under 1)
//       4 果汁 (under 2)
struct ClassFixture {
    // Declared before the data module, so the connection to the file is destroyed before the
    // folder object.
    TempAppFolder app;
    Tdm data;
    QTreeWidget tree;
    ModalDriver driver;
    // Read when a prompt opens, not when the fixture is built, so a test can set it at any time
    // before the call. No value means cancel, which differs from a blank text.
    std::optional<QString> answer; // the prompt's answer; none: cancelled
    QStringList prompts;           // "title|prompt|text shown"

    ClassFixture()
    {
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        data.ADOCon.Open(p);
        // Must be set before LoadClassTree at the end of this constructor, which is given no
        // connection of its own.
        dm = &data;
        // The ids are fixed here so that tests can name them. A parent has a lower id than its
        // children, which loading requires.
        for (const auto& [id, parent, name] : QList<std::tuple<int, int, QString>>{
                 {1, 0, QStringLiteral("食品")}, {2, 1, QStringLiteral("饮料")},
                 {3, 0, QStringLiteral("文具")}, {4, 2, QStringLiteral("果汁")}})
            data.ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (:i, :p, :n)"),
                                {{QStringLiteral("i"), id}, {QStringLiteral("p"), parent}, {QStringLiteral("n"), name}});
        addGoods(QStringLiteral("S00001"), 3);
        // The callback keeps a pointer to this fixture, so the fixture must stay where it was
        // built while the driver is in use.
        driver.onDialog = [this](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edtValue"));
            auto* label = d.findChild<QLabel*>(QStringLiteral("lbPrompt"));
            // Recorded before the answer is written into the edit and before a cancel, so the
            // third part is the text the prompt opened with and cancelled prompts are counted too.
            prompts << d.windowTitle() + u'|' + (label ? label->text() : QString()) + u'|' +
                           (edit ? edit->text() : QString());
            if (!answer || !edit)
                return int(QDialog::Rejected);
            edit->setText(*answer);
            return int(QDialog::Accepted);
        };
        // Comes last, since it reads the rows inserted above and needs dm.
        LoadClassTree(kTable, &tree);
    }
    // A destructor's body runs before the members are destroyed, so dm is cleared while the data
    // module is still alive and never points to a dead one.
    ~ClassFixture() { dm = nullptr; }

    // The code is bound once and used for the name as well; cls is the MainID of the class that
    // holds the goods.
    void addGoods(const QString& code, int cls)
    {
        data.ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES (:c, :c, :k)"),
                            {{QStringLiteral("c"), code}, {QStringLiteral("k"), cls}});
    }

    // Selects the node of that text ("" for none at all).
    void select(const QString& text)
    {
        // Loading leaves the root selected, so the selection has to be cleared for the "nothing
        // selected" cases.
        tree.clearSelection();
        if (text.isEmpty())
            return;
        // Recursive, because the classes lie below the root and findItems would otherwise look at
        // the top level alone.
        const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        tree.setCurrentItem(found.first());
    }

    // "MainID:ParentID:ClsName" of every row.
    QStringList rows()
    {
        // Read from the table and not from the tree, so the result shows what was saved. Sorting
        // by MainID puts a newly added class at the end.
        TRecordSet rs;
        rs.Open(data.ADOCon, QStringLiteral("SELECT MainID, ParentID, ClsName FROM ZlSpClass ORDER BY MainID"));
        QStringList l;
        for (int r = 0; r < rs.RecordCount(); ++r)
            l << QStringLiteral("%1:%2:%3")
                     .arg(rs.FieldAt(r, QStringLiteral("MainID")).AsInteger())
                     .arg(rs.FieldAt(r, QStringLiteral("ParentID")).AsInteger())
                     .arg(rs.FieldAt(r, QStringLiteral("ClsName")).AsString());
        return l;
    }
};

// The row of MainID n is at index n - 1. rename relies on it with expected[1] for class 2, and
// remove with mid(0, 3) to drop class 4.
const QStringList kStart = {QStringLiteral("1:0:食品"), QStringLiteral("2:1:饮料"), QStringLiteral("3:0:文具"),
                            QStringLiteral("4:2:果汁")};

// The tree as indented text, with the key of each class.
void dump(const QTreeWidgetItem* node, int depth, QStringList& out)
{
    // The root carries no class record, so it is printed without a key; that is how the dump tells
    // it from a class.
    const auto rec = NodeRecord(node);
    out << QString(depth * 2, u' ') + node->text(0) + (rec ? QStringLiteral(" #%1").arg(rec->MainKey) : QString());
    for (int i = 0; i < node->childCount(); ++i)
        dump(node->child(i), depth + 1, out);
}

} // namespace

// Each test builds a new fixture, so added, renamed or deleted classes do not carry over.
class ClassTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsUnderTheRoot()
    {
        ClassFixture f;
        QCOMPARE(f.tree.topLevelItemCount(), 1);
        QStringList shown;
        dump(f.tree.topLevelItem(0), 0, shown);
        // Walked depth first with two blanks a level: 果汁 (4) comes before 文具 (3) because it hangs
        // under 饮料 (2).
        QCOMPARE(shown, QStringList({"所有类别", "  食品 #1", "    饮料 #2", "      果汁 #4", "  文具 #3"}));
        QVERIFY(f.tree.topLevelItem(0)->child(0)->child(0)->isExpanded());
        // The root is selected after loading, so a sub-class can be added at the top level
        // straight away.
        QCOMPARE(f.tree.selectedItems(), QList<QTreeWidgetItem*>({f.tree.topLevelItem(0)}));
        QCOMPARE(NodeRecord(f.tree.topLevelItem(0)->child(1))->ClassName, QStringLiteral("文具"));

        // Loading again replaces the nodes.
        LoadClassTree(kTable, &f.tree);
        // dump() appends to the list it is given, so the first result has to be cleared.
        shown.clear();
        dump(f.tree.topLevelItem(0), 0, shown);
        // The root and its four classes, each present once.
        QCOMPARE(shown.size(), 5);
        QVERIFY(f.driver.shown.isEmpty());
    }

    void parentMustComeFirst()
    {
        // A class whose parent has a higher MainID (or none at all) stops the
        // load with the error box.
        ClassFixture f;
        // Class 5 names 6 as its parent, and 6 is added below with a higher id. The parent does
        // exist, so it is the order of reading that stops the load.
        f.data.ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (5, 6, '孤儿')"));
        f.data.ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (6, 0, '后来')"));
        LoadClassTree(kTable, &f.tree);
        QCOMPARE(f.driver.shown.size(), 1);
        QCOMPARE(f.driver.shown[0].title, QStringLiteral("错误提示"));
        // The message names the class that could not be placed, so that the user can find the row.
        QVERIFY(f.driver.shown[0].message.contains(QStringLiteral("孤儿")));
        // Painting has to be on again after a load that failed part way, or the tree would stay
        // frozen on the screen.
        QVERIFY(f.tree.updatesEnabled());
    }

    void addClass_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("inserted"); // ParentID:ClsName of the new row
        // Beside a class, the new row takes the ParentID of the selected one: 文具 has 0, 饮料 has 1
        // and 果汁 has 2. Under a class, it takes the selected one's own MainID, and under the root
        // it takes 0.
        QTest::newRow("beside a top-level class") << false << QStringLiteral("文具") << QStringLiteral("0:纸张");
        QTest::newRow("beside a class under another") << false << QStringLiteral("饮料") << QStringLiteral("1:纸张");
        QTest::newRow("beside a third-level class") << false << QStringLiteral("果汁") << QStringLiteral("2:纸张");
        QTest::newRow("under the root") << true << QStringLiteral("所有类别") << QStringLiteral("0:纸张");
        QTest::newRow("under a class") << true << QStringLiteral("饮料") << QStringLiteral("2:纸张");
    }

    void addClass()
    {
        QFETCH(bool, sub);
        QFETCH(QString, selected);
        QFETCH(QString, inserted);
        ClassFixture f;
        f.select(selected);
        f.answer = QStringLiteral("纸张");
        sub ? AddSubClass(kTable, &f.tree) : AddSameLevelClass(kTable, &f.tree);
        QCOMPARE(f.prompts, QStringList({"增加分类|请输入分类名称：|"}));
        // The starting rows must be unchanged, with one new row at the end; its MainID is 5, the
        // next after 4.
        QCOMPARE(f.rows(), kStart + QStringList({QStringLiteral("5:") + inserted}));
        QCOMPARE(f.driver.shown.size(), 1); // the prompt alone
    }

    void addRefusals_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QVariant>("answer"); // text, or invalid for a cancelled prompt
        QTest::addColumn<QString>("message");
        QTest::newRow("same level, nothing selected")
            << false << QString() << QVariant(QStringLiteral("x")) << QStringLiteral("请选中一个分类再执行操作。");
        QTest::newRow("sub, nothing selected")
            << true << QString() << QVariant(QStringLiteral("x")) << QStringLiteral("请选中一个分类再执行操作。");
        // The root has no level beside it, so this is refused before a name is asked for.
        QTest::newRow("same level as the root") << false << QStringLiteral("所有类别") << QVariant(QStringLiteral("x"))
                                                << QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类");
        QTest::newRow("blank answer") << true << QStringLiteral("食品") << QVariant(QStringLiteral("  ")) << QString();
        QTest::newRow("cancelled") << false << QStringLiteral("食品") << QVariant() << QString();
    }

    void addRefusals()
    {
        QFETCH(bool, sub);
        QFETCH(QString, selected);
        QFETCH(QVariant, answer);
        QFETCH(QString, message);
        ClassFixture f;
        f.select(selected);
        // An invalid variant leaves the answer unset, and the fixture then cancels the prompt.
        if (answer.isValid())
            f.answer = answer.toString();
        sub ? AddSubClass(kTable, &f.tree) : AddSameLevelClass(kTable, &f.tree);
        QCOMPARE(f.rows(), kStart);
        // An empty message marks the cases that get as far as the prompt and then save nothing,
        // without a further box. In the others a tip takes the place of the prompt.
        if (message.isEmpty()) {
            QCOMPARE(f.prompts.size(), 1);
            QCOMPARE(f.driver.shown.size(), 1);
        } else {
            QVERIFY(f.prompts.isEmpty());
            QCOMPARE(f.driver.messages(), QStringList({message}));
            QCOMPARE(f.driver.shown[0].title, QStringLiteral("友情提示"));
        }
    }

    void addKeepsTheNameAsTyped()
    {
        ClassFixture f;
        f.select(QStringLiteral("食品"));
        // Outer blanks are saved with the name. They are ignored only in deciding whether the
        // answer is blank, as the "blank answer" row above shows.
        f.answer = QStringLiteral(" 糖果 ");
        AddSubClass(kTable, &f.tree);
        QCOMPARE(f.rows().last(), QStringLiteral("5:1: 糖果 "));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("row2");    // the row of 饮料 afterwards
        QTest::addColumn<QString>("message"); // a tip instead of the prompt
        // The trailing blank is kept, as it is when a class is added.
        QTest::newRow("renamed") << QStringLiteral("饮料") << QVariant(QStringLiteral("饮品 ")) << QStringLiteral("2:1:饮品 ")
                                 << QString();
        // Trimmed, the answer equals the present name, so nothing is written and the row does not
        // pick up the extra blanks.
        QTest::newRow("same name in other blanks") << QStringLiteral("饮料") << QVariant(QStringLiteral(" 饮料  "))
                                                   << QStringLiteral("2:1:饮料") << QString();
        QTest::newRow("blank") << QStringLiteral("饮料") << QVariant(QStringLiteral(" ")) << QStringLiteral("2:1:饮料")
                               << QString();
        QTest::newRow("cancelled") << QStringLiteral("饮料") << QVariant() << QStringLiteral("2:1:饮料") << QString();
        QTest::newRow("the root") << QStringLiteral("所有类别") << QVariant(QStringLiteral("x")) << QStringLiteral("2:1:饮料")
                                  << QStringLiteral("顶级分类，不能再修改。。。");
        QTest::newRow("nothing selected") << QString() << QVariant(QStringLiteral("x")) << QStringLiteral("2:1:饮料")
                                          << QStringLiteral("请选择一个要修改的分类");
    }

    void rename()
    {
        QFETCH(QString, selected);
        QFETCH(QVariant, answer);
        QFETCH(QString, row2);
        QFETCH(QString, message);
        ClassFixture f;
        f.select(selected);
        if (answer.isValid())
            f.answer = answer.toString();
        ModClass(kTable, &f.tree);
        // Only the row of 饮料 may differ from the start, so the whole table is compared and not
        // just that row.
        QStringList expected = kStart;
        expected[1] = row2;
        QCOMPARE(f.rows(), expected);
        if (message.isEmpty()) {
            // The prompt opens with the present name filled in, unlike the one for adding, which
            // opens empty.
            QCOMPARE(f.prompts, QStringList({"分类修改|请输入新的分类名称：|饮料"}));
        } else {
            QVERIFY(f.prompts.isEmpty());
            QCOMPARE(f.driver.messages(), QStringList({message}));
        }
    }

    void remove_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("left");
        // 食品 has goods too: the sub-classes are looked at first.
        QTest::newRow("with sub-classes") << QStringLiteral("食品")
                                          << QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。")
                                          << kStart;
        QTest::newRow("with goods") << QStringLiteral("文具") << QStringLiteral("该分类下有商品资料不能删除。") << kStart;
        QTest::newRow("the root") << QStringLiteral("所有类别") << QStringLiteral("顶级分类不能再删除。") << kStart;
        QTest::newRow("nothing selected") << QString() << QStringLiteral("请选中一个待删除的分类。") << kStart;
        // 果汁 is the fourth row, so the first three remain.
        QTest::newRow("a leaf without goods") << QStringLiteral("果汁") << QString() << kStart.mid(0, 3);
    }

    void remove()
    {
        QFETCH(QString, selected);
        QFETCH(QString, message);
        QFETCH(QStringList, left);
        ClassFixture f;
        // Gives 食品 goods in addition to its sub-class, so the first row has two reasons for
        // refusal and shows which is reported.
        f.addGoods(QStringLiteral("S00002"), 1);
        f.select(selected);
        DelClass(kTable, kGoods, &f.tree);
        QCOMPARE(f.rows(), left);
        // A delete that succeeds shows no box at all, neither a question nor a report.
        QCOMPARE(f.driver.messages(), message.isEmpty() ? QStringList() : QStringList({message}));
        if (!message.isEmpty())
            QCOMPARE(f.driver.shown[0].title, QStringLiteral("友情提示"));
    }

    void databaseErrors()
    {
        // A table that is not there: the action's fixed text and the
        // database's message in the error box.
        ClassFixture f;
        f.select(QStringLiteral("饮料"));
        // Differs from the name of the selected class, so ModClass goes on to the database instead
        // of stopping at an unchanged name.
        f.answer = QStringLiteral("新类");
        AddSubClass(QStringLiteral("NoSuchTable"), &f.tree);
        ModClass(QStringLiteral("NoSuchTable"), &f.tree);
        // In the real table 饮料 has a sub-class. The database error must come up, not the tip about
        // sub-classes, because the table asked for is the missing one.
        DelClass(QStringLiteral("NoSuchTable"), kGoods, &f.tree);
        // The driver also records the name prompts, so the error boxes are picked out by their
        // object name. Each fixed text is five characters long, which is what left(5) keeps.
        QStringList boxes;
        for (const auto& b : f.driver.shown)
            if (b.objectName == QStringLiteral("frmMsgDialog"))
                boxes << b.title + u'|' + b.message.left(5);
        QCOMPARE(boxes, QStringList({"错误提示|保存失败：", "错误提示|保存失败：", "错误提示|删除失败："}));
        // Longer than the five fixed characters, so the database's message does follow them.
        QVERIFY(f.driver.shown.last().message.size() > 5);
        QCOMPARE(f.rows(), kStart);
    }
};

JXC_TEST(ClassTreeTest)

} // namespace tst_ClassTreeTest
#include "tst_ClassTreeTest.moc"

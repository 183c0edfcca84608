/*
 * Fills a tree widget with the classes of a table and adds, renames and deletes classes from the
 * selected node. The key and name of a class travel in two data roles of its node; the root has
 * neither, and that absence is how the edit routines recognise it. Changes go to the table through
 * the data module's connection and leave the tree as it is, so it shows the old state until it is
 * loaded again. Database errors end in a message box, except in FillClassTree, which passes them
 * to its caller.
 */
#include "ui/ClassTree.h"

#include "core/OpLog.h"
#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/EngineChecks.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"

#include <QHash>
#include <QTreeWidget>

namespace {

// A node without a value in this role counts as the root, so a class node must be given its key.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Goes by the selection, not by the current item: with nothing selected the result is null, and
// with several nodes selected the first is taken.
QTreeWidgetItem* selectedNode(QTreeWidget* tree)
{
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

// False for a null node as well, so a caller tests for a missing selection before asking this.
bool isRoot(const QTreeWidgetItem* node) { return node && !NodeRecord(node); }

// The width of a class table's name column; a table the schema does not
// describe sets no limit, and the statement then reports what is wrong.
int classNameWidth(const QString& table)
{
    try {
        return TextColumnWidth(table, QStringLiteral("ClsName"));
    } catch (const std::logic_error&) {
        return 0;
    }
}

// Asks for a name and stores it as a class under the given parent key, where 0 makes a top-level
// class. A blank name ends the routine without a statement or a message.
void insertClass(const QString& table, int parent)
{
    const QString name = InputBox(QStringLiteral("增加分类"), QStringLiteral("请输入分类名称："), QString(),
                                  classNameWidth(table));
    if (name.trimmed().isEmpty())
        return;
    try {
        // The log entry needs the key of the new row, which is known once the insert has run, so
        // both belong to the same callback.
        oplog::InOneTransaction(dm->ADOCon, [&] {
            QSqlQuery q = dm->ADOCon.Exec(
                QStringLiteral("INSERT INTO %1 (ParentID, ClsName) VALUES (:ParentID, :ClsName) RETURNING MainID")
                    .arg(table),
                {{QStringLiteral("ParentID"), parent}, {QStringLiteral("ClsName"), name}});
            const QString id = q.next() ? q.value(0).toString() : QString();
            // The key has been copied out by now; finish() closes the result before the log entry
            // uses the same connection.
            q.finish();
            oplog::Write(dm->ADOCon, LogEntry(table, id, QStringLiteral("新增"),
                                              {TLogChange{QStringLiteral("ClsName"), {}, name}}));
        });
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("保存失败：") + e.Message());
    }
}

} // namespace

std::optional<TNoteRecord> NodeRecord(const QTreeWidgetItem* node)
{
    if (!node)
        return std::nullopt;
    const QVariant key = node->data(0, kKeyRole);
    // Validity is tested, not the value 0: data() returns an invalid QVariant where no key was
    // ever set, as on the root.
    if (!key.isValid())
        return std::nullopt;
    return TNoteRecord{key.toInt(), node->data(0, kNameRole).toString()};
}

void LoadClassTree(const QString& ATableName, QTreeWidget* ATree)
{
    if (!ATree)
        return;
    // A query that fails leaves the old tree standing, because clearing happens in FillClassTree.
    // A missing parent found there leaves the tree partly filled.
    try {
        TRecordSet rows;
        // The order by key matters: FillClassTree makes one pass and needs a parent row before its
        // children.
        rows.Open(dm->ADOCon,
                  QStringLiteral("SELECT MainID, ParentID, ClsName FROM %1 ORDER BY MainID").arg(ATableName));
        FillClassTree(rows, ATree);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message(), QStringLiteral("错误提示"));
    }
}

void FillClassTree(TRecordSet& rows, QTreeWidget* ATree)
{
    if (!ATree)
        return;
    // The destructor turns painting back on when a row throws too; without it the tree would stay
    // frozen after an error.
    struct Repaint {
        QTreeWidget* t;
        ~Repaint() { t->setUpdatesEnabled(true); }
    } repaint{ATree};
    ATree->setUpdatesEnabled(false);
    ATree->clear();
    auto* root = new QTreeWidgetItem(ATree, QStringList{QStringLiteral("所有类别")});

    // Nodes made so far, by key. Rows (1, 0), (2, 1), (3, 2) nest three deep in a single pass,
    // since each finds its parent here; a row (4, 9) with no 9 before it gets null and raises.
    QHash<int, QTreeWidgetItem*> nodes;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const int key = int(rows.FieldAt(r, QStringLiteral("MainID")).AsInteger());
        const int parentKey = int(rows.FieldAt(r, QStringLiteral("ParentID")).AsInteger());
        const QString name = rows.FieldAt(r, QStringLiteral("ClsName")).AsString();
        QTreeWidgetItem* parent = root;
        if (parentKey != 0) {
            parent = nodes.value(parentKey);
            if (!parent)
                throw EDatabaseError(QStringLiteral("商品类别“%1”的上级类别（编号 %2）不存在。").arg(name).arg(parentKey));
        }
        auto* node = new QTreeWidgetItem(parent, QStringList{name});
        node->setData(0, kKeyRole, key);
        node->setData(0, kNameRole, name);
        nodes.insert(key, node);
    }
    ATree->expandAll();
    // The edit routines read the selection, so the root is selected explicitly as well as made
    // current.
    ATree->setCurrentItem(root);
    root->setSelected(true);
}

void AddSameLevelClass(const QString& ATableName, QTreeWidget* ATree)
{
    QTreeWidgetItem* node = selectedNode(ATree);
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    if (isRoot(node)) {
        ShowTip(QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类"));
        return;
    }
    // The node is not the root, so it has a parent. For a top-level class that parent is the root,
    // which has no record and so gives 0.
    const std::optional<TNoteRecord> up = NodeRecord(node->parent());
    insertClass(ATableName, up ? up->MainKey : 0);
}

void AddSubClass(const QString& ATableName, QTreeWidget* ATree)
{
    QTreeWidgetItem* node = selectedNode(ATree);
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    const std::optional<TNoteRecord> rec = NodeRecord(node);
    insertClass(ATableName, rec ? rec->MainKey : 0);
}

void ModClass(const QString& ATableName, QTreeWidget* ATree)
{
    QTreeWidgetItem* node = selectedNode(ATree);
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选择一个要修改的分类"));
        return;
    }
    const std::optional<TNoteRecord> rec = NodeRecord(node);
    if (!rec) {
        ShowTip(QStringLiteral("顶级分类，不能再修改。。。"));
        return;
    }
    const QString name = InputBox(QStringLiteral("分类修改"), QStringLiteral("请输入新的分类名称："), node->text(0),
                                  classNameWidth(ATableName));
    // Both names are compared trimmed, so putting blanks around the old name counts as no change
    // and ends here.
    if (name.trimmed().isEmpty() || name.trimmed() == node->text(0).trimmed())
        return;
    try {
        oplog::InOneTransaction(dm->ADOCon, [&] {
            // The entry is logged if exactly one row changed; a class deleted since the tree was
            // loaded gives 0 and leaves no entry.
            if (dm->ADOCon.Execute(QStringLiteral("UPDATE %1 SET ClsName=:ClsName WHERE MainID=:MainID").arg(ATableName),
                                   {{QStringLiteral("ClsName"), name}, {QStringLiteral("MainID"), rec->MainKey}}) == 1)
                oplog::Write(dm->ADOCon, LogEntry(ATableName, QString::number(rec->MainKey), QStringLiteral("修改"),
                                                  {TLogChange{QStringLiteral("ClsName"), node->text(0), name}}));
        });
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("保存失败：") + e.Message());
    }
}

void DelClass(const QString& ATableName, const QString& AGoodsTable, QTreeWidget* ATree)
{
    QTreeWidgetItem* node = selectedNode(ATree);
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选中一个待删除的分类。"));
        return;
    }
    const std::optional<TNoteRecord> rec = NodeRecord(node);
    if (!rec) {
        ShowTip(QStringLiteral("顶级分类不能再删除。"));
        return;
    }
    const TParams key{{QStringLiteral("MainKey"), rec->MainKey}};
    try {
        // The tests and the delete are one statement, so that a sub-class or
        // a goods record that takes the class at that moment keeps it.
        const QString conditional = QStringLiteral("DELETE FROM %1 WHERE MainID=:k1 "
                                                   "AND NOT EXISTS (SELECT 1 FROM %1 WHERE ParentID=:k2) "
                                                   "AND NOT EXISTS (SELECT 1 FROM %2 WHERE SpClass=:k3)")
                                        .arg(ATableName, AGoodsTable);
        // The same key under three names, one for each place where the statement uses it.
        const TParams keys{{QStringLiteral("k1"), rec->MainKey},
                           {QStringLiteral("k2"), rec->MainKey},
                           {QStringLiteral("k3"), rec->MainKey}};
        TAdoConnection& con = dm->ADOCon;
        int deleted = 0;
        if (con.Engine() == TEngine::Server) {
            // On the server a goods save holds its class FOR SHARE until it
            // commits. The class row is locked first, which waits for such a
            // save; the delete that follows is a statement of its own and so
            // sees the goods the save stored (a single statement would test
            // with what it saw before it waited).
            // Nothing is committed unless the one class row went.
            TTransaction tx(con);
            QSqlQuery lock =
                con.Exec(QStringLiteral("SELECT MainID FROM %1 WHERE MainID=:MainKey FOR UPDATE").arg(ATableName), key);
            const bool there = lock.next();
            // next() returns false for a missing row and for a failed fetch alike, so the query
            // goes through CheckReadEnd before the class is taken as gone.
            if (!there)
                CheckReadEnd(con, lock);
            lock.finish();
            deleted = there ? con.Execute(conditional, keys) : 0;
            if (deleted == 1)
                tx.Commit();
        } else {
            // Other engines take no lock first and rely on the conditions inside the statement
            // alone.
            oplog::InOneTransaction(con, [&] {
                deleted = con.Execute(conditional, keys);
                if (deleted == 1)
                    oplog::Write(con, LogEntry(ATableName, QString::number(rec->MainKey), QStringLiteral("删除"),
                                               {TLogChange{QStringLiteral("ClsName"), node->text(0), {}}}));
            });
        }
        // The delete has already decided the outcome and its transaction is over; the queries
        // below merely choose the message, sub-classes before goods.
        if (deleted == 1)
            return;
        // Nothing deleted: say why.
        if (dm->ADOCon.Exec(QStringLiteral("SELECT 1 FROM %1 WHERE ParentID=:MainKey LIMIT 1").arg(ATableName), key)
                .next())
            ShowTip(QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
        else if (dm->ADOCon.Exec(QStringLiteral("SELECT 1 FROM %1 WHERE SpClass=:MainKey LIMIT 1").arg(AGoodsTable), key)
                     .next())
            ShowTip(QStringLiteral("该分类下有商品资料不能删除。"));
        else
            ShowTip(QStringLiteral("该分类已不存在，可能已被其他用户删除。"));
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("删除失败：") + e.Message());
    }
}

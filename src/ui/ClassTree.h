#pragma once
// The goods-class tree: loaded from its table (the callers pass ZlSpClass:
// MainID, ParentID 0 for a top-level class, ClsName) under the root
// "所有类别", and the adding, renaming and deleting of classes through the
// input prompt. Every routine works on the tree's selected node; the callers
// reload the tree with LoadClassTree after each change.
#include <QString>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class TRecordSet;

// The data of a class node. The root carries none.
struct TNoteRecord {
    int MainKey = 0;    // the class's MainID
    QString ClassName;  // its ClsName
};

// The record of a node, or none for the root (or no node).
std::optional<TNoteRecord> NodeRecord(const QTreeWidgetItem* node);

// Reads all rows of the table ordered by MainID on the data module's
// connection and fills the tree; a failure is shown in the error box.
void LoadClassTree(const QString& ATableName, QTreeWidget* ATree);
// Fills the tree from open rows (MainID, ParentID, ClsName) ordered by
// MainID: the root "所有类别", each class under its parent's node (or the
// root), all expanded, the root selected. A row whose ParentID names no
// earlier row raises EDatabaseError.
void FillClassTree(TRecordSet& rows, QTreeWidget* ATree);

// A class beside the selected one (ParentID 0 beside a top-level class).
void AddSameLevelClass(const QString& ATableName, QTreeWidget* ATree);
// A class under the selected one (a top-level class when the root is selected).
void AddSubClass(const QString& ATableName, QTreeWidget* ATree);
// Renames the selected class.
void ModClass(const QString& ATableName, QTreeWidget* ATree);
// Deletes the selected class unless it has sub-classes or goods of the
// goods table (SpClass) belong to it, tested in the delete statement itself;
// when nothing was deleted, a tip says why. The callers ask first.
void DelClass(const QString& ATableName, const QString& AGoodsTable, QTreeWidget* ATree);

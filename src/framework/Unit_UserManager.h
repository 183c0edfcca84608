#pragma once
// "操作员权限管理": the tabbed page that lists the operators, shows the
// selected operator's rights as a check tree and saves them, and opens the
// operator editor. Who may do what is OperatorActionRefusal
// (core/UserRights.h); the page only asks and shows.
//
// The rights tree TVQX does not cascade by itself: ticking or unticking a
// node gives its direct children the same state, grandchildren keep theirs.
#include "core/UserRights.h"

#include <QWidget>

class DataGrid;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The rights of one tree node, kept in the node's item data.
struct TNoteRecord {
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleChName;
    int IfForm = 0;
    int IsPop = 0; // the row's CanPop as read
};

class TfrmUserManager : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUserManager(QWidget* parent = nullptr);
    ~TfrmUserManager() override;

    QToolButton* btnAdd;       // "    新建    "
    QToolButton* btnMod;       // "修改"
    QToolButton* btnDel;       // "删除"
    QToolButton* btnSave;      // "保存权限"
    QToolButton* btnSelectAll; // "全选"
    QToolButton* btnClean;     // "清选"
    QToolButton* btnClose;     // "退出"
    DataGrid* DBGrid;          // the operators (dm->dsQryUser)
    QTreeWidget* TVQX;         // the rights of the selected operator

    // The node's record; a null item gives an empty record.
    static TNoteRecord NoteOf(const QTreeWidgetItem* item);
    // The operator code of the grid's current row ("" when there is none).
    QString CurrentCode() const;
    // The operator whose rights the tree shows.
    const QString& TreeUserCode() const { return FTreeCode; }

    // At the first showing: the page's rights, the list, the first row's rights.
    void FormShow();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnSaveClick();
    void btnSelectAllClick();
    void btnCleanClick();
    void btnCloseClick();
    void DBGridCellClick();
    void TVQXStateChange(QTreeWidgetItem* item);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ClearAllRights();
    void SelectAllRights();
    void RefreshUserList();
    void ShowAddUser();
    void ShowEditUser(const QString& code);
    bool SaveRights(const QString& code);
    bool DeleteUser(const QString& code);
    void FillRightsTree(const QList<TRightRow>& rows, QTreeWidget* tree);
    void LoadUserRights(const QString& code);
    void setAllChecks(bool ticked);
    // Loads the rights of the current row unless the tree shows them already.
    void followRow();
    // The refusal of the action on the current row, shown as a warning;
    // true when it may go on.
    bool allowed(TOperatorAction action);
    // After the editor: the list anew with the row of `code` current.
    void reselect(const QString& code);

    QString FTreeCode;
    bool FShown = false;
    bool FFilling = false; // the tree is being filled or cascaded: no cascade
};

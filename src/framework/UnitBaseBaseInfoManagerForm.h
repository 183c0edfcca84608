#pragma once
// The list page of basic information and of the simple money records: the
// toolbar, the popup menu, the grid DBGrid with title-click sorting and the
// stored layout, and the virtual operations that each list fills in.
//
// A concrete list:
//   - sets its object name (the name of its stored layout, "frmZlSp") and
//     caption, binds DBGrid to its record set of the data module
//     (DBGrid->SetRecordSet(&dm->dsQrySp)) and, when it opens, restores the
//     layout (RestoreGridLayout) and applies the operator's rights
//     (ModuleIfTrue);
//   - fills in AddRecord, EditRecord, ViewRecord (create its editor, call
//     the editor's AddRecord / EditRecord(code) / ViewRecord(code), free it),
//     DelRecord, RefreshRecord(AWhere) and, where it prints, PrintRecord;
//   - in RefreshRecord reopens its record set with OpenListQuery, which keeps
//     the parameter contract: the design query cut before WHERE, AWhere or
//     " WHERE 1=1", the list's own conditions, its ORDER BY, and the search
//     parameters that the text names bound before it opens.
// The body splBody holds DBGrid; a list with a tree inserts it on the left
// (splBody->insertWidget(0, tree)).
#include "core/db/TAdoConnection.h"
#include "framework/UnitBaseManagerForm.h"

class DataGrid;
class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;

class TfrmBaseBaseInfoManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoManager(QWidget* parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    // The toolbar (buttons in this order).
    QFrame* ttBar;
    QToolButton* btnAdd;     // "      新增      "  AddRecord
    QToolButton* btnMod;     // "修改"  EditRecord
    QToolButton* btnDel;     // "删除"  DelRecord
    QToolButton* btnView;    // "查看"  ViewRecord (hidden)
    QToolButton* btnRefresh; // "刷新"  RefreshRecord("")
    QToolButton* btnExcel;   // "导出"  ToExcel
    QToolButton* btnPrint;   // "打印"  PrintRecord (hidden and disabled)
    QToolButton* btnFirst;   // "首笔"  (hidden)
    QToolButton* btnUp;      // "上笔"  (hidden)
    QToolButton* btnNext;    // "下笔"  (hidden)
    QToolButton* btnLast;    // "尾笔"  (hidden)
    QToolButton* btnClose;   // "退出"
    QToolButton* btnSet;     // "设置"  column chooser

    QSplitter* splBody;
    DataGrid* DBGrid;

    // The grid's popup menu; each item acts only while its button is both
    // enabled and shown.
    QMenu* PopupMenu;
    QAction *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12;

    // The operations each list fills in (empty here).
    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord(const QString& AWhere) { Q_UNUSED(AWhere); }
    virtual void PrintRecord() {}

    // Toolbar actions beside the virtual operations.
    void btnExcelClick(); // the grid exported under the page's trimmed caption
    void btnSetClick();   // the column chooser on DBGrid
    void btnFirstClick();
    void btnUpClick();
    void btnNextClick();
    void btnLastClick();

protected:

    // Reopens `rs` as the parameter contract of RefreshRecord says:
    // ListQueryText(the design query of rs, AWhere, conditions, orderBy),
    // with `params` and the search parameters the text names
    // (BindSearchParams). Raises EDatabaseError as opening does.
    void OpenListQuery(TRecordSet* rs, const QString& AWhere, const QString& conditions = QString(),
                       const QString& orderBy = QString(), TParams params = TParams());
    // Adds to `params` the values of the last search that `sql` names; the
    // lists without a search bar have none.
    virtual void BindSearchParams(const QString& sql, TParams& params) const;

    QVBoxLayout* layMain;
};

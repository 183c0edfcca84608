#pragma once
// The list page of documents: the toolbar (two rows, "审核" ending the
// first) and the popup menu with review ("审核") and un-review ("去审"), the
// document grid DBGridMain with title-click sorting and its stored layout,
// and the two checks that tell whether a receipt or a payment names a
// document.
//
// The page's closing (the base) stores the layout of DBGridMain under the
// page's name and removes its tab, ignoring errors of either.
//
// A concrete list sets its object name (the name of its stored layout) and
// caption, binds DBGridMain to its header record set of the data module,
// and fills in the virtual operations. Every popup item acts only while its
// button is enabled, so rights that disable a button silence its item and
// shortcut too.
#include "framework/UnitBaseManagerForm.h"

class DataGrid;
class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;

class TfrmBaseDataManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseDataManager(QWidget* parent = nullptr);
    ~TfrmBaseDataManager() override;

    QFrame* ttBar;
    QToolButton* btnAdd;     // "     新开单     "  AddRecord
    QToolButton* btnMod;     // "修改"    EditRecord
    QToolButton* btnDel;     // "删除"    DelRecord
    QToolButton* btnView;    // "查看"    ViewRecord
    QToolButton* btnRefresh; // "刷新"    RefreshRecord
    QToolButton* btnExcel;   // "导出"    ToExcel
    QToolButton* btnPrint;   // "打印"    PrintRecord
    QToolButton* btnSh;      // "审核"    ConfirRecord (ends the first row)
    QToolButton* btnNoSh;    // "去审"    CancelRecord
    QToolButton* btnClose;   // "退出"
    QToolButton* btnSet;     // "设置"    column chooser
    QToolButton* btnFirst;   // hidden moves
    QToolButton* btnUp;
    QToolButton* btnNext;
    QToolButton* btnLast;

    QSplitter* splBody;  // the left panel of a list goes in front of splMain
    QSplitter* splMain;  // DBGridMain, and a detail grid under it
    DataGrid* DBGridMain;

    QMenu* PopupMenu;
    QAction *N1, *N2, *N3, *N4, *N5, *N7, *N8, *N10, *N11, *N12, *N13, *N15, *N16, *N18;

    // The operations each list fills in (empty here).
    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}
    virtual void ConfirRecord() {}
    virtual void CancelRecord() {}

    // True when any receipt line (SXSK_2) or payment line (JHFK_2) names the
    // trimmed number, whatever the state of its receipt or payment. Raises
    // EDatabaseError.
    bool CheckSXSKBill(const QString& sBillCode);
    bool CheckJHFKBill(const QString& sBillCode);

    void btnExcelClick();
    void btnSetClick();
    void btnFirstClick();
    void btnUpClick();
    void btnNextClick();
    void btnLastClick();

protected:
    QVBoxLayout* layMain;
};

#pragma once
// The list page of documents: the toolbar (one row) and the popup menu
// with review ("审核") and un-review ("去审"), the document grid DBGridMain
// with title-click sorting and its stored layout, and the two checks that
// tell whether a receipt or a payment names a document.
//
// The page's closing (the base) stores the layout of DBGridMain under the
// page's name and removes its tab, ignoring errors of either.
//
// A concrete list sets its object name (the name of its stored layout) and
// caption, binds DBGridMain to its header record set of the data module,
// and fills in the virtual operations. Every popup item acts only while its
// button is enabled, so rights that disable a button silence its item and
// shortcut too.
#include "framework/UnitBaseRecordManagerForm.h"

class DataGrid;

class TfrmBaseDataManager : public TfrmBaseRecordManager {
    Q_OBJECT
public:
    explicit TfrmBaseDataManager(QWidget* parent = nullptr);
    ~TfrmBaseDataManager() override;

    // The toolbar in one row: btnAdd "     新开单     ", btnMod, btnDel,
    // btnView, btnRefresh (RefreshRecord), btnExcel, btnPrint, btnSh,
    // btnNoSh, btnClose, btnSet and the hidden moves btnFirst, btnUp,
    // btnNext, btnLast.
    QToolButton* btnSh;   // "审核"    ConfirRecord
    QToolButton* btnNoSh; // "去审"    CancelRecord

    // splBody: the left panel of a list goes in front of splMain.
    QSplitter* splMain; // DBGridMain, and a detail grid under it
    DataGrid* DBGridMain;

    QAction *N1, *N2, *N3, *N4, *N5, *N7, *N8, *N10, *N11, *N12, *N13, *N15, *N16, *N18;

    virtual void RefreshRecord() {}
    virtual void ConfirRecord() {}
    virtual void CancelRecord() {}

    // True when any receipt line (SXSK_2) or payment line (JHFK_2) names the
    // trimmed number, whatever the state of its receipt or payment. Raises
    // EDatabaseError.
    bool CheckSXSKBill(const QString& sBillCode);
    bool CheckJHFKBill(const QString& sBillCode);
};

#pragma once
// The tabbed page of the main window: every list of basic information,
// document list and report page derives from it.
//
// The main window embeds the page in a tab (window flag Qt::Widget). A page
// closes through close() — its Close button, the tab strip's double click,
// "关闭打开的所有页面": FormClose removes its tab (TfrmMain::CloseMPISheet) and
// the page is freed afterwards (deleteLater). Descendants extend FormClose
// and call the base first.
//
// ToExcel exports a grid to a workbook: the save dialog, refusal of an
// existing file, the export, and the offer to open the written file.
//
// The toolbar helpers give every page the same buttons (67 by 44 pixels,
// caption under a 24-pixel image, flat, hand cursor, the grey hot-track of
// the toolbars) and popup items that act only while their button is enabled
// and shown, so that rights that disable a button silence its item too.
#include "ui/GridExport.h"
#include "ui/UnitBaseForm.h"

#include <QKeySequence>
#include <QPointer>
#include <QStyle>

class DataGrid;
class QAbstractButton;
class QAction;
class QBoxLayout;
class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class TRecordSet;

class TfrmBaseManager : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseManager(QWidget* parent = nullptr);
    ~TfrmBaseManager() override;

    static QString SaveDialogTitle() { return QStringLiteral("岚栎软件数据导出程序"); }
    static QString SaveDialogFilter() { return QStringLiteral("Excel文件类型 (*.xlsx)"); }

    // Exports the grid's visible columns of AAdoDataSet (the grid's record
    // set) under the sheet name ASheetName:
    // 1. an empty or closed record set: warning "没有数据可导出。", no dialog;
    // 2. the save dialog SaveDlg (a cancelled dialog or a blank name ends
    //    the export silently);
    // 3. an existing file is refused ("文件已经存在，请输入其它的文件名。"),
    //    a failed export reported ("导出文件失败，请您重新试一下次。");
    // 4. "文件已经成功导出，是否现在打开该文件？": yes opens the file.
    virtual void ToExcel(DataGrid* dbgrid, TRecordSet* AAdoDataSet, const QString& ASheetName);
    // Reads the rows of the grid's record set not read yet, with progress
    // (a printout sees every row); false, the reason shown, after 取消 or
    // a failure.
    bool ReadAllRows(DataGrid* grid);
    // Not empty: what ToExcel adds to the workbook it writes (a chart).
    TWorkbookAddition WorkbookAddition;

    // Toolbar parts shared by the page bases.
    static QFrame* CreateToolBar(QWidget* parent);
    static QToolButton* AddToolButton(QFrame* bar, const QString& name, const QString& caption, const QString& hint,
                                      QStyle::StandardPixmap image);
    // A popup item (also a shortcut of the page while it has the focus)
    // that clicks `button` only while it is enabled and shown.
    QAction* AddPopupItem(QMenu* menu, const QString& name, const QString& caption, QAbstractButton* button,
                          const QKeySequence& shortcut = QKeySequence());
    // A button of the record pages that reads the same on each of them
    // (btnMod, btnDel, btnView, btnRefresh, btnExcel, btnPrint, btnClose,
    // btnSet, btnFirst, btnUp, btnNext, btnLast): its caption, hint and
    // image come from its name.
    static QToolButton* AddRecordButton(QFrame* bar, const QString& name);

    // The page comes to the front again (its tab chosen, a command of the
    // main menu done): the page's grid reads again what is stored, with
    // the same search and order, the current row kept by the row key where
    // it is still there (else by position). A grid never opened stays as it
    // is; a failure is shown in the error box and leaves the grid empty.
    virtual void ShowStored();

protected:
    // The page's layout without margins or spacing (layMain of the bases).
    QVBoxLayout* CreatePageLayout();
    // The page's body splitter "splBody" (horizontal, panes that do not
    // collapse) and a page grid with its footer shown.
    static QSplitter* CreateBodySplitter(QWidget* parent);
    static DataGrid* CreatePageGrid(QWidget* parent, const QString& name);
    // The popup menu "PopupMenu" of the page, shown on the grid's context
    // menu request.
    QMenu* CreateGridPopup(DataGrid* grid);

    // The row buttons of a list page: the grid's first, previous, next or
    // last record, where the grid shows rows and is not there already.
    enum class TRowStep { First, Prior, Next, Last };
    static void StepRow(DataGrid* grid, TRowStep step);
    // The column chooser (visible columns, their order) on the grid.
    static void ChooseColumns(DataGrid* grid);

    // The page closing: its tab leaves the main window's tab strip; the
    // page is then freed.
    virtual void FormClose();
    void closeEvent(QCloseEvent* e) override;
    // A page clicked by its button only when the button is enabled and
    // would be shown (hidden buttons and buttons disabled by rights do
    // nothing).
    bool ButtonActive(const QAbstractButton* button) const;

    // The page's grid: takes the grid font size; its layout is stored under
    // the page's name when the page closes and restored by RestoreGridLayout
    // (once its record set is bound), which also shows the entry and change
    // times of the records (InputDate, LastDate, LastModDate) with their
    // time of day; its record set closes with the page.
    void AttachPageGrid(DataGrid* grid);
    void RestoreGridLayout();
    // The field that names a row of the page's grid ("BillCode", "SpCode").
    void SetRowKey(const QString& field) { rowKey_ = field; }
    DataGrid* PageGrid() const;

private:
    QPointer<DataGrid> pageGrid_;
    QString rowKey_;
};

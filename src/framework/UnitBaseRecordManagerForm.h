#pragma once
// The list pages of records (the basic-information lists and the document
// lists): the page layout layMain with the toolbar ttBar over the body
// splitter splBody, the record buttons both kinds of list have, the popup
// menu, the record operations each list fills in, and the toolbar actions
// on the page's grid (the grid given to AttachPageGrid).
//
// A list base adds the buttons to ttBar in its own order, makes its grid in
// splBody, its popup items in PopupMenu, and connects its buttons with
// ConnectRecordButtons; the refresh button and the grid's double click are
// each base's own.
#include "framework/UnitBaseManagerForm.h"

#include <initializer_list>

class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;

class TfrmBaseRecordManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseRecordManager(QWidget* parent = nullptr);
    ~TfrmBaseRecordManager() override;

    QFrame* ttBar;
    QToolButton* btnAdd = nullptr;     // AddRecord
    QToolButton* btnMod = nullptr;     // "修改"  EditRecord
    QToolButton* btnDel = nullptr;     // "删除"  DelRecord
    QToolButton* btnView = nullptr;    // "查看"  ViewRecord
    QToolButton* btnRefresh = nullptr; // "刷新"
    QToolButton* btnExcel = nullptr;   // "导出"  ToExcel
    QToolButton* btnPrint = nullptr;   // "打印"  PrintRecord, once every row is read
    QToolButton* btnClose = nullptr;   // "退出"
    QToolButton* btnSet = nullptr;     // "设置"  column chooser
    QToolButton* btnFirst = nullptr;   // "首笔"
    QToolButton* btnUp = nullptr;      // "上笔"
    QToolButton* btnNext = nullptr;    // "下笔"
    QToolButton* btnLast = nullptr;    // "尾笔"

    QSplitter* splBody;

    // The grid's popup menu; each item acts only while its button is both
    // enabled and shown.
    QMenu* PopupMenu = nullptr;
    // "查看修改记录" in the popup menu (Ctrl+H): the operation log's rows of
    // the current row's document or record (framework/ChangeHistory.h);
    // shown once the list says what its rows are (SetHistorySource).
    QAction* mniHistory = nullptr;
    void ShowHistory();

    // The operations each list fills in (empty here).
    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void PrintRecord() {}

    // Toolbar actions beside the virtual operations, on the page's grid.
    void btnExcelClick(); // the grid exported under the page's trimmed caption
    void btnSetClick();   // the column chooser
    void btnFirstClick();
    void btnUpClick();
    void btnNextClick();
    void btnLastClick();

protected:
    // Adds the record buttons named (AddRecordButton) to `bar` in this
    // order, each into the member of its name; returns them in order.
    QList<QToolButton*> AddRecordButtons(QFrame* bar, std::initializer_list<const char*> names);
    // Connects the buttons both kinds of list have to their operations:
    // add, change, delete, view, export, print, the four row steps, close
    // and the column chooser.
    void ConnectRecordButtons();
    // The log's kind of the list's rows (a header table, a record's table)
    // and the field of the page grid's rows that holds their key.
    void SetHistorySource(const QString& kind, const QString& keyField);

    QVBoxLayout* layMain;

private:
    QString historyKind_, historyKeyField_;
};

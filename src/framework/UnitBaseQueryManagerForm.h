#pragma once
// The report and query page: a toolbar for viewing, refreshing, exporting
// and printing a read-only result grid DBGrid, with the stored layout and
// title-click sorting. The page never reads the database itself: each report
// binds DBGrid to its record set of the data module, builds its query in
// RefreshRecord and prints in PrintRecord through the report output dialog
// (TfrmReport: the period in FBeginDate / FEndDate when the page has one,
// then ShowReport with the page's kind and an empty number).
//
// Viewing, exporting and printing a result that is closed or empty are
// refused with a warning; nothing else happens then.
#include "framework/UnitBaseManagerForm.h"
#include "printing/Unit_Report.h"

#include <QDate>

#include <functional>

class DataGrid;
class QFrame;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class TRecordSet;

class TfrmBaseQueryManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryManager(QWidget* parent = nullptr);
    ~TfrmBaseQueryManager() override;

    // The toolbar (buttons in this order).
    QFrame* ttBar;
    QToolButton* btnView;    // "      查看      "
    QToolButton* btnRefresh; // "      刷新      "
    QToolButton* btnExcel;   // "导出"
    QToolButton* btnPrint;   // "打印"
    QToolButton* btnClose;   // "退出"
    QToolButton* btnSet;     // "设置"

    QSplitter* splBody;
    DataGrid* DBGrid;

    // The operations each report fills in (empty here).
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}

    // ViewRecord when the result holds rows, else "没有数据可查看。".
    void btnViewClick();
    void btnRefreshClick();
    // ToExcel of DBGrid under the page caption when the result holds rows,
    // else "没有数据可导出。".
    void btnExcelClick();
    // PrintRecord when the result holds rows, else "没有数据可打印。".
    void btnPrintClick();
    // The column chooser on DBGrid.
    void btnSetClick();

protected:
    // A refresh: the wait cursor and the progress window (rows read so far,
    // a moving bar while the engine has not answered) around `open`; a
    // database or other error closes the grid's record set and is shown in
    // the error box as `errorText` + its message. After 取消 the grid's
    // record set holds what it held before and "已取消。" shows. True when
    // `open` ran through.
    bool RunRefresh(const QString& errorText, const std::function<void()>& open);
    // The same, the failure shown in the error box when `asError`, else in
    // the warning box.
    bool RunRefresh(const QString& errorText, const std::function<void()>& open, bool asError);
    // The grid's record set when it is open and holds rows.
    TRecordSet* ResultRows() const;
    // The report output dialog over what the grid shows (its visible
    // columns in display order under their titles, its rows in their
    // current order, its footer sums), with the period when given:
    // ShowReport(kind) with no number.
    void PrintResult(TBillType kind, const QDate& begin = {}, const QDate& end = {});
    // Not empty: the picture printed under the report (PrintResult,
    // PrintPeriod), asked for at each printout.
    std::function<QImage()> PrintPicture;

    QVBoxLayout* layMain;
};

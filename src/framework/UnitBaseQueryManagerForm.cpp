/*
 * Puts a toolbar over a result grid and routes its buttons to virtual operations that a report
 * overrides. RunRefresh wraps a report's query and leaves the grid with the new rows, with what it
 * held before a cancel, or with a closed record set after an error. ResultRows then decides
 * whether viewing, exporting and printing may go ahead. PrintResult builds the printed columns
 * from what the grid shows at that moment.
 */
#include "framework/UnitBaseQueryManagerForm.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/TRecordSet.h"
#include "printing/Unit_Report.h"

#include <optional>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget* parent) : TfrmBaseManager(parent)
{
    layMain = CreatePageLayout();

    ttBar = CreateToolBar(this);
    btnView = AddToolButton(ttBar, QStringLiteral("btnView"), QStringLiteral("      查看      "),
                            QStringLiteral("查看当前记录的单据"), QStyle::SP_FileDialogContentsView);
    btnRefresh = AddToolButton(ttBar, QStringLiteral("btnRefresh"), QStringLiteral("      刷新      "),
                               QStringLiteral("刷新当前报表"), QStyle::SP_BrowserReload);
    btnExcel = AddToolButton(ttBar, QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             QStringLiteral("把当前报表中的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton);
    btnPrint = AddToolButton(ttBar, QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             QStringLiteral("打印当前报表"), QStyle::SP_FileDialogListView);
    btnClose = AddRecordButton(ttBar, QStringLiteral("btnClose"));
    btnSet = AddRecordButton(ttBar, QStringLiteral("btnSet"));
    layMain->addWidget(ttBar);

    splBody = CreateBodySplitter(this);
    DBGrid = CreatePageGrid(splBody, QStringLiteral("DBGrid"));
    DBGrid->SetTitleSort(true);
    DBGrid->setContextMenuPolicy(Qt::NoContextMenu);
    splBody->addWidget(DBGrid);
    splBody->setStretchFactor(splBody->indexOf(DBGrid), 1);
    layMain->addWidget(splBody, 1);

    // The handlers run on a click, after construction, so the virtual operations they call reach
    // the derived report although the connections are made here.
    connect(btnView, &QToolButton::clicked, this, [this] { btnViewClick(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSet, &QToolButton::clicked, this, [this] { btnSetClick(); });

    AttachPageGrid(DBGrid);
}

TfrmBaseQueryManager::~TfrmBaseQueryManager() = default;

TRecordSet* TfrmBaseQueryManager::ResultRows() const
{
    // Null stands for three cases: no record set bound, a closed one and an empty one. Active is
    // tested before IsEmpty, so a closed set is not asked for its rows.
    TRecordSet* rs = DBGrid->RecordSet();
    return rs && rs->Active() && !rs->IsEmpty() ? rs : nullptr;
}

bool TfrmBaseQueryManager::RunRefresh(const QString& errorText, const std::function<void()>& open)
{
    return RunRefresh(errorText, open, true);
}

bool TfrmBaseQueryManager::RunRefresh(const QString& errorText, const std::function<void()>& open, bool asError)
{
    // Declared outside the block because the message is shown only after the progress window has
    // gone.
    QString failure;
    {
        // The rows read so far, a moving bar while the engine has not
        // answered; 取消 puts back what the grid showed before.
        TRecordSet* rs = DBGrid->RecordSet();
        // Taken before open() runs, since the query may replace the rows. Without a bound record
        // set there is nothing to keep and the optional stays empty.
        const std::optional<TRecordSet::TContents> kept =
            rs ? std::optional<TRecordSet::TContents>(rs->Contents()) : std::nullopt;
        bool cancelled = false;
        {
            // Lives only in this block, so its destructor has run before the cancel notice or the
            // error message appears.
            TProgressRun work(windowTitle().trimmed());
            try {
                // Naming the step already lets a 取消 through.
                work.SetStage(QStringLiteral("正在读取数据..."));
                open();
                return true;
            } catch (const ECancelled&) {
                // Caught ahead of the general handler, so a cancel takes the restoring path and is
                // not reported as an error.
                cancelled = true;
            } catch (const EDatabaseError& e) {
                failure = e.Message();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
        }
        if (cancelled) {
            // The kept contents belong to rs; if open() bound the grid to another record set, they
            // are not put back.
            if (rs && DBGrid->RecordSet() == rs && kept)
                rs->RestoreContents(*kept);
            ShowInfo(kCancelledText);
            return false;
        }
        // The grid is asked again because open() may have bound another record set before it
        // failed. Once closed, ResultRows returns null, so a partly read result can be neither
        // viewed, exported nor printed.
        if (TRecordSet* shown = DBGrid->RecordSet())
            shown->Close();
    }
    // The box is gone before the message shows.
    if (asError)
        ShowError(errorText + failure);
    else
        ShowWarning(errorText + failure);
    return false;
}

void TfrmBaseQueryManager::btnViewClick()
{
    if (ResultRows())
        ViewRecord();
    else
        ShowWarning(QStringLiteral("没有数据可查看。"));
}

void TfrmBaseQueryManager::btnRefreshClick() { RefreshRecord(); }

void TfrmBaseQueryManager::btnExcelClick()
{
    if (TRecordSet* rs = ResultRows())
        ToExcel(DBGrid, rs, windowTitle().trimmed());
    else
        ShowWarning(QStringLiteral("没有数据可导出。"));
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (ResultRows()) {
        // False means the user cancelled or reading failed, and the reason has been shown already,
        // so nothing is printed and no second message follows.
        if (ReadAllRows(DBGrid))
            PrintRecord();
    }
    else
        ShowWarning(QStringLiteral("没有数据可打印。"));
}

void TfrmBaseQueryManager::btnSetClick() { ChooseColumns(DBGrid); }

void TfrmBaseQueryManager::PrintResult(TBillType kind, const QDate& begin, const QDate& end)
{
    TfrmReport frm;
    QList<TPrintColumn> shown;
    // Columns without a field name are left out, and only a sum footer sets the last value. A name
    // column, a column without a field and a summed amount column give two entries: name with
    // false, amount with true.
    for (int pos : DBGrid->VisibleColumns()) {
        const QString field = DBGrid->ColumnFieldName(pos);
        if (!field.isEmpty())
            shown.append({field, DBGrid->ColumnTitle(pos), DBGrid->ColumnFooterKind(pos) == fvtSum});
    }
    frm.SetColumns(shown);
    // Calling an empty std::function would throw, so a page without a picture skips this.
    if (PrintPicture)
        frm.SetPicture(PrintPicture());
    // The default arguments are invalid dates, so a page without a period leaves the report's own
    // values as they are. Each end is tested on its own.
    if (begin.isValid())
        frm.FBeginDate = begin.startOfDay();
    // The end date is also passed as the start of its day: 31 January goes in as 31 January 00:00.
    if (end.isValid())
        frm.FEndDate = end.startOfDay();
    frm.ShowReport(kind, QString());
}

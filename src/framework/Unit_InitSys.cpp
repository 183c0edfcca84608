/*
 * Shows one checkable row for each entry of ClearActions and clears the ticked ones. btnYesClick
 * asks for confirmation, insists on at least one tick and calls ClearTables, which hands the
 * ticked rows to RunSystemInit and follows it through callbacks. Results come back as positions
 * among the ticked rows, not in the whole list, so two parallel lists translate them. The final
 * statuses, the main window's reminder and the messages follow once the progress run is over.
 */
#include "framework/Unit_InitSys.h"

#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/RunState.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/SystemInit.h"
#include "framework/UnitMain.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
const bool initSysRegistered = (RegisterDialogClass<TfrmInitSys>(QStringLiteral("TfrmInitSys")), true);
}

TfrmInitSys::TfrmInitSys(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化\\清除所有系统数据"));
    resize(420, 520);

    auto* v = new QVBoxLayout(this);
    lstView = new QTreeWidget(this);
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setColumnCount(3);
    lstView->setHeaderLabels({QString(), QStringLiteral("表名描述"), QStringLiteral("状态")});
    lstView->setRootIsDecorated(false);
    lstView->setIndentation(0);
    lstView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstView->setAllColumnsShowFocus(true);
    lstView->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; "
                                          "border-bottom: 1px solid #d0d0d0; }"));
    lstView->header()->setStretchLastSection(false);
    lstView->setColumnWidth(0, 20);
    lstView->setColumnWidth(1, 200);
    lstView->setColumnWidth(2, 100);
    v->addWidget(lstView);

    auto* h = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("全选"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("全不选"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    btnYes = new QPushButton(QStringLiteral("开始清除(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    h->addWidget(RadioButton1);
    h->addWidget(RadioButton2);
    h->addStretch();
    h->addWidget(btnYes);
    h->addWidget(btnClose);
    v->addLayout(h);

    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmInitSys::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmInitSys::RadioButton2Click);
    connect(btnYes, &QPushButton::clicked, this, &TfrmInitSys::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    for (const TClearAction& a : ClearActions())
        AddTableItem(a.table, a.description);
}

// A blank table name adds no row. The trimmed name is the text of column 0, which is only 20
// pixels wide and in effect shows just the check box; the tooltip makes the name readable, and
// ClearTables reads it back from there.
void TfrmInitSys::AddTableItem(const QString& table, const QString& description)
{
    if (table.trimmed().isEmpty())
        return;
    try {
        auto* item = new QTreeWidgetItem(lstView, {table.trimmed(), description, QString()});
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
        item->setToolTip(0, table.trimmed());
    } catch (...) {
        throw std::runtime_error("添加项目失败。");
    }
}

// The row has to lie between 0 and topLevelItemCount() - 1: topLevelItem returns null outside that
// range.
bool TfrmInitSys::Checked(int row) const { return lstView->topLevelItem(row)->checkState(0) == Qt::Checked; }
void TfrmInitSys::SetChecked(int row, bool on)
{
    lstView->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}
QString TfrmInitSys::Status(int row) const { return lstView->topLevelItem(row)->text(2); }

void TfrmInitSys::RadioButton1Click()
{
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        SetChecked(i, true);
}

void TfrmInitSys::RadioButton2Click()
{
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        SetChecked(i, false);
}

void TfrmInitSys::btnYesClick()
{
    // A second click while the tables are being cleared starts nothing.
    TActionRun run(clearing_, {btnYes, RadioButton1, RadioButton2});
    // `run` stays in scope until this method returns, so the guard covers the question as well as
    // the whole of ClearTables.
    if (!run.Started())
        return;
    if (!ShowQuestion(QStringLiteral("是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？")))
        return;
    bool any = false;
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        any = any || Checked(i);
    if (!any) {
        ShowWarning(QStringLiteral("至少要选中列表中的一个项目。"));
        return;
    }
    ClearTables();
}

void TfrmInitSys::ClearTables()
{
    QList<TClearAction> actions;
    QList<QTreeWidgetItem*> items;
    // Fills `actions` and `items` in step, so one index serves both: with rows 0, 2 and 5 ticked,
    // index 1 means row 2. Old statuses are wiped from every row, ticked or not.
    for (int i = 0; i < lstView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstView->topLevelItem(i);
        item->setText(2, QString());
        item->setToolTip(2, QString());
        if (item->checkState(0) != Qt::Checked)
            continue;
        actions << TClearAction{item->text(0), item->text(1)};
        items << item;
    }
    TInitOutcome outcome;
    QString failure;
    bool cancelled = false;
    {
        // The inner block ends the progress run before any message below is shown.
        TProgressRun work(QStringLiteral("系统初始化"));
        work.SetStage(QStringLiteral("正在清除数据..."), actions.size());
        // The list repaints as each item is done; the window's 取消 stops
        // the whole initialisation, which is one transaction: the account
        // set stays as it was.
        TInitSteps steps;
        // The callbacks hold references to `work` and `items`, so `steps` must not be used after
        // this block.
        steps.before = [&work](int i) {
            // The list repaints; clicks and keys wait until the clearing is done.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            work.SetDone(i);
        };
        steps.done = [&items](int i) { items[i]->setText(2, QStringLiteral("已清除")); };
        // Fills the bar to its total first, as the clearing is over, and then names the next
        // stage.
        steps.recording = [&work] {
            work.SetDone(work.Total());
            work.SetStage(QStringLiteral("正在写入期初库存单..."));
        };
        try {
            // A cancel is kept apart from a failure because each has its own message.
            // EDatabaseError is caught ahead of std::exception so that its own Message() is used.
            outcome = RunSystemInit(dm->ADOCon, actions, CurUserName, steps);
        } catch (const ECancelled&) {
            cancelled = true;
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // Rows may already read 已清除 from the `done` callback. When the whole run is cancelled or
    // fails, nothing was cleared, so those marks are taken back. Otherwise only the rows that
    // failed on their own are overwritten, with the reason as tooltip.
    if (cancelled || !failure.isEmpty()) {
        for (QTreeWidgetItem* item : items)
            item->setText(2, QString());
    } else {
        for (const TInitFailure& f : outcome.failures) {
            items[f.index]->setText(2, QStringLiteral("已失败"));
            items[f.index]->setToolTip(2, f.message);
        }
    }
    // The main window's reminder counts what was cleared no more: counted
    // again as its own 刷新 does.
    if (!cancelled && failure.isEmpty() && outcome.cleared > 0)
        if (auto* main = qobject_cast<TfrmMain*>(frmMain))
            main->RefreshReminder();
    if (cancelled) {
        ShowInfo(QStringLiteral("系统初始化已取消，没有清除任何数据。"));
        return;
    }
    if (!failure.isEmpty()) {
        ShowWarning(QStringLiteral("系统初始化没有完成，没有清除任何数据。错误信息：") + failure);
        return;
    }
    if (!outcome.failures.isEmpty()) {
        QStringList lines;
        // f.index counts the ticked rows, so it is looked up in `actions`, not in the list.
        for (const TInitFailure& f : outcome.failures)
            lines << actions[f.index].description + QStringLiteral("：") + f.message;
        ShowWarning(QStringLiteral("以下项目清除失败，其数据没有清除：") + u'\n' + lines.join(u'\n'));
    }
    const QStringList& opening = outcome.opening;
    // Up to three entries are listed one by one; from four on, only the first, the last and the
    // count are given, so the message stays short. An empty list shows no message.
    if (opening.size() > 3)
        ShowInfo(QStringLiteral("保留的商品库存已写入已审核的期初库存单（其它入库单）：%1至%2，共%3张。")
                     .arg(opening.first(), opening.last())
                     .arg(opening.size()));
    else if (!opening.isEmpty())
        ShowInfo(QStringLiteral("保留的商品库存已写入已审核的期初库存单（其它入库单）：%1。")
                     .arg(opening.join(QStringLiteral("、"))));
}

#include "framework/Unit_InitSys.h"

#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/RunState.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/SystemInit.h"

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
    QList<TClearAction> cleared;
    QStringList opening;
    QString failure;
    bool cancelled = false;
    {
        TProgressRun work(QStringLiteral("系统初始化"));
        int checked = 0;
        for (int i = 0; i < lstView->topLevelItemCount(); ++i)
            checked += lstView->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
        work.SetStage(QStringLiteral("正在清除数据..."), checked);
        // The list repaints as each item is done; the window's 取消 stops
        // before the next item (or rolls back the one being cleared): each
        // item is cleared whole or not at all.
        int done = 0;
        for (int i = 0; i < lstView->topLevelItemCount(); ++i) {
            // The list repaints; clicks and keys wait until the clearing is done.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QTreeWidgetItem* item = lstView->topLevelItem(i);
            item->setText(2, QString());
            if (cancelled || item->checkState(0) != Qt::Checked)
                continue;
            const TClearAction action{item->text(0), item->text(1)};
            try {
                work.SetDone(done++);
                RunClearAction(dm->ADOCon, action);
                item->setText(2, QStringLiteral("已清除"));
                cleared << action;
            } catch (const ECancelled&) {
                cancelled = true;
            } catch (...) {
                item->setText(2, QStringLiteral("已失败"));
            }
        }
        // Stock kept while its documents went is written down, so that a
        // recount keeps it too; also after 取消, for what was cleared.
        TProgress::TSuspend whole;
        try {
            opening = RecordKeptStock(dm->ADOCon, cleared, CurUserName);
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        }
    }
    if (cancelled)
        ShowInfo(kCancelledText);
    if (!failure.isEmpty())
        ShowWarning(QStringLiteral("保留的商品库存没有写入期初库存单，重算库存将会清除这些库存。错误信息：") + failure);
    else if (opening.size() > 3)
        ShowInfo(QStringLiteral("保留的商品库存已写入已审核的期初库存单（其它入库单）：%1至%2，共%3张。")
                     .arg(opening.first(), opening.last())
                     .arg(opening.size()));
    else if (!opening.isEmpty())
        ShowInfo(QStringLiteral("保留的商品库存已写入已审核的期初库存单（其它入库单）：%1。")
                     .arg(opening.join(QStringLiteral("、"))));
}

#include "core/UnitProcess.h"

#include "core/RunState.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {
TfrmProcess* gCurrentBusy = nullptr;
}

TfrmProcess::TfrmProcess(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("下载数据"));
    setFixedSize(511, 44);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(255, 255, 215); }"));
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("正在获取数据...请稍后！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: grey; font-size: 13px;"));
    v->addWidget(Label1);
}

TBusyBox::TBusyBox(const QString& label, QWidget* owner) : previous_(gCurrentBusy)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form_ = new TfrmProcess(owner ? owner : frmMain);
    if (!label.isEmpty())
        form_->Label1->setText(label);
    form_->show();
    gCurrentBusy = form_;
    QApplication::processEvents();
}

TBusyBox::~TBusyBox()
{
    gCurrentBusy = previous_;
    delete form_;
    QApplication::restoreOverrideCursor();
}

void TBusyBox::SetLabel(const QString& text)
{
    form_->Label1->setText(text);
    QApplication::processEvents();
}

TfrmProcess* TBusyBox::Current() { return gCurrentBusy; }

/*
 * Shows modal messages and yes/no questions. The free functions at the end all go through showBox,
 * which builds a new dialog for each call and hands it to ShowMessage to fill in and run. Only
 * ShowQuestion shows the second button and returns the answer; the others drop it.
 */
#include "core/UnitMsgDialog.h"

#include "core/Dialogs.h"
#include "core/RunState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Without a parent of its own the dialog belongs to frmMain, which is how showBox creates it.
TfrmMsgDialog::TfrmMsgDialog(QWidget* parent) : QDialog(parent ? parent : frmMain)
{
    setObjectName(QStringLiteral("frmMsgDialog"));
    setMinimumSize(399, 187);
    auto* v = new QVBoxLayout(this);
    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setWordWrap(true);
    btnOK = new QPushButton(QStringLiteral("是"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("否"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(btnOK);
    h->addWidget(btnCancel);
    v->addWidget(lbTitle);
    v->addWidget(lbMsg, 1);
    v->addLayout(h);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmMsgDialog::ShowMessage(const QString& sTitle, const QString& sMsg, bool withCancel)
{
    setWindowTitle(sTitle);
    lbTitle->setText(sTitle);
    lbMsg->setText(sMsg);
    // Set on each call, so a dialog that is used again does not keep the earlier choice. Escape
    // rejects the dialog even with the button hidden and gives false.
    btnCancel->setVisible(withCancel);
    return ExecModal(*this) == QDialog::Accepted;
}

namespace {
bool showBox(const QString& sMsg, const QString& sTitle, bool question)
{
    TfrmMsgDialog box;
    return box.ShowMessage(sTitle, sMsg, question);
}
} // namespace

void ShowInfo(const QString& sMsg, const QString& sTitle) { showBox(sMsg, sTitle, false); }
void ShowWarning(const QString& sMsg, const QString& sTitle) { showBox(sMsg, sTitle, false); }
void ShowError(const QString& sMsg, const QString& sTitle) { showBox(sMsg, sTitle, false); }
void ShowTip(const QString& sMsg, const QString& sTitle) { showBox(sMsg, sTitle, false); }
bool ShowQuestion(const QString& sMsg, const QString& sTitle) { return showBox(sMsg, sTitle, true); }

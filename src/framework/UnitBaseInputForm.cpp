#include "framework/UnitBaseInputForm.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmBaseInput::TfrmBaseInput(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setSizeGripEnabled(false);

    auto* lay = new QVBoxLayout(this);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    lay->setContentsMargins(12, 12, 12, 10);
    lay->setSpacing(8);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    layFields = new QGridLayout(pnlClient);
    layFields->setContentsMargins(0, 0, 0, 0);
    layFields->setHorizontalSpacing(8);
    layFields->setVerticalSpacing(8);
    lay->addWidget(pnlClient);

    edtCode = new QLineEdit(pnlClient);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMinimumWidth(180);
    lbCode = AddField(QStringLiteral("编码"), edtCode);
    lbCode->setObjectName(QStringLiteral("lbCode"));

    lay->addStretch(1);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    lay->addWidget(Bevel1);

    layButtons = new QHBoxLayout;
    layButtons->addStretch(1);
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(80);
        layButtons->addWidget(b);
        return b;
    };
    btnSave = makeButton("btnSave", QStringLiteral("保存(&S)"));
    btnAdd = makeButton("btnAdd", QStringLiteral("新增(&A)"));
    btnClose = makeButton("btnClose", QStringLiteral("关闭(&C)"));
    lay->addLayout(layButtons);

    setTabOrder(btnSave, btnAdd);
    setTabOrder(btnAdd, btnClose);
    setTabOrder(btnClose, edtCode);

    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Creation: the Add button starts disabled, the input method goes on
    // every edit field, and the main window is dimmed unless another
    // window dims it already.
    btnAdd->setEnabled(false);
    ApplyInputMethod();
    frmLayer = CreateLayerIfNone();
}

TfrmBaseInput::~TfrmBaseInput()
{
    try {
        FreeLayer(frmLayer);
    } catch (...) {
    }
}

int TfrmBaseInput::ShowModal() { return ExecModal(*this); }

QLabel* TfrmBaseInput::AddField(const QString& caption, QWidget* field, int columnSpan)
{
    const int row = layFields->count() == 0 ? 0 : layFields->rowCount();
    auto* label = new QLabel(caption, pnlClient);
    label->setBuddy(field);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layFields->addWidget(label, row, 0);
    layFields->addWidget(field, row, 1, 1, columnSpan);
    return label;
}

void TfrmBaseInput::btnCloseClick() { close(); }

bool TfrmBaseInput::FormKeyPress(QKeyEvent* e)
{
    if (TfrmBase::FormKeyPress(e))
        return true;
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

bool TfrmBaseInput::event(QEvent* e)
{
    // Fields that descendants added after this base was made get the input
    // method before the form first shows.
    if (e->type() == QEvent::Polish)
        ApplyInputMethod();
    return TfrmBase::event(e);
}

void TfrmBaseInput::ApplyInputMethod()
{
    // The session chooses the input method on this platform: the name is
    // kept on each field and has no further effect.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            w->setProperty("imeName", gIME);
    }
}

QPixmap PickerEllipsisPixmap()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int x : {2, 6, 10})
        p.drawRect(x, 9, 1, 1);
    return pm;
}

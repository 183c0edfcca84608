#include "framework/UnitBaseInputForm.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QShowEvent>
#include <QTimer>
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
    // 新增 empties the fields (and a form may then propose its defaults):
    // what stands there afterwards is nobody's input yet.
    connect(btnAdd, &QPushButton::clicked, this, [this] { KeepInputState(); }, Qt::QueuedConnection);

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

QString TfrmBaseInput::InputState() const
{
    QStringList parts;
    for (QWidget* w : findChildren<QWidget*>()) {
        // A cell editor is the grid's; an edit inside a list or a date
        // field is that control's.
        QWidget* p = w->parentWidget();
        bool inner = false;
        for (; p && p != this; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) ||
                qobject_cast<QAbstractSpinBox*>(p)) {
                inner = true;
                break;
            }
        if (inner)
            continue;
        QString v;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            v = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            v = c->currentText();
        else if (auto* d = qobject_cast<QAbstractSpinBox*>(w))
            v = d->text();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            v = t->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            v = t->toPlainText();
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            v = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else
            continue;
        parts << w->objectName() + u'=' + v;
    }
    return parts.join(u'\n');
}

void TfrmBaseInput::KeepInputState() { keptState_ = InputState(); }

bool TfrmBaseInput::HasUnsavedInput() const { return InputState() != keptState_; }

bool TfrmBaseInput::MayClose()
{
    if (!HasUnsavedInput())
        return true;
    return ShowQuestion(QStringLiteral("单据尚未保存，是否放弃本次录入的内容？"));
}

void TfrmBaseInput::btnCloseClick()
{
    if (!MayClose())
        return;
    closeAsked_ = true;
    close();
    closeAsked_ = false;
}

void TfrmBaseInput::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (e->spontaneous())
        return;
    // The fields as the form shows them, once every showing step of the
    // descendants has filled them.
    KeepInputState();
    QTimer::singleShot(0, this, [this] { KeepInputState(); });
}

void TfrmBaseInput::closeEvent(QCloseEvent* e)
{
    // Only the window's own × is the operator's here; 关闭 and Esc asked
    // already, and a close from the program asks nothing.
    if (e->spontaneous() && !closeAsked_ && !MayClose()) {
        e->ignore();
        return;
    }
    TfrmBase::closeEvent(e);
}

bool TfrmBaseInput::FormKeyPress(QKeyEvent* e)
{
    if (TfrmBase::FormKeyPress(e))
        return true;
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Esc in an open cell editor belongs to it: it ends that edit.
        QWidget* f = QApplication::focusWidget();
        for (QWidget* w = f; w && w != this; w = w->parentWidget())
            if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->viewport()->isAncestorOf(f))
                return false;
        btnCloseClick();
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

bool PickedValueStored(const QString& table, const QString& column, const QString& value)
{
    return !value.trimmed().isEmpty() && dm && dm->HaveValue(table, column, value.trimmed());
}

bool PickedHandlerStored(const QString& handler)
{
    return PickedValueStored(QStringLiteral("ZlEmployee"), QStringLiteral("EmpName"), handler);
}

bool PickedPartnerStored(const QString& code)
{
    return PickedValueStored(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), code);
}

bool RunInputChecks(const std::function<bool()>& check)
{
    try {
        return check();
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
}

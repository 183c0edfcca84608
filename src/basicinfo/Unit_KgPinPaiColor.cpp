/*
 * Runs one modal dialog over several simple name lists. The number given to ShowME selects a
 * descriptor through kind(), and that descriptor supplies the caption, the prompts and the table
 * and column used by the add, rename and delete handlers. The grid and the handlers share dsQry,
 * which is opened in ShowME and closed in done(), so the handlers have rows to work on while the
 * dialog is shown. A pick leaves the trimmed name in FClassName, which outlives the closed rows
 * and is read by the caller afterwards.
 */
#include "basicinfo/Unit_KgPinPaiColor.h"

#include "basicinfo/ClassRules.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGroup::TfrmGroup(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmGroup"));

    auto* lay = new QHBoxLayout(this);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it and it follows
    // its contents.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(10);

    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setFixedSize(260, 320);
    // The grid keeps working on this member; it has no rows yet, since ShowME opens it later.
    DBGrid->SetRecordSet(&dsQry);
    DBGrid->AddColumn(NameListField(), NameListField(), 225);
    lay->addWidget(DBGrid);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto make = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(90);
        // Push buttons in a dialog are auto-default otherwise, and Enter would then press one of
        // them.
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    btnAdd = make("btnAdd", QStringLiteral("新增(&A)"));
    btnMod = make("btnMod", QStringLiteral("修改(&M)"));
    btnDel = make("btnDel", QStringLiteral("删除(&D)"));
    BitBtn1 = make("BitBtn1", QStringLiteral("选入(&S)"));
    column->addStretch(1);
    btnClose = make("btnClose", QStringLiteral("关闭(&C)"));
    lay->addLayout(column);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnMod, &QPushButton::clicked, this, [this] { btnModClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { DBGridDblClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridDblClick(); });

    FClassName.clear();
}

TfrmGroup::~TfrmGroup() = default;

// FTableType is 0 until ShowME sets it. The callers take a null result as a list type they do not
// know and do nothing.
const TNameListKind* TfrmGroup::kind() const { return NameListKind(FTableType); }

void TfrmGroup::ShowME(int TableType)
{
    FTableType = TableType;
    const TNameListKind* k = kind();
    // An unknown type returns before anything is shown, and FClassName stays empty as after a
    // cancelled pick.
    if (!k)
        return;
    setWindowTitle(k->caption);
    dsQry.Close();
    try {
        dsQry.Open(dm->ADOCon, NameListQuery(*k));
    } catch (const EDatabaseError& e) {
        // A failed load is reported, yet the dialog still opens; DBGridDblClick tests Active() for
        // that case.
        ShowError(e.Message());
    }
    DBGrid->SetColumnWidth(0, 225);
    ExecModal(*this);
}

void TfrmGroup::btnAddClick()
{
    const TNameListKind* k = kind();
    if (!k)
        return;
    QString answer;
    // Cancel and a blank answer both end here. Trimming is done for the test alone: the text goes
    // to AddListName as it was typed.
    if (!InputQuery(QStringLiteral("新增记录"), k->addPrompt, answer, TextColumnWidth(k->table, k->column)) ||
        answer.trimmed().isEmpty())
        return;
    try {
        // A duplicate comes back as a result, while a database failure comes as an exception, so
        // each needs its own message.
        if (AddListName(dm->ADOCon, *k, dsQry, answer) == TNameAdd::Duplicate)
            ShowError(QStringLiteral("已存在该名称，请重新输入。"));
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmGroup::btnModClick()
{
    const TNameListKind* k = kind();
    if (!k)
        return;
    // The prompt starts with the current name, or empty when the field cannot be found.
    const TField cur = dsQry.FindField(NameListField());
    QString answer = cur.IsValid() ? cur.AsString() : QString();
    if (!InputQuery(QStringLiteral("修改记录"), k->renamePrompt, answer, TextColumnWidth(k->table, k->column)) ||
        answer.trimmed().isEmpty())
        return;
    try {
        RenameListName(dm->ADOCon, *k, dsQry, answer);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmGroup::btnDelClick()
{
    const TNameListKind* k = kind();
    // The type is tested first, so no question is asked when there is no list to delete from.
    if (!k || !ShowQuestion(QStringLiteral("确定要删除选中的项目吗？")))
        return;
    try {
        DeleteListName(dm->ADOCon, *k, dsQry);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmGroup::DBGridDblClick()
{
    // The select button comes here too and can be pressed with no row current; the dialog then
    // stays open.
    if (!dsQry.Active() || dsQry.CurrentRow() < 0)
        return;
    const QString name = dsQry.FieldByName(NameListField()).AsString();
    if (name.isEmpty())
        return;
    // The name has to be copied before accept(), because accept() ends in done(), which closes the
    // rows.
    FClassName = name.trimmed();
    accept();
}

void TfrmGroup::btnCloseClick() { close(); }

void TfrmGroup::done(int r)
{
    dsQry.Close();
    TfrmBase::done(r);
}

// Runs during static initialisation; the comma expression only gives the constant a value. The
// menu argument becomes the table type, and a name picked this way is dropped with the dialog.
static const bool jxc_group_registered = (RegisterMenuCommand(QStringLiteral("TfrmGroup"),
                                                              [](int arg) {
                                                                  TfrmGroup dlg(nullptr);
                                                                  dlg.ShowME(arg);
                                                              }),
                                          true);

/*
 * Shows the goods classes as a tree, lets the user maintain them and returns a chosen class as
 * text in FClassName. The add, change and delete buttons pass the tree to the shared class
 * routines and then load it again from ZlSpClass. Choosing a class, by button or double click,
 * sets FClassName and accepts the dialog; closing it leaves the text empty, which callers take as
 * no choice. At program start the dialog is also set as the class picker of the report pages and
 * registered by its class name.
 */
#include "basicinfo/Unit_EditSpClass.h"

#include "ui/ClassTree.h"
#include "ui/Dialogs.h"
#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"
#include "framework/PickerHooks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The report pages pick a goods class through this dialog.
const bool kClassPickerSet = (SetClassPicker([] {
                                  // A new dialog is made for each call, so no earlier choice can
                                  // be returned. The result is taken before the dialog goes out of
                                  // scope.
                                  TfrmEditSpClass frm(nullptr);
                                  ExecModal(frm);
                                  return frm.FClassName.trimmed().isEmpty() ? QString() : frm.FClassName;
                              }),
                              true);
const QString kClassTable = QStringLiteral("ZlSpClass");
const QString kGoodsTable = QStringLiteral("ZlSpInfo");
} // namespace

TfrmEditSpClass::TfrmEditSpClass(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditSpClass"));
    setWindowTitle(QStringLiteral("商品分类管理"));

    // No code here: the tree and a column of buttons on its right.
    lbCode->hide();
    edtCode->hide();
    Bevel1->hide();

    auto* body = new QWidget(pnlClient);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    tvClass = new QTreeWidget(body);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setMinimumSize(280, 380);
    row->addWidget(tvClass, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto place = [&](QPushButton* b, const QString& text) {
        // Takes the base's buttons out of their usual row before they join the column; for a
        // button made here the call finds nothing to remove and has no effect.
        layButtons->removeWidget(b);
        b->setText(text);
        b->setMinimumWidth(110);
        column->addWidget(b);
    };
    auto make = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(body);
        b->setObjectName(QString::fromLatin1(name));
        place(b, text);
        return b;
    };
    // The base's Add and Save buttons get new meanings here, same-level class and change class, so
    // their handlers below replace the base's record saving.
    place(btnAdd, QStringLiteral("新增同级分类"));
    btnAddSubClass = make("btnAddSubClass", QStringLiteral("新增下级分类"));
    place(btnSave, QStringLiteral("修改当前分类"));
    btnDel = make("btnDel", QStringLiteral("删除当前分类"));
    BitBtn1 = make("BitBtn1", QStringLiteral("选择当前分类"));
    column->addStretch(1);
    place(btnClose, QStringLiteral("关闭"));
    row->addLayout(column);
    layFields->addWidget(body, 1, 0, 1, 2);

    setTabOrder(tvClass, btnAdd);
    setTabOrder(btnAdd, btnAddSubClass);
    setTabOrder(btnAddSubClass, btnSave);
    setTabOrder(btnSave, btnDel);
    setTabOrder(btnDel, BitBtn1);
    setTabOrder(BitBtn1, btnClose);

    // Connects the three buttons made in this constructor. Add, Save and Close belong to the base
    // and are not connected here, to keep a click from being handled twice.
    connect(btnAddSubClass, &QPushButton::clicked, this, [this] { btnAddSubClassClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { tvClassDblClick(); });
    connect(tvClass, &QTreeWidget::itemDoubleClicked, this, [this] { tvClassDblClick(); });

    // The class buttons are in use from the start (the base leaves Add off).
    btnAdd->setEnabled(true);
    // The dialog lives for one showing: its tree is built once here.
    FormShow();
    tvClass->setFocus();
}

void TfrmEditSpClass::FormShow()
{
    LoadClassTree(kClassTable, tvClass);
    // FormShow runs in the constructor, so FClassName is empty until tvClassDblClick accepts a
    // class.
    FClassName.clear();
}

void TfrmEditSpClass::btnAddClick()
{
    AddSameLevelClass(kClassTable, tvClass);
    // The tree is loaded again without asking whether a class was added, so it shows what the
    // table holds even after a cancelled entry.
    LoadClassTree(kClassTable, tvClass);
}

void TfrmEditSpClass::btnAddSubClassClick()
{
    AddSubClass(kClassTable, tvClass);
    LoadClassTree(kClassTable, tvClass);
}

void TfrmEditSpClass::btnSaveClick()
{
    ModClass(kClassTable, tvClass);
    LoadClassTree(kClassTable, tvClass);
}

void TfrmEditSpClass::btnDelClick()
{
    if (!ShowQuestion(QStringLiteral("确定要删除吗？")))
        return;
    // Needs both tables: the class is deleted from the first, and the goods table is passed along
    // as the one whose records refer to classes.
    DelClass(kClassTable, kGoodsTable, tvClass);
    LoadClassTree(kClassTable, tvClass);
}

void TfrmEditSpClass::tvClassDblClick()
{
    // Works from the selection, because the choose button calls this too and has no clicked item
    // to pass.
    const QList<QTreeWidgetItem*> sel = tvClass->selectedItems();
    QTreeWidgetItem* node = sel.isEmpty() ? nullptr : sel.first();
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    const std::optional<TNoteRecord> rec = NodeRecord(node);
    // The first top-level node stands for the whole tree and cannot be picked, nor can a node
    // without a class record.
    if (!rec || node == tvClass->topLevelItem(0)) {
        ShowTip(QStringLiteral("当前选中的已经是项级分类，不能选择，请重新选择。"));
        return;
    }
    // Joins the class number and the node's text: key 12 with the text Tools gives "12)Tools". It
    // is set before accept, since callers read it once the dialog has closed.
    FClassName = QString::number(rec->MainKey) + u')' + node->text(0);
    accept();
}

void TfrmEditSpClass::btnCloseClick() { close(); }

// The variable exists for its initializer, which registers the dialog under its name during static
// initialization; the comma expression supplies the value true.
static const bool jxc_editspclass_registered =
    (RegisterDialogClass<TfrmEditSpClass>(QStringLiteral("TfrmEditSpClass")), true);

#pragma once
// The goods-class dialog "商品分类管理": keeps the class tree of ZlSpClass
// (beside, below, rename, delete) and, opened from another form, hands back
// the chosen class.
//
// The caller creates it without an owner, shows it modally (ExecModal or
// ShowModal) and reads FClassName afterwards: MainID + ")" + ClsName of the
// picked class, blank when nothing was picked.
#include "framework/UnitBaseBaseInfoInputForm.h"

class QPushButton;
class QTreeWidget;

class TfrmEditSpClass : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSpClass(QWidget* parent = nullptr);

    QTreeWidget* tvClass;
    // btnAdd "新增同级分类", btnSave "修改当前分类" and btnClose "关闭" are the
    // base's buttons, moved into the button column.
    QPushButton* btnAddSubClass; // "新增下级分类"
    QPushButton* btnDel;         // "删除当前分类"
    QPushButton* BitBtn1;        // "选择当前分类"

    QString FClassName;

public Q_SLOTS:
    void btnAddClick() override;       // a class beside the selected one
    void btnAddSubClassClick();        // a class under the selected one
    void btnSaveClick() override;      // renames the selected class
    void btnDelClick();                // deletes it after a question
    void tvClassDblClick();            // picks it and closes
    void btnCloseClick() override;

private:
    void FormShow();
};

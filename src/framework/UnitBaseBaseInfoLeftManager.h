#pragma once
// The list page of basic information with a search bar under the toolbar
// (goods, partners, employees): the field choice cbbField, the value edtKey,
// "精确查询" (exact match when ticked) and "查找(&S)".
//
// A list offers its searchable columns in FillComboBoxField, one
// AddSearchField(column, caption) each; opening the field choice empties it
// and asks again. The search (SearchRecord) builds the clause of
// SearchClause.h and hands it to RefreshRecord; the values of the last
// search are kept in FSearchParams and bound by OpenListQuery to the query
// that names them. A column whose caption contains "日期" is searched as one
// whole day.
#include "core/db/TAdoConnection.h"
#include "framework/FieldSearch.h"
#include "framework/UnitBaseBaseInfoManagerForm.h"

class QTreeWidget;

class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager, public TFieldSearch {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoLeftManager(QWidget* parent = nullptr);

    // The bar pnlSearch: lbField, cbbField, lbKey, edtKey, cbxLike
    // "精确查询", btnSearch "查找(&S)".
    QFrame* pnlSearch;
    // The class tree on the left of the grid, where the list has one
    // (AddClassTree).
    QTreeWidget* tvClass = nullptr;

    // The search of one column: a blank value lists everything; a date
    // column needs a date ("日期非法，请重新输入。格式如：2011-01-01" otherwise,
    // and the list stays as it is); else equality (AExact) or a partial
    // match. Ends in RefreshRecord with the clause.
    virtual void SearchRecord(const QString& AFieldName, const QString& AFieldValue, bool AExact);

public Q_SLOTS:
    // No field chosen: "请选择查询字段。" and the choice opens. Otherwise
    // SearchRecord with the chosen column, the trimmed value and the tick.
    void btnSearchClick();
    // The print button of a list that imports (ImportOnPrintButton): the
    // print step (PrintRecord), the import dialog, the list read again.
    void btnPrintClick();

protected:
    // Makes tvClass (no header, at least 150 pixels wide) on the left of
    // the grid; the grid takes what the page gains in width.
    QTreeWidget* AddClassTree();
    // Puts `w` at the end of the search bar; a push button there is never
    // the default button.
    void AddToSearchBar(QWidget* w);
    // The print button imports: "导入", shown and enabled, its click
    // btnPrintClick with the dialog registered as `importClass`.
    void ImportOnPrintButton(const QString& importClass);

    // Enter in the field choice moves to the value, Enter in the value
    // searches; typed characters never reach the field choice.
    bool FormKeyPress(QKeyEvent* e) override;
    void BindSearchParams(const QString& sql, TParams& params) const override;

    // The values of the last search: sFind, or sBegin and sEnd.
    TParams FSearchParams;

private:
    QString importClass_;
};

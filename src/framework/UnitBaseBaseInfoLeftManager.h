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
#include "framework/UnitBaseBaseInfoManagerForm.h"

#include <QMetaType>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One searchable column: FEnName the column used in the query, FChName the
// caption shown in the field choice.
struct TFieldObj {
    QString FEnName;
    QString FChName;
};
Q_DECLARE_METATYPE(TFieldObj)

class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoLeftManager(QWidget* parent = nullptr);

    QFrame* pnlSearch;
    QLabel* lbField;     // "查询字段 "
    QComboBox* cbbField; // items: TFieldObj, text FChName; nothing can be typed
    QLabel* lbKey;       // "查询内容"
    QLineEdit* edtKey;
    QCheckBox* cbxLike;  // "精确查询"
    QPushButton* btnSearch; // "查找(&S)"

    // Each list adds its searchable columns (empty here).
    virtual void FillComboBoxField() {}
    // The search of one column: a blank value lists everything; a date
    // column needs a date ("日期非法，请重新输入。格式如：2011-01-01" otherwise,
    // and the list stays as it is); else equality (AExact) or a partial
    // match. Ends in RefreshRecord with the clause.
    virtual void SearchRecord(const QString& AFieldName, const QString& AFieldValue, bool AExact);

    // Adds a searchable column to cbbField.
    void AddSearchField(const QString& AEnName, const QString& AChName);

public Q_SLOTS:
    // No field chosen: "请选择查询字段。" and the choice opens. Otherwise
    // SearchRecord with the chosen column, the trimmed value and the tick.
    void btnSearchClick();
    // Empties the field choice and fills it again (FillComboBoxField).
    void cbbFieldDropDown();

protected:
    // Enter in the field choice moves to the value, Enter in the value
    // searches; typed characters never reach the field choice.
    bool FormKeyPress(QKeyEvent* e) override;
    void BindSearchParams(const QString& sql, TParams& params) const override;

    // The values of the last search: sFind, or sBegin and sEnd.
    TParams FSearchParams;
};

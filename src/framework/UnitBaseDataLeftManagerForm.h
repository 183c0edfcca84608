#pragma once
// The document list with the search panel on its left: the year and month
// quick ranges, the date range, the field search, the review-state filter,
// the current search FSearchObj, and the detail grid DBGridDetail under the
// document grid (its record set `ado` holds the lines of the current
// document, which each list fills). Unreviewed documents are drawn in red.
//
// When the page is built it starts on the current month, every state and
// no field search (StartSearch), selects "今年" and the current month, and
// runs SearchRecord; a concrete list calls StartList() at the end of its
// constructor, once its record sets are bound.
#include "framework/FieldSearch.h"
#include "framework/UnitBaseDataManagerForm.h"
#include "framework/UnitBaseDataManagerRules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TRecordSet;

class TfrmBaseDataLeftManager : public TfrmBaseDataManager, public TFieldSearch {
    Q_OBJECT
public:
    explicit TfrmBaseDataLeftManager(QWidget* parent = nullptr);
    ~TfrmBaseDataLeftManager() override;

    QTabWidget* pgLeft;
    QWidget* tsQuery;        // "查询信息"
    QListWidget* lsbYear;    // "上一年" ... "今年"
    QListWidget* lsbMonth;   // "1月份" ... "12月份", "全年", "上半年", "下半年"
    QLabel* lbDate1;         // "开始日期 "
    QDateEdit* dt1;
    QLabel* lbDate2;         // "结束日期"
    QDateEdit* dt2;
    // Then the field search: lbField, cbbField, lbKey, edtKey, cbxLike
    // "确精查询" (exact match when ticked), btnSearch "查询(&S)".
    QGroupBox* gbOption;     // "选项": the state radios (lists add their own)
    QVBoxLayout* layOption;
    QRadioButton* btnShed;   // "查看已审核单据"
    QRadioButton* btnNotSh;  // "查看未审核单据"
    QRadioButton* btnAll;    // "查看全部单据"
    DataGrid* DBGridDetail;

    // Rebuilds and reopens the list (empty here).
    virtual void SearchRecord(const QString& ABeginDate, const QString& AEndDate, const QString& AFieldName,
                              const QString& AFieldValue, bool ALike, TBillState ABs)
    {
        Q_UNUSED(ABeginDate);
        Q_UNUSED(AEndDate);
        Q_UNUSED(AFieldName);
        Q_UNUSED(AFieldValue);
        Q_UNUSED(ALike);
        Q_UNUSED(ABs);
    }

    const TSearchObj& SearchObj() const { return FSearchObj; }

public Q_SLOTS:
    void btnShedClick();
    void btnNotShClick();
    void btnAllClick();
    void btnSearchClick();
    void lsbYearClick(QListWidgetItem* item);
    void lsbMonthClick(QListWidgetItem* item);

protected:
    // The start of a list: the search of the current month, the quick
    // ranges selected, and the first search.
    void StartList();
    // SearchRecord with the fields of FSearchObj.
    void SearchAgain();
    // Shows a range in FSearchObj and the pickers, then searches again.
    void ApplyRange(const TDateRange& r);

    TSearchObj FSearchObj;
    TRecordSet* ado; // the lines of the current document

private:
    // The detail grid's titles are the captions of `ado`'s fields; they are
    // kept on the grid's columns, so that a closed or failed `ado` (no
    // fields) leaves the titles and not the field names.
    void keepDetailTitles();
};

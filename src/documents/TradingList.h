#pragma once
// The list page of one goods document kind (purchases, purchase returns,
// sales, sales returns, other stock-in, other stock-out, stocktaking),
// written once and driven by the kind's descriptor: the search (with the
// invoice filter for the trading kinds), the money formats and footer sums,
// the detail grid of the current document's lines, deleting, printing,
// review and un-review through the posting service, and the invoice number
// (trading kinds). The named lists (TfrmCKJH ... TfrmKCPD) derive from it,
// lay out their columns and open their entry form.
//
// After a review, an un-review, an invoice number or a refused delete, the
// list's row is read again from the database, so that it shows what is
// stored.
#include "documents/TradingKinds.h"
#include "framework/UnitBaseDataLeftManagerForm.h"

#include <functional>
#include <initializer_list>

class QAbstractItemView;

class QRadioButton;

// The query of a trading list: the document list query of the search with
// the invoice condition (" AND IsFp = 1" when `invoiced` is 1, " AND IsFp = 0"
// when 0, nothing when -1).
TListQuery TradingListQuery(const QString& designSql, const TSearchObj& s, int invoiced);
// The lines of one document for the detail grid: the kind's detail columns,
// in stored order, the number as the parameter sCode.
QString TradingDetailQuery(const TTradingKind& kind);

// The width of a list's number column that shows a whole number of the kind
// ("JH.20261216-00001") in the grid's font.
int TradingNumberColumnWidth(const QAbstractItemView& grid, const TTradingKind& kind);

enum TBillOpen { boAdd, boEdit, boView };

// One column of a list's document grid: the field, its title (empty for a
// hidden column without one), its width, and whether it shows.
struct TListColumn {
    const char* field;
    const char16_t* title;
    int width;
    bool visible = true;
};

class TfrmTradingList : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    TfrmTradingList(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmTradingList() override;

    const TTradingKind& Kind() const { return kind_; }
    TRecordSet* List() const { return rs_; }

    // The trading kinds only (null for the stock kinds); the invoice radios
    // share the group of the state radios.
    QRadioButton* btnIsFp = nullptr;   // "查看已开票单据"
    QRadioButton* btnIsNoFp = nullptr; // "查看未开票单据"
    QAction* N19 = nullptr;            // "更新发票号码"

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    void FillComboBoxField() override;
    void SearchRecord(const QString& ABeginDate, const QString& AEndDate, const QString& AFieldName,
                      const QString& AFieldValue, bool ALike, TBillState ABs) override;

public Q_SLOTS:
    void DBGridMainCellClick();
    void btnIsFpClick();
    void btnIsNoFpClick();
    void N19Click();

protected:
    // Opens the kind's entry form modally: add, or edit or view `billCode`.
    // The form works on the list's current row and appends or replaces it
    // after a save. Errors reach the caller (reported as "打开窗体失败。").
    void OpenBill(TBillOpen mode, const QString& billCode);
    // Adds a column of DBGridMain (in design order).
    void AddListColumn(const QString& field, const QString& title, int width, bool visible = true);
    // Adds the columns in their design order.
    void AddListColumns(std::initializer_list<TListColumn> columns);
    // Rights of the kind, then the stored layout; a list calls it at the end
    // of its constructor, after StartList().
    void ApplyRightsAndLayout();
    // Reads the current document's row again from the database (removed
    // from the list when it no longer exists).
    void RefreshCurrentRow(const QString& billCode);
    // Names the page by its unit variable (frmCKJH ...) from now until the
    // page closes or goes, so that the menu opens a fresh page next time.
    template <class Page> void TrackUnitVariable(Page*& var)
    {
        Page* self = static_cast<Page*>(this);
        var = self;
        clearUnitVariable_ = [&var, self] {
            if (var == self)
                var = nullptr;
        };
    }
    void FormClose() override;

private:
    bool hasRow() const;
    QString currentCode() const;
    void runForm(TBillOpen mode, const QString& billCode);

    const TTradingKind& kind_;
    TRecordSet* rs_;
    std::function<void()> clearUnitVariable_;
};

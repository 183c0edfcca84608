#pragma once
// The list page of one document kind, written once and driven by the
// kind's list descriptor (TDocumentListKind): the goods kinds (purchases,
// purchase returns, sales, sales returns, other stock-in, other stock-out,
// stocktaking) and the money kinds (receipts, payments, other income and
// expense) are all members. The page does the search (with the invoice
// filter where the kind has one), the money formats and footer sums, the
// detail grid of the current document, deleting, printing, review and
// un-review through the kind's posting service, and the invoice number
// (trading kinds). The named lists (TfrmCKJH ... TfrmZCDJ) derive from it
// and lay out their columns.
//
// A search and the refresh show the rows read so far (a moving bar while
// the engine has not answered) with 取消, which stops the statement and
// leaves the list, its search and its dates as they were; neither starts
// again while one runs.
//
// After a review, an un-review, an invoice number or a refused delete, the
// list's row is read again from the database, so that it shows what is
// stored.
#include "documents/GoodsListColumns.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "framework/UnitBaseDataLeftManagerForm.h"

#include <functional>
#include <initializer_list>
#include <memory>

class QAbstractItemView;
class QRadioButton;
class TfrmBaseBillInput;

// What a list page needs of its kind. The goods kinds build it from their
// TTradingKind (GoodsListKind), the money kinds from theirs.
struct TDocumentListKind {
    // Page, record set, rights.
    QString listRecordSet; // "dsQryCKJH1": the data module's record set the page shows
    QString listFormName;  // "frmCKJH"
    QString listCaption;   // "采购入库单管理"
    QString rightsKey;     // "mmCKJH"
    QString numberPrefix;  // "JH.": the number column is as wide as a whole number
    QString headerTable;   // "CKJH": the kind of its rows in the operation log
    TBillType printKind = btCKJH;
    // The invoice radios and the invoice-number item (trading kinds).
    bool invoiced = false;

    // Search, formats, footer.
    QList<TTradingField> searchFields;
    QStringList moneyColumns; // header columns shown in the money format
    QString footerSums;       // titles of the summed columns, comma separated; empty: no footer

    // The detail grid: its query, each named parameter bound to the trimmed
    // number of the current row, and its columns (the query's result names,
    // titles, formats). A money-formatted column is read as an amount also
    // where the query computes it.
    QString detailSql;
    QStringList detailParams{QStringLiteral("sCode")};
    QList<TDetailColumn> detailColumns;
    // An empty or closed list leaves the detail grid closed (else its query
    // runs with the blank number and shows no lines).
    bool detailClosedWhenEmpty = false;

    // Messages: warnings unless said otherwise.
    QString listEmptyText;       // edit on an empty list
    QString viewEmptyText;       // view on an empty list
    QString deleteEmptyText;     // delete on an empty list
    QString editReviewedText;
    QString deleteReviewedText;
    QString deleteQuestion;      // yes/no
    QString editBlankNumberText; // edit of a row without number; empty: nothing is said
    QString viewBlankNumberText; // view of a row without number; empty: nothing is said
    QString reviewEmptyText;     // review of an empty list
    QString unReviewEmptyText;   // un-review of an empty list
    TPostingBox emptyReviewBox = pbInfo; // the box of the two texts above
    QString invoiceEmptyText;    // invoice number on an empty list (information)

    // The kind's services, all on the given connection, the number trimmed.
    // Review, un-review and delete never throw; the invoice update and the
    // entry form's creation may.
    std::function<TPostingOutcome(TAdoConnection&, const QString& code, const QString& operatorName)> review;
    std::function<TPostingOutcome(TAdoConnection&, const QString& code, const QString& operatorName)> unReview;
    std::function<TPostingOutcome(TAdoConnection&, const QString& code)> deleteBill;
    std::function<bool(TAdoConnection&, const QString& code, const QString& fpCode)> updateInvoice;
    // A new entry form of the kind, without owner; none when the program has
    // no form for it.
    std::function<std::unique_ptr<TfrmBaseBillInput>()> createForm;
};

// The list descriptor of a goods kind.
const TDocumentListKind& GoodsListKind(const TTradingKind& kind);

// The query of a list: the document list query of the search with the
// invoice condition (" AND IsFp = 1" when `invoiced` is 1, " AND IsFp = 0"
// when 0, nothing when -1).
TListQuery TradingListQuery(const QString& designSql, const TSearchObj& s, int invoiced);
// The lines of one goods document for the detail grid: the kind's detail
// columns, in stored order, the number as the parameter sCode.
QString TradingDetailQuery(const TTradingKind& kind);

// The width of a list's number column that shows a whole number of the kind
// ("JH.20261216-00001") in the grid's font.
int DocumentNumberColumnWidth(const QAbstractItemView& grid, const QString& numberPrefix);

enum TBillOpen { boAdd, boEdit, boView };

// One column of a list's document grid: the field, its title (empty for a
// hidden column without one), its width, and whether it shows.
struct TListColumn {
    const char* field;
    const char16_t* title;
    int width;
    bool visible = true;
};

class TfrmDocumentList : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    TfrmDocumentList(const TDocumentListKind& kind, QWidget* parent = nullptr);
    ~TfrmDocumentList() override;

    const TDocumentListKind& ListKind() const { return kind_; }
    TRecordSet* List() const { return rs_; }

    // The trading kinds only (null for the others); the invoice radios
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
    // Also the lines of the current document.
    void ShowStored() override;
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
    void AddListColumns(const QList<TKindListColumn>& columns);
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

    const TDocumentListKind& kind_;
    TRecordSet* rs_;
    bool searching_ = false;       // a search reads the list
    bool searchCancelled_ = false; // the last search was stopped by 取消
    std::function<void()> clearUnitVariable_;
};

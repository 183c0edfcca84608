#pragma once
// The base of every document entry form: the title band with the review
// stamps, the header fields (number, date, handler, remark, invoice number),
// the line grid of 100 lines, the totals panel with the barcode field, the
// buttons 开单, 保存, 打印, 审核 and 关闭, the save-review-print flow, Enter
// through the grid, the handler picker, deletion, copying and clearing of
// lines, the goods lines from the picker, the keyword search of goods and
// the barcode, the stock question before saving a document that takes goods
// out, and the window size and column widths kept in GridDB/<form>.ini.
//
// Each entry form is a small subclass: it passes its kind, names itself
// (setObjectName("frmCKJHBill")), calls InitGrid after construction and
// fills in the virtual operations.
#include "framework/BillInputRules.h"
#include "framework/LineGrid.h"
#include "printing/Unit_Report.h"
#include "framework/PickerHooks.h"
#include "framework/UnitBaseEditorRules.h"
#include "framework/UnitBaseInputForm.h"


class QAction;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// A line of the grid that the stock question before a save is about: the
// goods' stored stock on hand is below the line's quantity, or (badQty not
// empty) the quantity text is no number. Lines with a blank code or
// quantity, and goods without a record, give none. The goods code stands in
// TradingCol::Code and the quantity in TradingCol::Qty, as in every goods
// grid.
struct TStockShortLine {
    int row = 0;
    QString code;   // as the cell holds it
    QString badQty; // the quantity text that is not a number
};
// The lines of `g` in row order, each compared alone with the stored stock
// (lines of the same goods are not added up, drafts do not count).
// `below(code, quantity)` tells whether the stored stock of the goods is
// below the quantity (Tdm::CheckStock).
QList<TStockShortLine> StockShortLines(const TBillGridData& g,
                                       const std::function<bool(const QString& code, Money qty)>& below);

class TfrmBaseBillInput : public TfrmBaseInput {
    Q_OBJECT
public:
    explicit TfrmBaseBillInput(TBillKind kind, QWidget* parent = nullptr);
    ~TfrmBaseBillInput() override;

    TBillKind BillKind() const { return FBillKind; }
    const TBillKindInfo& KindInfo() const { return BillKindInfo(FBillKind); }
    TOpType Opt() const { return FOpt; }
    bool IfSave() const { return FIfSave; }

    // Title band.
    QFrame* Bevel3;
    QLabel* lbTitle;
    QLabel* imgYes;
    QLabel* imgNo;
    // Header fields; layHeader holds them, six columns of label and field
    // pairs; entry forms place their own with PlaceField.
    QGridLayout* layHeader;
    QLabel* lbDate;
    QDateEdit* dDate;
    QLabel* lbEmp;
    QLineEdit* edtEmp;
    QLabel* lbRemark;
    QLineEdit* edtRemark;
    QLabel* lbFpCode;
    QLineEdit* edtFpCode;
    // Grid and floating buttons.
    TStringGrid* strGrid;
    QToolButton* btnSelectSP;
    QToolButton* btnQueryPrice;
    // Totals panel and barcode field (hidden unless the entry form shows them).
    QFrame* pnlSn;
    QGridLayout* laySn;
    QLabel* lbSn;
    QLineEdit* edtSn;
    // Buttons besides the editor base's; pnlButtons holds the five buttons
    // and is disabled while a save or a review runs.
    QPushButton* btnPrint;
    QPushButton* btnSh;
    QWidget* pnlButtons;
    // Popup menu of the grid.
    QMenu* pMenu;
    QAction* mmAddSp;
    QAction* mmPrint;
    QAction* mmDel;
    QAction* N2;
    QAction* mmAddRow;
    QAction* mmClean;
    QAction* mmHistory; // "查看修改记录": the log's rows of the document viewed

    // Places a labelled header field at a grid position (column = pair index).
    void PlaceField(QLabel* label, QWidget* field, int row, int pair, int pairSpan = 1);
    // An edit with a "..." button at its right end; the button runs `onClick`.
    QLineEdit* MakePickerEdit(const QString& name, std::function<void()> onClick);

    // The header fields and every cell of the lines.
    QString InputState() const override;

    // --- virtual operations --------------------------------------------
    virtual void InitGrid();
    virtual bool ConfirmBill();
    // Store the document shown; false when it is not stored, after saying
    // why (the save then adds "保存失败", except after a lost connection).
    virtual bool SaveAddBill();
    virtual bool SaveEditBill();
    virtual void PrintBill();
    // False after a warning about a fault: the save stops.
    virtual bool CheckInput();
    virtual bool NewBill();
    virtual void AddRecord();
    virtual void EditRecord(const QString& ABillCode);
    virtual void ViewRecord(const QString& ABillCode);
    // The goods the picker handed back (pick.rows of dm->dsQrySelectSp) into
    // the grid; AstrSpCode serves overriding forms (the fee form's item).
    virtual void FillSpToGrid(const QString& AstrSpCode, const QString& AstrBillType, const TGoodsPick& pick);

    // --- public operations ---------------------------------------------
    void SaveCusInfo(const QString& CusCode);
    // Removes the current grid line; a stored line (number strBillCode, line
    // iSH of strDetailTableName) is deleted by the next save of the
    // document, inside its transaction, so closing unsaved keeps it.
    void DeleteDetailInfo(const QString& strDetailTableName, const QString& strBillCode, int iSH);
    // The popup's 删除: asks first, then removes the grid's current line
    // (DeleteDetailInfo, its line number in column `lineNumberCol`); false
    // when the operator said no.
    bool DeleteCurrentLine(const QString& lineTable, int lineNumberCol);
    void FillSpToGrid_SN(const QString& AstrSpSN, const QString& AstrBillType);
    void SaveFormInfo();
    void GetFormInfo();
    // The layout file of this form.
    QString FormInfoFile() const;
    // Reads the row of document `billCode` of the list record set named
    // `listRecordSet` (dsQryCKJH1 ...) again from the database, so that the
    // list shows what was stored; nothing while that list is closed.
    void RefreshListRecordRow(const QString& listRecordSet, const QString& billCode);

    // Prints the stored document of the number field: its header read by the
    // query of the list record set `listRecordSet` (else from
    // `headerTable`) for the number, with the trading kinds' payment fields
    // when `payFields`, and its lines of `printKind`. A number not stored
    // gets the warning to save first; other errors the error box.
    void PrintStoredBill(TBillType printKind, const QString& listRecordSet, const QString& headerTable,
                         bool payFields = false);
    // The stored line numbers the operator deleted since the last save.
    const QList<int>& DeletedLines() const { return FDeletedSH; }

    // The discount rate of the chosen partner.
    Money FJK = Money::FromInt(1);

public Q_SLOTS:
    virtual void btnAddClick();
    virtual void btnSaveClick();
    virtual void btnShClick();
    virtual void btnPrintClick();
    virtual void btnSelectSPClick();
    virtual void edtEmpRightButtonClick();
    virtual void mmCleanClick();
    virtual void N2Click();

protected:
    // The operator's rights under the form's rights row `rightsKey`
    // (ModuleIfTrue): the refused controls disabled, and whether a save may
    // go on to the review (the row of 审核, btnSh). Rights that cannot be
    // read allow no review; the error box says why. The entry forms call it
    // from FormShow, after the base.
    void ApplyFormRights(const QString& rightsKey);

    // Events the entry forms extend (call the base first).
    virtual void FormShow();
    virtual void FormClose();
    virtual bool strGridKeyDown(QKeyEvent* e);
    virtual bool strGridKeyPress(const QString& text);
    virtual void strGridKeyUp();
    virtual void strGridClick();
    virtual void strGridDblClick();
    virtual void strGridSelectCell(int col, int row);

    bool FormKeyPress(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    // Empties the lines, every one of the grid's lines again after
    // deletions, and numbers them from 1.
    void ClearLines();
    // Context for the goods filling from the form and the settings.
    virtual TFillContext FillContext() const;
    // Enter on a goods code cell (TradingCol::Code) that is not blank:
    // offers the goods of every state whose pinyin initials, name or model
    // contain the text, or whose code is the text, in the goods picker (kind
    // `pickerKind`) and puts the chosen ones into the grid with the filling
    // kind `fillKind`. False for any other key or cell (the key goes on).
    bool GoodsKeywordSearch(QKeyEvent* e, const QString& pickerKind, const QString& fillKind);
    // Puts the picked goods into the grid with the filling kind, moves to
    // the quantity (TradingCol::Qty) and recomputes; closes
    // dm->dsQrySelectSp.
    void TakePickedGoods(const TGoodsPick& pick, const QString& fillKind);
    // With the setting NoOutStock: asks about each line above the stock on
    // hand ("否" stops); false when the save must stop.
    bool StockQuestions();
    // The grid's picker (btnSelectSPClick) from a double click or the "..."
    // button over a cell.
    void RunCellPicker();
    // Sets whether the grid edits the selected column.
    void UpdateEditing(int col);
    // Moves to the key column (LineCol::Key) of the next line; on the last
    // line saves.
    void NextLineOrSave();
    // Draws the number of a new document of `table` (Tdm::GetBillCode,
    // trimmed) into `number`. A failure (the server connection broke, the
    // statement failed) gives false and keeps its reason for
    // ShowNewBillFailed; the entry forms' NewBill draws the number before it
    // changes anything, so that the window still shows what it showed.
    bool DrawBillNumber(const QString& table, const QString& prefix, QString& number);
    // The start of every entry form's NewBill: draws the number of a new
    // document of `table` (false, the window unchanged, when it cannot be
    // drawn), then the draft state of a new document, the number, today's
    // date, the default handler, an empty remark and every line emptied, the
    // grid on the first column of line 1. The form then empties its own
    // fields.
    bool StartNewBill(const QString& table, const QString& prefix);
    // A read-only total field on the button-face colour, showing "0".
    static QLineEdit* ReadOnlyTotal(QWidget* parent, const QString& name);
    // The error box of a new document that could not be started, with the
    // reason DrawBillNumber kept.
    void ShowNewBillFailed() const;
    // The entry points of a form: its caption and mode, then a new document
    // (NewBill; the error box when it could not be started) or the stored
    // one (`load`, the base's EditRecord or ViewRecord first: false shows
    // nothing), then the window, modally.
    void OpenNew(const QString& caption);
    void OpenStored(TOpType op, const QString& caption, const std::function<bool()>& load);

    TBillKind FBillKind;
    TOpType FOpt = otAdd;
    bool FIfSave = false;
    bool FisSh = false;
    QString FCusAddr, FCusPhone, FCusMan, FCusCode, FYsMoney, FYfMoney;
    QList<int> FDeletedSH;

private:
    // The parts of the window, built in this order by the constructor.
    void BuildWindow();
    void BuildTitleBand();
    void BuildHeader();
    void BuildGrid();
    void BuildTotalsPanel();
    void BuildButtons();
    void BuildGridMenu();
    void SetBillTitle();
    // Without a stored layout: a window wide enough for every column of the
    // grid, as far as the screen allows.
    void WidenToColumns();
    void placeFloatingButton(QToolButton* b, int col, int row, int extraDown = 0);
    bool closingSaved_ = false;
    // Until rights are applied, as with every control enabled.
    bool mayReview_ = true;
    // A save, a review or a new document of this window is running.
    bool actionRunning_ = false;
    QString newBillError_;
};

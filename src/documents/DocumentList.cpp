/*
 * Runs the list window shared by the goods document kinds: a main grid of documents and, below it,
 * the lines of the current one. What differs between kinds comes from a TDocumentListKind, which
 * GoodsListKind fills from the trading kinds, so the window's methods call the kind's functions
 * and show its texts. SearchRecord fills the main record set rs_, and DBGridMainCellClick then
 * fills the detail record set ado from the current row. Actions on a document check for a row
 * first, do their work, then bring the row and the detail up to date. The searching_ and
 * searchCancelled_ flags tie a refresh to the search it starts.
 */
#include "documents/DocumentList.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingPosting.h"
#include "documents/BillForms.h"
#include "printing/Unit_Report.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

// Here 1 keeps the invoiced documents, 0 those not invoiced, and any other value, such as the -1
// of SearchRecord, adds no condition.
TListQuery TradingListQuery(const QString& designSql, const TSearchObj& s, int invoiced)
{
    QString own;
    if (invoiced == 1)
        own = QStringLiteral(" AND IsFp = 1");
    else if (invoiced == 0)
        own = QStringLiteral(" AND IsFp = 0");
    return DocumentListQuery(designSql, s, own);
}

// Only the columns the detail shows are read: fields A and B of table T give "SELECT A, B FROM T
// WHERE BillCode = :sCode". The number stays a parameter to be bound when the query is opened.
QString TradingDetailQuery(const TTradingKind& kind)
{
    QStringList fields;
    for (const TDetailColumn& c : kind.detailColumns)
        fields << c.field;
    return QStringLiteral("SELECT %1 FROM %2 WHERE BillCode = :sCode").arg(fields.join(QStringLiteral(", ")), kind.lineTable);
}

// The list is built on the first call and then kept, so the returned reference stays valid for
// later callers. Entries are appended in id order and picked by k.id, which holds only while
// tkPurchase is 0 and the ids up to tkStocktaking follow without a gap.
const TDocumentListKind& GoodsListKind(const TTradingKind& k)
{
    static const auto kinds = [] {
        QList<TDocumentListKind> out;
        for (int id = tkPurchase; id <= tkStocktaking; ++id) {
            const TTradingKind& kind = TradingKind(TTradingKindId(id));
            TDocumentListKind l;
            l.listRecordSet = kind.listRecordSet;
            l.headerTable = kind.headerTable;
            l.listFormName = kind.listFormName;
            l.listCaption = kind.listCaption;
            l.rightsKey = kind.rightsKey;
            l.numberPrefix = kind.numberPrefix;
            l.printKind = kind.printKind;
            // This one flag decides whether the window gets the two invoice radios and the menu
            // item for the invoice number.
            l.invoiced = kind.trading;
            l.searchFields = kind.searchFields;
            l.moneyColumns = kind.moneyColumns;
            l.footerSums = kind.footerSums;
            l.detailSql = TradingDetailQuery(kind);
            l.detailColumns = kind.detailColumns;
            l.listEmptyText = kind.listEmptyText;
            l.viewEmptyText = kind.viewEmptyText;
            l.deleteEmptyText = kind.deleteEmptyText;
            l.editReviewedText = kind.editReviewedText;
            l.deleteReviewedText = kind.deleteReviewedText;
            l.deleteQuestion = kind.deleteQuestion;
            l.editBlankNumberText = kind.editBlankNumberText;
            l.viewBlankNumberText = kind.viewBlankNumberText;
            l.reviewEmptyText = kind.reviewEmptyText;
            l.unReviewEmptyText = kind.unReviewEmptyText;
            l.emptyReviewBox = pbInfo;
            l.invoiceEmptyText = kind.invoiceEmptyText;
            // The functions below keep this pointer and use it long after the loop has ended, so
            // the entry TradingKind returns must live as long as the list built here.
            const TTradingKind* p = &kind;
            l.review = [p](TAdoConnection& con, const QString& code, const QString& op) {
                return ReviewBill(con, *p, code, op);
            };
            l.unReview = [p](TAdoConnection& con, const QString& code, const QString& op) {
                return UnReviewBill(con, *p, code, op);
            };
            l.deleteBill = [p](TAdoConnection& con, const QString& code) { return DeleteBill(con, *p, code); };
            l.updateInvoice = [p](TAdoConnection& con, const QString& code, const QString& fp) {
                return UpdateBillInvoice(con, *p, code, fp);
            };
            l.createForm = [p] { return CreateBillForm(p->id); };
            out << l;
        }
        return out;
    }();
    return kinds[k.id];
}

namespace {

// A database error carries its own message text; what() of any other exception is read as UTF-8,
// which suits the Chinese text thrown by OpenBill.
QString ErrorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

void Show(TPostingBox box, const QString& message)
{
    switch (box) {
    case pbInfo: ShowInfo(message); break;
    case pbWarning: ShowWarning(message); break;
    case pbError: ShowError(message); break;
    }
}

void Show(const TPostingOutcome& r) { Show(r.box, r.message); }

} // namespace

// The record set is looked up in dm by name, not created here, so its rows and fetch setting
// belong to an object that the window merely uses.
TfrmDocumentList::TfrmDocumentList(const TDocumentListKind& kind, QWidget* parent)
    : TfrmBaseDataLeftManager(parent), kind_(kind), rs_(dm->FindRecordSet(kind.listRecordSet))
{
    setObjectName(kind.listFormName);
    setWindowTitle(kind.listCaption);
    // A long list shows its first rows at once and reads on as it scrolls.
    rs_->SetFetchBatch(kPageFetchBatch);
    DBGridMain->SetRecordSet(rs_);
    SetRowKey(QStringLiteral("BillCode"));
    SetHistorySource(kind.headerTable, QStringLiteral("BillCode"));
    // A kind without sums (the stocktaking) shows no footer.
    DBGridMain->SetFooterVisible(!kind.footerSums.isEmpty());

    if (kind.invoiced) {
        // In the group box of the state radios: marking one of the five
        // clears the other four.
        btnIsFp = new QRadioButton(QStringLiteral("查看已开票单据"), gbOption);
        btnIsFp->setObjectName(QStringLiteral("btnIsFp"));
        btnIsNoFp = new QRadioButton(QStringLiteral("查看未开票单据"), gbOption);
        btnIsNoFp->setObjectName(QStringLiteral("btnIsNoFp"));
        layOption->addWidget(btnIsFp);
        layOption->addWidget(btnIsNoFp);
        connect(btnIsFp, &QRadioButton::clicked, this, &TfrmDocumentList::btnIsFpClick);
        connect(btnIsNoFp, &QRadioButton::clicked, this, &TfrmDocumentList::btnIsNoFpClick);

        N19 = new QAction(QStringLiteral("更新发票号码"), PopupMenu);
        N19->setObjectName(QStringLiteral("N19"));
        PopupMenu->addAction(N19);
        connect(N19, &QAction::triggered, this, &TfrmDocumentList::N19Click);
    }

    // A mouse click in the main grid shows the lines of the clicked document.
    connect(DBGridMain, &QAbstractItemView::clicked, this, &TfrmDocumentList::DBGridMainCellClick);

    // The captions are given to the detail record set once; the searches and row changes that
    // follow close and open it again without setting them anew.
    for (const TDetailColumn& c : kind.detailColumns)
        ado->SetFieldCaption(c.field, c.caption);
}

// FormClose calls the same function, so a window that is closed and then destroyed calls it twice;
// the function has to bear that.
TfrmDocumentList::~TfrmDocumentList()
{
    if (clearUnitVariable_)
        clearUnitVariable_();
}

void TfrmDocumentList::FormClose()
{
    TfrmBaseDataLeftManager::FormClose();
    if (clearUnitVariable_)
        clearUnitVariable_();
}

// The visibility is set on the last column, which is the one just added; it would hit the wrong
// column if anything were added in between.
void TfrmDocumentList::AddListColumn(const QString& field, const QString& title, int width, bool visible)
{
    DBGridMain->AddColumn(field, title, width);
    DBGridMain->SetColumnVisible(DBGridMain->ColumnCount() - 1, visible);
}

void TfrmDocumentList::AddListColumns(std::initializer_list<TListColumn> columns)
{
    for (const TListColumn& c : columns)
        AddListColumn(QString::fromLatin1(c.field), QString::fromUtf16(c.title), c.width, c.visible);
}

void TfrmDocumentList::AddListColumns(const QList<TKindListColumn>& columns)
{
    for (const TKindListColumn& c : columns)
        AddListColumn(c.field, c.title, c.width, c.visible);
}

// Digits may differ in width, so the number is measured once with each digit in all places and the
// widest wins. With a widest text of 110.2 pixels and a style margin of 2, the text takes 111 + 1
// = 112, each side 2 + 1 = 3, and the column 112 + 6 + 1 = 119.
int DocumentNumberColumnWidth(const QAbstractItemView& grid, const QString& numberPrefix)
{
    // The widest number of the kind's form: prefix, date, "-", serial.
    // Text is laid out in fractions of a pixel: a column cut to the rounded
    // width would still elide the last digit.
    const QFontMetricsF fm(grid.font());
    int text = 0;
    for (QChar d = u'0'; d <= u'9'; d = QChar(d.unicode() + 1))
        text = std::max(
            text, int(std::ceil(fm.horizontalAdvance(numberPrefix + QString(8, d) + u'-' + QString(5, d)))) + 1);
    // The item text keeps a margin on either side; the grid line takes one.
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return text + 2 * margin + 1;
}

void TfrmDocumentList::ApplyRightsAndLayout()
{
    GuardedCall([this] { ModuleIfTrue(*dm, kind_.rightsKey, this); });
    GuardedCall([this] { RestoreGridLayout(); });
    // The number column shows whole numbers, also under a layout stored
    // narrower or a larger font.
    const int pos = DBGridMain->ColumnPosition(QStringLiteral("BillCode"));
    // Measured after the layout is restored, since a stored width would otherwise replace the
    // corrected one. The column is only ever widened, so a wider one chosen by the operator stays.
    const int needed = DocumentNumberColumnWidth(*DBGridMain, kind_.numberPrefix);
    if (pos >= 0 && DBGridMain->ColumnWidth(pos) < needed)
        DBGridMain->SetColumnWidth(pos, needed);
}

// The tests run from the pointer to the position, each one relying on those before it. Methods
// that read a field of the current row ask this first.
bool TfrmDocumentList::hasRow() const
{
    return rs_ && rs_->Active() && !rs_->IsEmpty() && rs_->CurrentRow() >= 0;
}

// An empty result means either no row or a row with a blank number; callers that answer the two
// differently test hasRow() themselves.
QString TfrmDocumentList::currentCode() const
{
    return hasRow() ? rs_->FieldByName(QStringLiteral("BillCode")).AsString().trimmed() : QString();
}

// Reads the list anew under the given conditions. The old contents are kept until the outcome is
// known: a cancelled reading puts them back, while a database error leaves the list as the failure
// left it. In each case the footer and the detail are then worked out from what the list holds.
void TfrmDocumentList::SearchRecord(const QString& ABeginDate, const QString& AEndDate, const QString& AFieldName,
                                   const QString& AFieldValue, bool ALike, TBillState ABs)
{
    if (!rs_)
        return;
    // A search asked for while one reads (a range or a radio chosen while
    // the window messages go through) is not started.
    TActionRun run(searching_, {ttBar, pgLeft});
    if (!run.Started())
        return;
    // Cleared for each search that starts, because RefreshRecord reads it afterwards to decide
    // whether to put the old conditions back.
    searchCancelled_ = false;
    TSearchObj s;
    s.FBeginDate = ABeginDate;
    s.FEndDate = AEndDate;
    s.FFieldName = AFieldName;
    s.FFieldValue = AFieldValue;
    s.FLike = ALike;
    s.FBs = ABs;
    // The kind is tested first because the two radios exist only for kinds with invoices. With
    // neither radio marked the value is -1 and both sorts are listed.
    const int invoiced = !kind_.invoiced ? -1 : btnIsFp->isChecked() ? 1 : btnIsNoFp->isChecked() ? 0 : -1;
    // What the list shows, put back when 取消 stops the reading.
    const TRecordSet::TContents kept = rs_->Contents();
    // The lines shown belong to a row of the old list: they go with it, also
    // when the list cannot be read again.
    ado->Close();
    // The message is kept until the progress display has gone out of scope, and is shown only
    // after the list is settled.
    QString failure;
    {
        // The rows read so far, a moving bar while the engine has not answered.
        TProgressRun work(windowTitle().trimmed());
        try {
            work.SetStage(QStringLiteral("正在读取数据..."));
            const TListQuery q = TradingListQuery(Tdm::SQLOf(*rs_), s, invoiced);
            rs_->Close();
            rs_->Open(dm->ADOCon, q.sql, q.params);
            for (const QString& f : kind_.moneyColumns)
                rs_->SetDisplayFormat(f, gMoneySet);
        } catch (const ECancelled&) {
            searchCancelled_ = true;
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        }
    }
    // Done before the footer is summed, so that the totals belong to the rows put back and not to
    // the part read before the cancel.
    if (searchCancelled_)
        rs_->RestoreContents(kept);
    try {
        if (rs_->Active() && !kind_.footerSums.isEmpty())
            DBGridEhSum(DBGridMain, kind_.footerSums, fvtSum);
    } catch (const EDatabaseError& e) {
        failure = e.Message();
    }
    // A cancel takes precedence, so at most one message appears for a search.
    if (searchCancelled_)
        ShowInfo(kCancelledText);
    else if (!failure.isEmpty())
        ShowError(failure);
    // The detail was closed before the reading; this fills it again for whichever row is current
    // now, also after a cancel.
    DBGridMainCellClick();
}

// Shows the lines of the current document. The detail is closed first, so an early return leaves
// it empty instead of showing another document's lines.
void TfrmDocumentList::DBGridMainCellClick()
{
    ado->Close();
    if (!rs_ || !rs_->Active())
        return;
    // A kind without this flag goes on with an empty number, so its detail query is still opened
    // when the list has no row.
    if (kind_.detailClosedWhenEmpty && !hasRow())
        return;
    try {
        const QString code = currentCode();
        TParams params;
        // Every parameter named by the kind gets the same document number, so a detail query may
        // use it under several names.
        for (const QString& p : kind_.detailParams)
            params.insert(p, code);
        // Money fields are declared before the record set is opened, whereas the display formats
        // are set on the opened one; the two loops cannot simply be merged.
        for (const TDetailColumn& c : kind_.detailColumns)
            if (c.format == dfMoney)
                ado->SetFieldKind(c.field, TFieldKind::Money);
        ado->Open(dm->ADOCon, kind_.detailSql, params);
        for (const TDetailColumn& c : kind_.detailColumns) {
            switch (c.format) {
            case dfNone: break;
            case dfCount: ado->SetDisplayFormat(c.field, gCountSet); break;
            case dfPrice: ado->SetDisplayFormat(c.field, gPriceSet); break;
            case dfMoney: ado->SetDisplayFormat(c.field, gMoneySet); break;
            }
        }
        AutoColWidth(DBGridDetail);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmDocumentList::btnIsFpClick() { SearchAgain(); }

void TfrmDocumentList::btnIsNoFpClick() { SearchAgain(); }

// Goes back to the starting search for today's date and runs it, with the date boxes set to match.
void TfrmDocumentList::RefreshRecord()
{
    // Checked before anything is changed: SearchRecord would turn the new search away, and the
    // date boxes would then show a range that was never read.
    if (searching_)
        return;
    // 取消 leaves the search as it was, with the list it found.
    const TSearchObj before = FSearchObj;
    const QDate from = dt1->date(), to = dt2->date();
    FSearchObj = StartSearch(QDate::currentDate());
    dt1->setDate(QDate::fromString(FSearchObj.FBeginDate, QStringLiteral("yyyy-MM-dd")));
    dt2->setDate(QDate::fromString(FSearchObj.FEndDate, QStringLiteral("yyyy-MM-dd")));
    SearchAgain();
    // SearchAgain has finished by now, so the flag tells how this search ended. After a cancel the
    // list holds its old rows again, and the conditions and dates must go back with them.
    if (searchCancelled_) {
        FSearchObj = before;
        dt1->setDate(from);
        dt2->setDate(to);
    }
}

// Raises an exception when the kind has no form, so callers within the window go through runForm,
// which reports it. The form is destroyed on return, so all its work has to be done inside the
// call below.
void TfrmDocumentList::OpenBill(TBillOpen mode, const QString& billCode)
{
    const std::unique_ptr<TfrmBaseBillInput> form = kind_.createForm ? kind_.createForm() : nullptr;
    if (!form)
        throw std::runtime_error("本程序中没有这种单据的录入窗体。");
    switch (mode) {
    case boAdd: form->AddRecord(); break;
    case boEdit: form->EditRecord(billCode); break;
    case boView: form->ViewRecord(billCode); break;
    }
}

// Every standard exception ends here as a message, so the callers carry on afterwards and can
// still bring the detail up to date.
void TfrmDocumentList::runForm(TBillOpen mode, const QString& billCode)
{
    try {
        OpenBill(mode, billCode);
    } catch (const std::exception& e) {
        ShowError(TradingTexts::OpenFormFailed + ErrorText(e));
    }
}

void TfrmDocumentList::AddRecord()
{
    // Empty when the list has no row, so the first document stored into an empty list also counts
    // as a change and gets its lines shown.
    const QString before = hasRow() ? currentCode() : QString();
    runForm(boAdd, QString());
    // The form has put the stored document in the list as its current row;
    // when none was stored (no form opened, nothing saved) the lines shown
    // are still the current row's.
    if (hasRow() && currentCode() != before)
        DBGridMainCellClick();
}

// The base class may change the current row, so the old row's lines are taken away before it runs
// and the new row's lines are read after it.
void TfrmDocumentList::ShowStored()
{
    ado->Close();
    TfrmBaseDataLeftManager::ShowStored();
    DBGridMainCellClick();
}

// The checks go from no row, to a reviewed document, to a blank number; the first that applies
// ends the call, and no form is opened.
void TfrmDocumentList::EditRecord()
{
    if (!hasRow()) {
        ShowWarning(kind_.listEmptyText);
        return;
    }
    if (rs_->FieldByName(QStringLiteral("IsSH")).AsBoolean()) {
        ShowWarning(kind_.editReviewedText);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty()) {
        // Some kinds say nothing here.
        if (!kind_.editBlankNumberText.isEmpty())
            ShowWarning(kind_.editBlankNumberText);
        return;
    }
    runForm(boEdit, code);
    // The form may have stored other lines under the same number, so they are read again even
    // though the row has not moved. ViewRecord leaves this out.
    DBGridMainCellClick();
}

void TfrmDocumentList::ViewRecord()
{
    if (!hasRow()) {
        ShowWarning(kind_.viewEmptyText);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty()) {
        if (!kind_.viewBlankNumberText.isEmpty())
            ShowWarning(kind_.viewBlankNumberText);
        return;
    }
    runForm(boView, code);
}

// The operator is asked only once the row has passed both checks, and declining leaves the
// document and the list untouched.
void TfrmDocumentList::DelRecord()
{
    if (!hasRow()) {
        ShowWarning(kind_.deleteEmptyText);
        return;
    }
    if (rs_->FieldByName(QStringLiteral("IsSH")).AsBoolean()) {
        ShowWarning(kind_.deleteReviewedText);
        return;
    }
    if (!ShowQuestion(kind_.deleteQuestion))
        return;
    const QString code = currentCode();
    const TPostingOutcome r = kind_.deleteBill(dm->ADOCon, code);
    // A document that is no longer found counts as deleted: the aim is reached, so its row goes
    // without a message.
    if (r.result == prOk || r.result == prNotFound) {
        // Gone from the database: gone from the list.
        rs_->DeleteCurrent();
    } else {
        // For any other outcome the document may still be there, so the reason is shown and the
        // row is read again to show its present state.
        Show(r);
        RefreshCurrentRow(code);
    }
    // After a deletion another row is current, or none, so the detail must leave the deleted
    // document's lines.
    DBGridMainCellClick();
}

void TfrmDocumentList::PrintRecord()
{
    if (!hasRow()) {
        ShowWarning(TradingTexts::NothingToPrint);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    TfrmReport frm(nullptr);
    // The report is told which table and document its output belongs to before it is shown, so
    // that output made from it can be logged under that document.
    frm.LogOutputOf(dm->ADOCon, kind_.headerTable, code);
    frm.ShowReport(kind_.printKind, code);
}

// Reads a single document again without repeating the search. The list's own conditions are cut
// off and replaced by the document number, so a document reviewed from a list of unreviewed ones
// is still found and its row shows the new state.
void TfrmDocumentList::RefreshCurrentRow(const QString& billCode)
{
    if (!rs_ || billCode.isEmpty())
        return;
    try {
        rs_->RefreshRow(dm->ADOCon, QStringLiteral("BillCode"), billCode,
                        CutWhere(Tdm::SQLOf(*rs_)) + QStringLiteral(" WHERE BillCode = :sCode"),
                        {{QStringLiteral("sCode"), billCode}});
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

// Reviews the current document through the kind's function. The row and the detail are read again
// whatever the outcome, and the message comes last, so the operator reads it over a list that
// already shows the stored state.
void TfrmDocumentList::ConfirRecord()
{
    if (!hasRow()) {
        Show(kind_.emptyReviewBox, kind_.reviewEmptyText);
        return;
    }
    const QString code = currentCode();
    const TPostingOutcome r = kind_.review(dm->ADOCon, code, CurUserName);
    RefreshCurrentRow(code);
    // The detail shows the settled documents as they are stored now.
    DBGridMainCellClick();
    Show(r);
}

// Mirrors ConfirRecord with the kind's unReview, in the same order of row, detail and message.
void TfrmDocumentList::CancelRecord()
{
    if (!hasRow()) {
        Show(kind_.emptyReviewBox, kind_.unReviewEmptyText);
        return;
    }
    const QString code = currentCode();
    const TPostingOutcome r = kind_.unReview(dm->ADOCon, code, CurUserName);
    RefreshCurrentRow(code);
    // The detail shows the settled documents as they are stored now.
    DBGridMainCellClick();
    Show(r);
}

void TfrmDocumentList::FillComboBoxField()
{
    for (const TTradingField& f : kind_.searchFields)
        AddSearchField(f.enName, f.chName);
}

// Asks for an invoice number and stores it for the current document. The prompt starts with the
// number in the list, and what it returns is passed on without being compared with that.
void TfrmDocumentList::N19Click()
{
    if (!kind_.invoiced)
        return;
    if (!hasRow()) {
        ShowInfo(kind_.invoiceEmptyText);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty()) {
        ShowInfo(TradingTexts::ChooseBill);
        return;
    }
    const QString current = rs_->FieldByName(QStringLiteral("FpCode")).AsString();
    // The kind is taken from the document number itself, and its header table gives the width of
    // FpCode that is passed to the prompt; a number that fits no kind passes 0.
    const TTradingKind* stored = TradingKindOfBillCode(code);
    const QString fp = InputBox(QStringLiteral("请输入发票号码"),
                                QStringLiteral("请输入单据编号：") + code + QStringLiteral("的发票号码"), current,
                                stored ? TextColumnWidth(stored->headerTable, QStringLiteral("FpCode")) : 0);
    bool updated = false;
    try {
        // False means the document was not found, which is handled after the row is refreshed; a
        // database error ends the call with the row left as it was.
        updated = kind_.updateInvoice(dm->ADOCon, code, fp);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return;
    }
    // Deleted meanwhile (at another workstation): the list drops the row.
    RefreshCurrentRow(code);
    if (!updated) {
        // The row may have left the list, so the detail moves on to the row that is current now
        // before the message appears.
        DBGridMainCellClick();
        ShowError(QStringLiteral("系统找不到单据") + code + QStringLiteral("，可能已被删除，发票号码没有更新。"));
        return;
    }
    ShowInfo(TradingTexts::InvoiceUpdated);
}

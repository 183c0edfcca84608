/*
 * Carries the entry window shared by the documents, from the drawn number through entry and
 * storing as a draft to the review. FOpt holds the mode, which saving, cell editing, pickers and
 * menu all consult; FIfSave and FisSh record how far the document has got. Keys and clicks in
 * strGrid arrive through its hooks, and goods come from the picker or a barcode query by way of
 * the shared record set dm->dsQrySelectSp, which must stay open until the lines are filled. The
 * concrete document supplies checks, storing and review, and a document is stored before it is
 * reviewed.
 */
#include "framework/UnitBaseBillInputForm.h"

#include "framework/AppGuard.h"
#include "framework/ChangeHistory.h"

#include "core/Common.h"
#include "ui/Dialogs.h"
#include "ui/DmWindows.h"
#include "core/GridLayout.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/SearchClause.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFileInfo>
#include <QScopeGuard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// the form

namespace {

// Draws a review stamp. The frame runs from 2 to 82 and from 2 to 32, so the 2 pixel pen, one
// pixel to either side of the line, ends at 83 and 33 and is not clipped by the 84 by 34 pixmap.
QPixmap stampPixmap(const QString& text, const QColor& color)
{
    QPixmap pm(84, 34);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2);
    p.setPen(pen);
    p.drawRoundedRect(QRectF(2, 2, 80, 30), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(QRect(2, 2, 80, 30), Qt::AlignCenter, text);
    return pm;
}


} // namespace

TfrmBaseBillInput::TfrmBaseBillInput(TBillKind kind, QWidget* parent) : TfrmBaseInput(parent), FBillKind(kind)
{
    // The order of the steps counts: the band takes the number field out of layFields before the
    // header, grid and totals are laid into its rows 1 to 3, and the grid menu connects to
    // strGrid, which has to exist by then.
    BuildWindow();
    BuildTitleBand();
    BuildHeader();
    BuildGrid();
    BuildTotalsPanel();
    BuildButtons();
    BuildGridMenu();

    // A new window: the kind's title and hint, no document yet.
    if (KindInfo().goodsHint)
        strGrid->setToolTip(GoodsGridHint());
    SetBillTitle();
    // The value FillContext hands to the goods filling until SaveCusInfo reads another one from
    // CusPrice.
    FJK = Money::FromInt(1);
    FIfSave = false;
    // The floating buttons are children of the window, and panels made after them would lie on
    // top; raising them last keeps them visible over the grid.
    btnSelectSP->raise();
    btnQueryPrice->raise();
    btnAdd->setEnabled(false);
    dDate->setDate(QDate::currentDate());
    resize(862, 530);
}

// A sizeable window with a maximise button, the parts one under the other
// without spacers, the client part taking the height.
void TfrmBaseBillInput::BuildWindow()
{
    // Enter belongs to the grid here, where strGridKeyDown leads it through the kind's column
    // order.
    FEnterMovesFocus = false;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    auto* vb = static_cast<QVBoxLayout*>(layout());
    // Lets the operator size the window; a fixed constraint of the layout would tie it to its size
    // hint.
    vb->setSizeConstraint(QLayout::SetDefaultConstraint);
    vb->setContentsMargins(0, 0, 0, 8);
    // Runs backwards because takeAt shifts the items behind the one taken; the item taken belongs
    // to the caller and is deleted here.
    for (int i = vb->count() - 1; i >= 0; --i)
        if (vb->itemAt(i)->spacerItem())
            delete vb->takeAt(i);
    vb->setStretchFactor(pnlClient, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xED, 0xED, 0xEF));
    setPalette(pal);
}

// The title band across the window: the kind's title, the review stamps
// and the number at its right.
void TfrmBaseBillInput::BuildTitleBand()
{
    layFields->removeWidget(lbCode);
    layFields->removeWidget(edtCode);
    Bevel3 = new QFrame(pnlClient);
    Bevel3->setObjectName(u"Bevel3"_s);
    Bevel3->setFixedHeight(37);
    Bevel3->setAutoFillBackground(true);
    QPalette bp = Bevel3->palette();
    bp.setColor(QPalette::Window, QColor(221, 221, 227));
    Bevel3->setPalette(bp);
    auto* band = new QHBoxLayout(Bevel3);
    band->setContentsMargins(12, 0, 8, 0);
    lbTitle = new QLabel(Bevel3);
    lbTitle->setObjectName(u"lbTitle"_s);
    QFont tf = lbTitle->font();
    tf.setItalic(true);
    tf.setPixelSize(20);
    tf.setBold(true);
    lbTitle->setFont(tf);
    imgYes = new QLabel(Bevel3);
    imgYes->setObjectName(u"imgYes"_s);
    imgYes->setPixmap(stampPixmap(u"已审核"_s, QColor(200, 0, 0)));
    imgNo = new QLabel(Bevel3);
    imgNo->setObjectName(u"imgNo"_s);
    imgNo->setPixmap(stampPixmap(u"未审核"_s, QColor(90, 90, 90)));
    // Neither stamp shows until the mode is known: NewBill and EditRecord show 未审核, ConfirmBill
    // changes it to 已审核.
    imgYes->hide();
    imgNo->hide();
    band->addWidget(lbTitle);
    band->addSpacing(16);
    band->addWidget(imgYes);
    band->addWidget(imgNo);
    band->addStretch(1);
    lbCode->setParent(Bevel3);
    edtCode->setParent(Bevel3);
    lbCode->setText(u"单据编号"_s);
    // The number is not typed but comes from DrawBillNumber or from the stored document.
    edtCode->setReadOnly(true);
    edtCode->setMinimumWidth(170);
    band->addWidget(lbCode);
    band->addWidget(edtCode);
    // The band spans the window; the fields, the grid and the totals sit
    // inside a margin.
    Bevel3->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, Bevel3);
    layFields->setContentsMargins(8, 0, 8, 0);
    layButtons->setContentsMargins(8, 0, 8, 0);
}

// The header fields, six columns of label and field pairs: date, handler
// and the hidden invoice number on the first row, the remark below.
void TfrmBaseBillInput::BuildHeader()
{
    auto* header = new QWidget(pnlClient);
    header->setObjectName(u"pnlHeader"_s);
    layHeader = new QGridLayout(header);
    layHeader->setContentsMargins(4, 4, 4, 4);
    layHeader->setHorizontalSpacing(6);
    layHeader->setVerticalSpacing(6);
    layFields->addWidget(header, 1, 0);

    lbDate = new QLabel(u"业务日期 "_s, header);
    dDate = new QDateEdit(header);
    dDate->setObjectName(u"dDate"_s);
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    lbEmp = new QLabel(u"经  手  人"_s, header);
    lbEmp->setObjectName(u"lbEmp"_s);
    // Made under pnlClient by MakePickerEdit; PlaceField then lays it into the header's grid,
    // which makes it a child of the header.
    edtEmp = MakePickerEdit(u"edtEmp"_s, [this] { edtEmpRightButtonClick(); });
    edtEmp->setReadOnly(true);
    edtEmp->setToolTip(u"请选择经手人\n在基础资料【职员资料】可设置默认经手人"_s);
    lbRemark = new QLabel(u"摘要说明"_s, header);
    edtRemark = new QLineEdit(header);
    edtRemark->setObjectName(u"edtRemark"_s);
    lbFpCode = new QLabel(u"发票号码"_s, header);
    edtFpCode = new QLineEdit(header);
    edtFpCode->setObjectName(u"edtFpCode"_s);
    PlaceField(lbDate, dDate, 0, 0);
    PlaceField(lbEmp, edtEmp, 0, 1);
    PlaceField(lbFpCode, edtFpCode, 0, 2);
    // The span of 3 pairs covers field columns 1 to 5, so the remark runs below all the fields of
    // the first row.
    PlaceField(lbRemark, edtRemark, 1, 0, 3);
    // Hidden but already placed, so a document with an invoice number has only to show the label
    // and the field.
    lbFpCode->hide();
    edtFpCode->hide();
}

// The line grid with the entry form's hooks, and the buttons that float
// over its cells.
void TfrmBaseBillInput::BuildGrid()
{
    strGrid = new TStringGrid(pnlClient);
    strGrid->setObjectName(u"strGrid"_s);
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layFields->addWidget(strGrid, 2, 0);
    // Row 2 alone has a stretch, so additional height goes to the lines and not to the header or
    // the totals.
    layFields->setRowStretch(2, 1);
    // All the grid's behaviour in this window comes in through these hooks. OnSelectCell matters
    // most: it decides whether the cell can be edited and which floating button stands over it.
    strGrid->OnKeyDown = [this](QKeyEvent* e) { return strGridKeyDown(e); };
    strGrid->OnKeyPress = [this](const QString& t) { return strGridKeyPress(t); };
    strGrid->OnKeyUp = [this] { strGridKeyUp(); };
    strGrid->OnClick = [this] { strGridClick(); };
    strGrid->OnDblClick = [this] { strGridDblClick(); };
    strGrid->OnSelectCell = [this](int c, int r) { strGridSelectCell(c, r); };

    // The floating buttons.
    auto makeFloat = [this](const char* name) {
        // The parent is the window and not the grid, which is why placeFloatingButton has to map
        // the cell's position into window coordinates.
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(u"..."_s);
        b->setFixedSize(19, 24);
        // A click must not take the keyboard focus away from the grid, whose current cell the
        // picker fills.
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        return b;
    };
    btnSelectSP = makeFloat("btnSelectSP");
    btnQueryPrice = makeFloat("btnQueryPrice");
    connect(btnSelectSP, &QToolButton::clicked, this, [this] { RunCellPicker(); });
}

// The totals panel under the grid with the barcode field, both hidden
// unless the entry form shows them.
void TfrmBaseBillInput::BuildTotalsPanel()
{
    pnlSn = new QFrame(pnlClient);
    pnlSn->setObjectName(u"pnlSn"_s);
    pnlSn->setAutoFillBackground(true);
    QPalette sp = pnlSn->palette();
    sp.setColor(QPalette::Window, QColor(0xE7, 0xE7, 0xEB));
    pnlSn->setPalette(sp);
    laySn = new QGridLayout(pnlSn);
    laySn->setContentsMargins(12, 4, 4, 4);
    laySn->setHorizontalSpacing(6);
    lbSn = new QLabel(u"扫描条码"_s, pnlSn);
    lbSn->setObjectName(u"lbSn"_s);
    QFont sf = lbSn->font();
    sf.setBold(true);
    lbSn->setFont(sf);
    edtSn = new QLineEdit(pnlSn);
    edtSn->setObjectName(u"edtSn"_s);
    QPalette ep = edtSn->palette();
    ep.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xB3));
    edtSn->setPalette(ep);
    // Label and field are hidden by themselves besides the panel, so a document with scanning has
    // to show all three; showing pnlSn alone brings up just the totals.
    lbSn->hide();
    edtSn->hide();
    layFields->addWidget(pnlSn, 3, 0);
    pnlSn->hide();
}

// The buttons 开单, 保存, 打印, 审核 and 关闭 in pnlButtons.
void TfrmBaseBillInput::BuildButtons()
{
    btnAdd->setText(u"开单(&A)"_s);
    btnPrint = new QPushButton(u"打印(&P)"_s, this);
    btnPrint->setObjectName(u"btnPrint"_s);
    btnSh = new QPushButton(u"审核(&Y)"_s, this);
    btnSh->setObjectName(u"btnSh"_s);
    for (QPushButton* b : {btnSave, btnAdd, btnClose})
        layButtons->removeWidget(b);
    // One panel around the five buttons, so that btnAddClick, btnSaveClick and btnShClick can give
    // TActionRun a single widget for the whole row.
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(u"pnlButtons"_s);
    auto* rowButtons = new QHBoxLayout(pnlButtons);
    rowButtons->setContentsMargins(0, 0, 0, 0);
    rowButtons->setSpacing(layButtons->spacing());
    for (QPushButton* b : {btnAdd, btnSave, btnPrint, btnSh, btnClose}) {
        b->setParent(pnlButtons);
        b->setMinimumWidth(80);
        // A dialog presses its default button on Enter. With both flags off, an Enter in a field
        // or in the grid cannot save or close the document by accident.
        b->setAutoDefault(false);
        b->setDefault(false);
        rowButtons->addWidget(b);
    }
    layButtons->addWidget(pnlButtons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnSh, &QPushButton::clicked, this, [this] { btnShClick(); });
}

// The popup menu of the grid, and 查看修改记录 (Ctrl+H) of a document
// looked at.
void TfrmBaseBillInput::BuildGridMenu()
{
    pMenu = new QMenu(this);
    pMenu->setObjectName(u"pMenu"_s);
    auto item = [this](const char* name, const QString& text) {
        auto* a = pMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mmAddSp = item("mmAddSp", u"增加信息"_s);
    mmPrint = item("mmPrint", u"打印单据"_s);
    mmDel = item("mmDel", u"删除选中行"_s);
    N2 = item("N2", u"复制表格信息"_s);
    pMenu->addSeparator();
    mmAddRow = item("mmAddRow", u"增加表格行"_s);
    mmClean = item("mmClean", u"清除表格数据"_s);
    // 增加表格行 stays hidden, disabled and unconnected: every document
    // has its hundred lines from the start (ClearLines gives deleted ones
    // back), so there is no line to add, and no rights row governs the
    // item. It keeps its name for the view mode's disabling (FormShow).
    mmAddRow->setVisible(false);
    mmAddRow->setEnabled(false);
    connect(mmPrint, &QAction::triggered, this, [this] { PrintBill(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(mmClean, &QAction::triggered, this, [this] { mmCleanClick(); });
    // 修改记录 of the document looked at (view mode only).
    mmHistory = item("mmHistory", u"查看修改记录"_s);
    mmHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    mmHistory->setShortcutContext(Qt::WindowShortcut);
    mmHistory->setVisible(false);
    // The shortcut needs an action of the window itself; in the popup menu alone it would not
    // respond while the menu is closed.
    addAction(mmHistory);
    connect(mmHistory, &QAction::triggered, this, [this] {
        if (FOpt == otView)
            ShowChangeHistory(KindInfo().name, edtCode->text(), this);
    });
    // A scroll area reports the menu position in coordinates of its viewport, so the mapping
    // starts there; taken from the grid, the menu would be off by the headers and the frame.
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });
}

TfrmBaseBillInput::~TfrmBaseBillInput() = default;

// Turns a pair number into grid columns: pair 1 has its label in column 2 and its field in column
// 3, and a span of 2 lets the field cover 2*2-1 = 3 columns, over the label place of the next
// pair. Label and field are taken out of the layout first, so a document can call this again to
// move a field that already has a place; `label` may be null.
void TfrmBaseBillInput::PlaceField(QLabel* label, QWidget* field, int row, int pair, int pairSpan)
{
    if (label) {
        layHeader->removeWidget(label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layHeader->addWidget(label, row, pair * 2);
    }
    layHeader->removeWidget(field);
    layHeader->addWidget(field, row, pair * 2 + 1, 1, pairSpan * 2 - 1);
    layHeader->setColumnStretch(pair * 2 + 1, 1);
}

QLineEdit* TfrmBaseBillInput::MakePickerEdit(const QString& name, std::function<void()> onClick)
{
    auto* e = new QLineEdit(pnlClient);
    e->setObjectName(name);
    // The picture is an action inside the edit, so it responds to a click even where the text
    // itself is read-only. Its object name is the field's name with "Button" added.
    QAction* a = e->addAction(QIcon(PickerEllipsisPixmap()), QLineEdit::TrailingPosition);
    a->setObjectName(name + u"Button"_s);
    connect(a, &QAction::triggered, this, [onClick = std::move(onClick)] { onClick(); });
    return e;
}

void TfrmBaseBillInput::SetBillTitle() { lbTitle->setText(KindInfo().title); }

// --- virtual operations --------------------------------------------------

void TfrmBaseBillInput::InitGrid()
{
    // The number of titles sets the number of columns, column 0 included; a kind without titles
    // leaves the grid as it is.
    const QStringList& titles = KindInfo().titles;
    if (titles.isEmpty())
        return;
    strGrid->SetColCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        strGrid->SetCells(c, 0, titles[c]);
    strGrid->Data().NumberRows();
    // Row 0 holds the titles, so the first line of the document is row 1.
    strGrid->SetCell(LineCol::Key, 1);
}

bool TfrmBaseBillInput::ConfirmBill()
{
    // Here the review is nothing but the change of stamps. The result decides which message
    // btnSaveClick and btnShClick show, so an override has to return false when the review did not
    // take place.
    imgNo->hide();
    imgYes->show();
    return true;
}

bool TfrmBaseBillInput::SaveAddBill() { return true; }
bool TfrmBaseBillInput::SaveEditBill() { return true; }
void TfrmBaseBillInput::PrintBill() {}

// Prints what the database holds and not what the window shows, so input that was not saved does
// not appear. The header row comes from the query of the list, cut before its WHERE and narrowed
// to this number, and thus has the same columns as the list; without such a list the whole header
// table serves. A number that is not stored ends with a warning.
void TfrmBaseBillInput::PrintStoredBill(TBillType printKind, const QString& listRecordSet, const QString& headerTable,
                                        bool payFields)
{
    const QString code = edtCode->text().trimmed();
    TRecordSet header, lines;
    try {
        TRecordSet* list = dm->FindRecordSet(listRecordSet);
        const QString base = list ? Tdm::SQLOf(*list) : QStringLiteral("SELECT * FROM ") + headerTable;
        header.Open(dm->ADOCon, CutWhere(base) + QStringLiteral(" WHERE BillCode=:sCode"),
                    {{QStringLiteral("sCode"), code}});
        if (payFields)
            header.AddPayFields();
        if (header.IsEmpty()) {
            ShowWarning(QStringLiteral("不能执行打印，系统找不到该单据，请保存本单据再执行打印。"));
            return;
        }
        OpenBillLines(printKind, lines, dm->ADOCon, code);
        TfrmReport frm;
        // Told before the report opens, so that an output made from it can be logged with the
        // header table and number it belongs to.
        frm.LogOutputOf(dm->ADOCon, headerTable, code);
        // Both record sets are locals of this method; the report must not use them once it has
        // returned.
        frm.ShowReport(printKind, &header, &lines);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("打印出错,读取系统表失败，错误信息：") + ExceptionMessage(e));
    }
}
bool TfrmBaseBillInput::CheckInput() { return true; }

bool TfrmBaseBillInput::NewBill()
{
    imgNo->show();
    imgYes->hide();
    FOpt = otAdd;
    // Line numbers noted for the former document must not be deleted from the next one.
    FDeletedSH.clear();
    return true;
}

void TfrmBaseBillInput::AddRecord() {}

bool TfrmBaseBillInput::StartNewBill(const QString& table, const QString& prefix)
{
    QString number;
    // The number is drawn before anything is emptied: when that fails, the window still shows the
    // former document untouched.
    if (!DrawBillNumber(table, prefix, number))
        return false;
    // The qualified name calls the version of this class, so a document can use StartNewBill
    // inside its own NewBill without calling itself endlessly.
    TfrmBaseBillInput::NewBill();
    edtCode->setText(number);
    dDate->setDate(QDate::currentDate());
    edtEmp->setText(gDefaultEmp);
    edtRemark->clear();
    // The barcode of the last document's last scan goes too: the next scan
    // is the new document's first.
    edtSn->clear();
    // Comes before the cell is set, because it also brings back deleted rows and closes an open
    // cell editor.
    ClearLines();
    strGrid->SetCell(LineCol::Key, 1);
    return true;
}

QLineEdit* TfrmBaseBillInput::ReadOnlyTotal(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setText(u"0"_s);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
    return e;
}

// Fails in two ways: an exception leaves its text in newBillError_, while an empty number leaves
// that text empty. ShowNewBillFailed appends it, so in the second case the message carries no
// detail.
bool TfrmBaseBillInput::DrawBillNumber(const QString& table, const QString& prefix, QString& number)
{
    try {
        number = dm->GetBillCode(table, u"BillCode"_s, prefix).trimmed();
    } catch (const std::exception& e) {
        newBillError_ = ExceptionMessage(e);
        return false;
    }
    newBillError_.clear();
    return !number.isEmpty();
}

void TfrmBaseBillInput::ShowNewBillFailed() const
{
    ShowError(u"新建单据失败。原因：生成单据出错。"_s + newBillError_);
}

void TfrmBaseBillInput::EditRecord(const QString&)
{
    imgNo->show();
    imgYes->hide();
    FOpt = otEdit;
    FDeletedSH.clear();
    btnSave->setEnabled(true);
}

// The result says whether the operator agreed, not whether a row went: it is true as well when no
// line is current. A blank or unreadable line number becomes 0, which DeleteDetailInfo does not
// note for the stored lines.
bool TfrmBaseBillInput::DeleteCurrentLine(const QString& lineTable, int lineNumberCol)
{
    if (!ShowQuestion(u"是否真的要删除选中的信息行？删除后不能恢复。"_s))
        return false;
    const int row = strGrid->Row();
    if (row >= 1 && row < strGrid->RowCount())
        DeleteDetailInfo(lineTable, edtCode->text(), strGrid->Cells(lineNumberCol, row).trimmed().toInt());
    return true;
}

void TfrmBaseBillInput::OpenNew(const QString& caption)
{
    setWindowTitle(caption);
    FOpt = otAdd;
    // Without a number the window is never shown; the operator sees the error alone.
    if (!NewBill()) {
        ShowNewBillFailed();
        return;
    }
    ShowModal();
}

void TfrmBaseBillInput::OpenStored(TOpType op, const QString& caption, const std::function<bool()>& load)
{
    // The qualified calls set up buttons and stamps of this class without running an override,
    // which may itself be the caller.
    if (op == otView)
        TfrmBaseBillInput::ViewRecord(QString());
    else
        TfrmBaseBillInput::EditRecord(QString());
    setWindowTitle(caption);
    // Set once more because EditRecord above has put otEdit, while `op` may be another mode;
    // `load` then finds the final mode and caption.
    FOpt = op;
    // A document that could not be loaded is not shown at all.
    if (!load())
        return;
    ShowModal();
}

void TfrmBaseBillInput::ViewRecord(const QString&)
{
    // Print and close stay available; every way to store, review or start a document is hidden
    // below.
    FOpt = otView;
    mmHistory->setVisible(true);
    btnSelectSP->setEnabled(false);
    btnSelectSP->hide();
    btnQueryPrice->hide();
    btnSave->hide();
    btnSh->hide();
    btnAdd->hide();
    // A scanned barcode would change the lines of a document that is only
    // looked at.
    edtSn->setEnabled(false);
}

void TfrmBaseBillInput::FillSpToGrid(const QString&, const QString& AstrBillType, const TGoodsPick& pick)
{
    // The picked row numbers refer to dsQrySelectSp, which therefore has to be open still. Filling
    // starts at the current line. A refusal names the goods that is already there, and a truncated
    // result means the lines ran out.
    const TFillResult r = FillPickedGoods(strGrid->Data(), dm->dsQrySelectSp, pick.rows, AstrBillType,
                                          strGrid->Row(), FillContext());
    if (r.outcome == TFillResult::frRefused)
        ShowWarning(SameGoodsMessage(r.code));
    else if (r.outcome == TFillResult::frTruncated)
        ShowWarning(GridFullMessage());
}

// --- public operations ---------------------------------------------------

void TfrmBaseBillInput::SaveCusInfo(const QString& CusCode)
{
    // The query is shared by the data module, so it is closed on both ways out. A code that is not
    // found returns before the first assignment and leaves the values loaded earlier in place.
    TRecordSet& q = dm->dsQryBase;
    q.Open(dm->ADOCon,
           u"SELECT CusCode, CusAddr, CusPrice, CusPhone, CusMan, YsMoney, YfMoney FROM ZlCustom WHERE CusCode=:sCode"_s,
           {{u"sCode"_s, CusCode.trimmed()}});
    if (q.IsEmpty()) {
        q.Close();
        return;
    }
    FCusAddr = q.FieldByName(u"CusAddr"_s).AsString().trimmed();
    FCusPhone = q.FieldByName(u"CusPhone"_s).AsString().trimmed();
    FCusMan = q.FieldByName(u"CusMan"_s).AsString().trimmed();
    FCusCode = q.FieldByName(u"CusCode"_s).AsString().trimmed();
    FJK = q.FieldByName(u"CusPrice"_s).AsMoney();
    FYsMoney = q.FieldByName(u"YsMoney"_s).AsString();
    FYfMoney = q.FieldByName(u"YfMoney"_s).AsString();
    q.Close();
}

void TfrmBaseBillInput::DeleteDetailInfo(const QString&, const QString& strBillCode, int iSH)
{
    // The stored line goes with the next save of the document (inside its
    // transaction); closing the window unsaved leaves it stored.
    if (FOpt == otEdit && !strBillCode.trimmed().isEmpty() && iSH > 0 && !FDeletedSH.contains(iSH))
        FDeletedSH.append(iSH);
    // What goes from the grid is the current row, not the row with the number iSH, so a caller has
    // to pass the number of the current line, as DeleteCurrentLine does.
    const int row = strGrid->Row();
    if (row >= 1 && row < strGrid->RowCount()) {
        const int col = strGrid->Col();
        // Text still in the editor is written before the row goes; afterwards it would land in the
        // line that moves up.
        strGrid->CommitEditor();
        strGrid->Data().DeleteRow(row);
        // The cursor stays in its place, on the line that moved up. Deleting row 100 of 101 rows
        // leaves 100, so the row becomes min(100, 99) = 99, the new last line.
        strGrid->SetCell(col, std::min(row, strGrid->RowCount() - 1));
    }
}

// Places the goods of a scanned barcode. One match goes straight in, and several goods with the
// same barcode are put before the operator; a choice that is cancelled, or that is not among the
// rows found, adds nothing. View mode and a disabled barcode field, as after a save, ignore the
// scan.
void TfrmBaseBillInput::FillSpToGrid_SN(const QString& AstrSpSN, const QString& AstrBillType)
{
    const QString sn = AstrSpSN.trimmed();
    if (sn.isEmpty() || FOpt == otView || !edtSn->isEnabled())
        return;
    TRecordSet& rs = dm->dsQrySelectSp;
    // Closes the shared record set on each of the returns below and also when an exception passes
    // through.
    auto closeAfter = qScopeGuard([&rs] { rs.Close(); });
    rs.Open(dm->ADOCon, CutWhere(Tdm::SQLOf(rs)) + u" WHERE SpSn=:sSn"_s, {{u"sSn"_s, sn}});
    int goodsRow = -1;
    if (rs.IsEmpty()) {
        ShowWarning(BarcodeNotFoundMessage());
        edtSn->selectAll();
        edtSn->setFocus();
        return;
    }
    if (rs.RecordCount() > 1) {
        const TGoodsPick pick = PickGoods(AstrBillType, true);
        if (pick.code.trimmed().isEmpty())
            return;
        // The picker returns a code, while the placing needs a row number of the record set.
        goodsRow = rs.FindRow({u"SpCode"_s}, {pick.code.trimmed()});
        if (goodsRow < 0)
            return;
    } else {
        goodsRow = 0;
    }
    const TScanResult r = PlaceScannedGoods(strGrid->Data(), rs, goodsRow, AstrBillType, FillContext());
    if (r.outcome == TScanResult::srFull)
        ShowWarning(GridFullMessage());
}

// Rereads one row of the list behind this window after its document has changed, using the list's
// own query narrowed to the number. A list that is unknown or not open needs nothing.
void TfrmBaseBillInput::RefreshListRecordRow(const QString& listRecordSet, const QString& billCode)
{
    TRecordSet* list = dm->FindRecordSet(listRecordSet);
    if (!list || !list->Active())
        return;
    try {
        list->RefreshRow(dm->ADOCon, u"BillCode"_s, billCode,
                         CutWhere(Tdm::SQLOf(*list)) + u" WHERE BillCode=:sCode"_s, {{u"sCode"_s, billCode}});
    } catch (const EDatabaseError&) {
        // The list shows the stored state once refreshed.
    }
}

// The name of the form is the file name, so each kind of window keeps its own layout. AppPath is
// joined without a separator and has to end in one.
QString TfrmBaseBillInput::FormInfoFile() const { return AppPath + u"GridDB/"_s + objectName() + u".ini"_s; }

void TfrmBaseBillInput::SaveFormInfo()
{
    try {
        TIniFile ini(FormInfoFile());
        ini.BeginUpdate();
        // The size without the window frame, which is what the next opening
        // restores: the frame is not known before the window is shown.
        ini.WriteInteger(u"FormXY"_s, u"x"_s, width());
        ini.WriteInteger(u"FormXY"_s, u"Y"_s, height());
        // Widths are stored under the column's title, not its position: a column that moves keeps
        // its width, and one whose title changes starts without a stored width. Column 0 is left
        // out.
        for (int c = 1; c < strGrid->ColCount(); ++c)
            ini.WriteInteger(u"FormGrid"_s, strGrid->Cells(c, 0).trimmed(), strGrid->ColWidths(c));
        ini.EndUpdate();
    } catch (...) {
        // The layout is a convenience: a file that cannot be written is left.
    }
}

void TfrmBaseBillInput::GetFormInfo()
{
    if (!QFileInfo::exists(FormInfoFile())) {
        WidenToColumns();
        return;
    }
    const TIniFile ini(FormInfoFile());
    QStringList titles;
    // The list starts at column 1, so entry c - 1 belongs to column c; the loop at the end relies
    // on this shift.
    for (int c = 1; c < strGrid->ColCount(); ++c)
        titles << strGrid->Cells(c, 0).trimmed();
    const TFormLayout l = ReadFormLayout(ini, titles);
    // Inside the screen's free area, frame included, so that the buttons
    // along the bottom stay within reach.
    const QScreen* s = screen();
    const QRect area = s ? s->availableGeometry() : QRect();
    QSize size(l.width, l.height);
    // The frame is taken off first because resize sets the inner size. With a free area of 1920 by
    // 1040 and a frame of 16 by 39 the limit is 1904 by 1001.
    if (s)
        size = size.boundedTo(area.size() - (frameGeometry().size() - geometry().size()));
    // The minimum size is applied last and wins over the screen limit, as the controls could not
    // be laid out in less.
    resize(size.expandedTo(minimumSize()));
    if (isVisible())
        CentreOnMainForm();
    if (s) {
        const QRect g = frameGeometry();
        // right() is the last pixel inside, hence the + 1: an area from 0 to 1919 and a window 800
        // wide allow a left edge up to 1120. For a window larger than the area the upper bound
        // would fall below the lower one, which std::clamp does not permit; std::max then pins it
        // to the left or top edge.
        move(std::clamp(g.left(), area.left(), std::max(area.left(), area.right() + 1 - g.width())),
             std::clamp(g.top(), area.top(), std::max(area.top(), area.bottom() + 1 - g.height())));
    }
    for (int c = 1; c < strGrid->ColCount(); ++c)
        if (const auto w = l.columnWidths[c - 1])
            strGrid->SetColWidth(c, *w);
}

// Used while no layout has been stored. It widens the window by what the visible columns lack:
// columns of 900 in a room of 820 make it 80 wider. It never narrows the window.
void TfrmBaseBillInput::WidenToColumns()
{
    int needed = 0;
    for (int c = 0; c < strGrid->ColCount(); ++c)
        if (!strGrid->isColumnHidden(c))
            needed += strGrid->ColWidths(c);
    // The hundred lines always take the vertical scroll bar.
    const int room = strGrid->width() - 2 * strGrid->frameWidth() -
                     strGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, strGrid);
    if (needed <= room)
        return;
    resize(width() + needed - room, height());
    CentreOnMainForm();
    // Last, because the wider window may reach over the screen's edge once it is centred.
    KeepOnScreen(*this);
}

// --- buttons -------------------------------------------------------------

void TfrmBaseBillInput::btnAddClick()
{
    // New, save and review share actionRunning_, so none of them can start while another is still
    // at work or waiting for an answer.
    TActionRun run(actionRunning_, {pnlButtons});
    if (!run.Started())
        return;
    // Without a number the window keeps the document it shows, and its
    // buttons as they were: a save would store that document a second time.
    if (!NewBill()) {
        ShowNewBillFailed();
        return;
    }
    FIfSave = false;
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    // FisSh is still what the last save or review left: true where the operator may review, so the
    // button stays off for one who may not.
    btnSh->setEnabled(FisSh);
    strGrid->setEnabled(true);
    edtSn->setEnabled(true);
    // The remembered state is the new, empty document; without this the former one would count as
    // the state to compare with.
    KeepInputState();
}

// Describes the input as text, so that two states can be compared. To the fields of the base it
// adds every filled cell with its place: "5" in column 3 of row 2 gives "3,2=5", and so a line
// that moves counts as a change too. Empty cells add nothing, and the titles and column 0 are left
// out. The cell's text is inserted last, so a "%1" typed into it is not taken for a placeholder.
QString TfrmBaseBillInput::InputState() const
{
    QString state = TfrmBaseInput::InputState();
    const TBillGridData& g = strGrid->Data();
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 1; c < g.ColCount(); ++c)
            if (const QString t = g.Cells(c, r); !t.isEmpty())
                state += u"\n%1,%2=%3"_s.arg(c).arg(r).arg(t);
    return state;
}

void TfrmBaseBillInput::btnSaveClick()
{
    // A second click or an Enter on the last line while the save runs (its
    // checks and questions included) starts nothing.
    TActionRun run(actionRunning_, {pnlButtons});
    if (!run.Started())
        return;
    // The cell being typed in is written to the grid first; the checks and the save read the grid
    // and would miss it.
    strGrid->CommitEditor();
    if (!RunInputChecks([this] { return CheckInput(); }))
        return;
    // Held in an optional so that the box can be taken away before each message or question and
    // set up again for the review.
    std::optional<TBusyBox> busy;
    busy.emplace(u"正在存入数据，请稍后..."_s, this);
    const int lostBefore = dm->ADOCon.LostConnections();
    bool stored = false;
    if (FOpt == otAdd)
        stored = SaveAddBill();
    else if (FOpt == otEdit)
        stored = SaveEditBill();
    if (!stored) {
        busy.reset();
        // After a lost connection the save's own box has said whether
        // anything was stored and that the connection is back: no second
        // box after it. Any other failure ends with "保存失败".
        if (dm->ADOCon.LostConnections() == lostBefore)
            ShowError(u"保存失败"_s);
        return;
    }
    // The noted lines went with this save. After a failed one they stay noted, since the return
    // above comes first, and the next attempt deletes them.
    FDeletedSH.clear();
    btnSave->setEnabled(false);
    strGrid->setEnabled(false);
    // A scan would add lines to a stored document that no save takes.
    edtSn->setEnabled(false);
    // A new document may be followed by another; after an edit the button stays off.
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfSave = true;
    // From here on the stored document counts as unchanged input.
    KeepInputState();

    const bool canReview = mayReview_;
    auto printIfAsked = [this] {
        // Printing after the save is an option of the program. It runs after a draft was stored or
        // a review succeeded, but not after a failed review.
        if (gSavedPopPrint == 1)
            btnPrintClick();
    };
    if (!canReview) {
        FisSh = false;
        busy.reset();
        ShowInfo(u"单据已成功存入草稿。"_s);
        printIfAsked();
        return;
    }
    FisSh = true;
    // With this option on, the review follows without a question; otherwise the operator is asked
    // below. Either way the document is already stored, so a failed or declined review leaves it
    // as a draft.
    if (gSaveAndSh == 1) {
        busy->SetLabel(u"正在审核数据，请稍后..."_s);
        const bool ok = ConfirmBill();
        busy.reset();
        if (ok) {
            ShowInfo(u"单据信息已保存并审核入账成功。"_s);
            printIfAsked();
        } else {
            ShowError(u"单据审核失败，请关闭该窗口，刷新后重试。"_s);
        }
        return;
    }
    busy.reset();
    // Asked after the busy box is gone, which would otherwise stand beside the question.
    if (ShowQuestion(u"单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s)) {
        busy.emplace(u"正在审核数据，请稍后..."_s, this);
        const bool ok = ConfirmBill();
        busy.reset();
        if (ok) {
            ShowInfo(u"单据信息已审核入账成功。"_s);
            printIfAsked();
        } else {
            ShowError(u"单据审核失败，请关闭该窗口，刷新后重试。"_s);
        }
    } else {
        printIfAsked();
    }
}

void TfrmBaseBillInput::btnShClick()
{
    TActionRun run(actionRunning_, {pnlButtons});
    if (!run.Started())
        return;
    // The review works on the stored document, so there has to be a save first; btnAddClick resets
    // the flag for each new number.
    if (!FIfSave) {
        ShowWarning(u"单据未保存或已审核，不能执行此操作。"_s);
        return;
    }
    std::optional<TBusyBox> busy;
    busy.emplace(u"正在审核数据,请稍后..."_s, this);
    if (ConfirmBill()) {
        FisSh = true;
        if (FOpt == otAdd)
            btnAdd->setEnabled(true);
        busy.reset();
        ShowInfo(u"审核成功，本单据已生效！"_s);
    } else {
        busy.reset();
        ShowError(u"审核失败，请关闭窗口重试。"_s);
    }
}

void TfrmBaseBillInput::btnPrintClick() { PrintBill(); }
void TfrmBaseBillInput::btnSelectSPClick() {}

void TfrmBaseBillInput::edtEmpRightButtonClick() { edtEmp->setText(PickEmp()); }

void TfrmBaseBillInput::mmCleanClick()
{
    if (!ShowQuestion(u"确定要清除表格中的数据吗？"_s))
        return;
    ClearLines();
}

// Copies the grid as text for a spreadsheet: a tab after every cell and CR LF between rows. Rows
// with an empty key column are skipped, the title row comes along when its key title is filled,
// and column 0 is left out.
void TfrmBaseBillInput::N2Click()
{
    QStringList lines;
    for (int r = 0; r < strGrid->RowCount(); ++r) {
        if (strGrid->Cells(LineCol::Key, r).trimmed().isEmpty())
            continue;
        QString line;
        for (int c = 1; c < strGrid->ColCount(); ++c)
            line += strGrid->Cells(c, r).trimmed() + u'\t';
        lines << line;
    }
    QApplication::clipboard()->setText(lines.join(u"\r\n"_s));
}

void TfrmBaseBillInput::ClearLines()
{
    // An editor left open would write its text back into the emptied line.
    strGrid->CommitEditor();
    TBillGridData& g = strGrid->Data();
    // Deleted lines come back: a new document has every line.
    if (g.RowCount() != BillGridLines + 1)
        g.SetRowCount(BillGridLines + 1);
    // Row 0 keeps the titles. Every line gets its number back after the clearing, row 1 the number
    // 1 and so on.
    for (int r = 1; r < g.RowCount(); ++r) {
        g.ClearRow(r);
        g.SetCells(LineCol::SH, r, QString::number(r));
    }
}

// Put together anew for each filling, so a changed option or another customer's FJK counts from
// the next goods on. The cost price is passed as a function and is looked up per goods code when
// the filling asks for it.
TFillContext TfrmBaseBillInput::FillContext() const
{
    TFillContext ctx;
    ctx.fjk = FJK;
    ctx.sameRec = gSameRec == 1;
    ctx.ifCosPrice = gIfCosPrice == 1;
    ctx.cosPrice = [](const QString& code) { return dm->GetCosPrice(code); };
    return ctx;
}

// Collects the lines that need a word before the save and shows nothing itself. A line without
// code or quantity is passed over. A quantity that is no number, say "abc", is returned in badQty;
// a real number for which `below` is true is returned with badQty empty, and this is how
// StockQuestions tells an error from a question.
QList<TStockShortLine> StockShortLines(const TBillGridData& g, const std::function<bool(const QString&, Money)>& below)
{
    constexpr int codeCol = TradingCol::Code, qtyCol = TradingCol::Qty;
    QList<TStockShortLine> out;
    for (int row = 1; row < g.RowCount(); ++row) {
        const QString code = g.Cells(codeCol, row);
        if (code.trimmed().isEmpty() || g.IsBlank(qtyCol, row))
            continue;
        const std::optional<Money> qty = g.Number(qtyCol, row);
        if (!qty)
            out << TStockShortLine{row, code, g.Cells(qtyCol, row).trimmed()};
        else if (below(code.trimmed(), *qty))
            out << TStockShortLine{row, code, QString()};
    }
    return out;
}

bool TfrmBaseBillInput::StockQuestions()
{
    QList<TStockShortLine> lines;
    try {
        // All lines are compared before the first question, so a failed read of the stock stops
        // the save without the operator having answered anything.
        lines = StockShortLines(strGrid->Data(),
                                [](const QString& code, Money qty) { return dm->CheckStock(code, qty); });
    } catch (const std::exception& e) {
        ShowError(u"读取商品库存失败："_s + ExceptionMessage(e));
        return false;
    }
    // An unreadable quantity ends the save at once, a short stock only when the operator declines;
    // the first no ends the questions.
    for (const TStockShortLine& l : lines) {
        if (!l.badQty.isEmpty()) {
            ShowError(u"第%1行的数量【%2】不是有效的数字，请改正后再保存。"_s.arg(l.row).arg(l.badQty));
            return false;
        }
        if (!ShowQuestion(u"商品【"_s + l.code + u"】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"_s))
            return false;
    }
    return true;
}

void TfrmBaseBillInput::TakePickedGoods(const TGoodsPick& pick, const QString& fillKind)
{
    // The picker leaves its record set open for the filling; the guard closes it afterwards, also
    // when nothing was picked.
    auto closeAfter = qScopeGuard([] { dm->dsQrySelectSp.Close(); });
    if (pick.code.trimmed().isEmpty())
        return;
    FillSpToGrid(QString(), fillKind, pick);
    // The quantity is what remains to be typed once the goods is in the line.
    strGrid->FocusCell(TradingCol::Qty, strGrid->Row());
    strGridClick();
}

// Handles Enter in the goods code cell. The text is tried as a barcode first, and if that does not
// give exactly one goods, the picker opens on everything that resembles the text. True means the
// key is used up; false, for another key, another column, view mode or an empty cell, leaves it to
// the normal Enter handling.
bool TfrmBaseBillInput::GoodsKeywordSearch(QKeyEvent* e, const QString& pickerKind, const QString& fillKind)
{
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || strGrid->Col() != TradingCol::Code || FOpt == otView)
        return false;
    strGrid->CommitEditor();
    const QString text = strGrid->Cells(TradingCol::Code, strGrid->Row()).trimmed();
    if (text.isEmpty())
        return false;
    TRecordSet& rs = dm->dsQrySelectSp;
    try {
        // A scanner types a barcode and Enter into the cell: the one goods
        // of that barcode fills the line as a scan into the barcode field
        // does, and the next scan goes to the next free line.
        rs.Open(dm->ADOCon, CutWhere(Tdm::SQLOf(rs)) + u" WHERE SpSn=:sSn"_s, {{u"sSn"_s, text}});
        if (rs.RecordCount() == 1 && PickKindFromText(fillKind) == TPickKind::PD) {
            // A stocktaking has no barcode field and counts one line per
            // goods: the goods of the barcode comes in as if picked, with
            // its book stock, so the line can be saved.
            const int row = strGrid->Row();
            // The typed text must be out of the cell before the filling, which would otherwise
            // find the line occupied by it.
            strGrid->SetCells(TradingCol::Code, row, QString());
            TGoodsPick pick;
            pick.code = rs.FieldByName(u"SpCode"_s).AsString();
            pick.rows = {0};
            TakePickedGoods(pick, fillKind);
            // Nothing came into the line, for instance because the goods was refused, so the
            // operator gets the typed text back.
            if (strGrid->Data().IsBlank(TradingCol::Code, row))
                strGrid->SetCells(TradingCol::Code, row, text);
            return true;
        }
        if (rs.RecordCount() == 1) {
            // Set up inside this branch alone: the keyword search below needs the same record set
            // open until the picker is done.
            auto closeAfter = qScopeGuard([&rs] { rs.Close(); });
            const int row = strGrid->Row();
            strGrid->SetCells(TradingCol::Code, row, QString());
            const TScanResult r = PlaceScannedGoods(strGrid->Data(), rs, 0, fillKind, FillContext());
            if (r.outcome == TScanResult::srFull) {
                strGrid->SetCells(TradingCol::Code, row, text);
                ShowWarning(GridFullMessage());
                return true;
            }
            // Looks for the first free line from the top and stops at the last row, even when that
            // one is filled, so the focus always has a valid target.
            int next = 1;
            while (next < strGrid->RowCount() - 1 && !strGrid->Data().IsBlank(TradingCol::Code, next))
                ++next;
            strGrid->FocusCell(TradingCol::Code, next);
            return true;
        }
        // Closed before the same record set is opened with the wider condition.
        rs.Close();
        // Goods whose pinyin initials, name or model (规格) contain the
        // text, or whose code or barcode is the text; every state.
        rs.Open(dm->ADOCon,
                CutWhere(Tdm::SQLOf(rs)) +
                    u" WHERE IMCode LIKE :sLike ESCAPE '!' OR SpName LIKE :sLike ESCAPE '!' OR SpKg LIKE :sLike "
                    "ESCAPE '!' OR SpCode=:sCode OR SpSn=:sCode"_s,
                {{u"sLike"_s, ContainsPattern(text)}, {u"sCode"_s, text}});
    } catch (const EDatabaseError& ex) {
        ShowError(ex.Message());
        return true;
    }
    // Outside the try block, as the database error handled there concerns the two queries; the
    // picker shows the rows just found.
    TakePickedGoods(PickGoods(pickerKind, true), fillKind);
    return true;
}

// --- events --------------------------------------------------------------

void TfrmBaseBillInput::showEvent(QShowEvent* e)
{
    TfrmBaseInput::showEvent(e);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // The document was not opened anew then, so the layout and the flags are left alone.
    if (!e->spontaneous())
        FormShow();
}

void TfrmBaseBillInput::hideEvent(QHideEvent* e)
{
    if (!e->spontaneous())
        FormClose();
    TfrmBaseInput::hideEvent(e);
}

void TfrmBaseBillInput::FormShow()
{
    FisSh = false;
    closingSaved_ = false;
    GetFormInfo();
    // Needs the column widths that GetFormInfo has just restored, as the button is placed by the
    // cell's rectangle.
    placeFloatingButton(btnSelectSP, LineCol::Key, 1, 6);
    // placeFloatingButton shows the button, so in view mode it has to be hidden again.
    if (FOpt == otView)
        btnSelectSP->hide();
    // ClearLines empties rows without noting their numbers in FDeletedSH, so the lines of a stored
    // document are removed one by one through DeleteDetailInfo.
    if (FOpt == otEdit)
        mmClean->setEnabled(false);
    if (FOpt == otView) {
        mmAddSp->setEnabled(false);
        mmAddRow->setEnabled(false);
        mmDel->setEnabled(false);
        mmClean->setEnabled(false);
    }
}

void TfrmBaseBillInput::FormClose()
{
    // A window can be hidden more than once on its way out; the layout is written the first time,
    // and FormShow clears the flag for the next opening.
    if (closingSaved_)
        return;
    closingSaved_ = true;
    SaveFormInfo();
}

void TfrmBaseBillInput::ApplyFormRights(const QString& rightsKey)
{
    // Starts from no right to review. When reading the rights fails, it stays that way and a save
    // ends with the draft. ModuleIfTrue returns names of controls, and btnSh being among them
    // means that the review is denied.
    mayReview_ = false;
    GuardedCall([&] { mayReview_ = !ModuleIfTrue(*dm, rightsKey, this).contains(btnSh->objectName()); });
}

bool TfrmBaseBillInput::FormKeyPress(QKeyEvent* e) { return TfrmBaseInput::FormKeyPress(e); }

void TfrmBaseBillInput::UpdateEditing(int col)
{
    // Editing is set per cell: the column must be one the kind lists as editable, and view mode
    // turns it off everywhere.
    strGrid->SetEditing(FOpt != otView && KindInfo().editable.contains(col));
}

void TfrmBaseBillInput::NextLineOrSave()
{
    // Enter at the end of a line goes to the key column of the next one. On the last row, 100 of
    // 101, there is none, and the document is saved instead.
    const int row = strGrid->Row();
    if (row < strGrid->RowCount() - 1) {
        strGrid->FocusCell(LineCol::Key, row + 1);
        return;
    }
    btnSaveClick();
}

// Leads Enter along the kind's enterOrder. With an order of 1, 4, 5, Enter in column 4 goes to 5,
// and in column 5 to the next line or the save. In a column outside the order, a kind with a
// picker column swallows the key, while other kinds return false and leave it to the grid.
bool TfrmBaseBillInput::strGridKeyDown(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    const TBillKindInfo& k = KindInfo();
    const QList<int>& order = k.enterOrder;
    const int col = strGrid->Col();
    strGrid->CommitEditor();
    // After a picker too the keys go to the next column's editor.
    auto moveOn = [&](int idx) {
        if (idx + 1 < order.size()) {
            strGrid->FocusCell(order[idx + 1], strGrid->Row());
        } else {
            NextLineOrSave();
        }
    };
    if (k.pickerColumn) {
        const int idx = int(order.indexOf(col));
        if (idx < 0)
            return true;
        // The picker runs before the move. Its place in the order was taken beforehand, so it does
        // not matter which column the picker leaves current; the row, however, is read afterwards.
        if (col == LineCol::Key)
            strGridDblClick();
        moveOn(idx);
        return true;
    }
    const int idx = int(order.indexOf(col));
    if (idx < 0)
        return false;
    moveOn(idx);
    return true;
}

bool TfrmBaseBillInput::strGridKeyPress(const QString&) { return true; }
void TfrmBaseBillInput::strGridKeyUp() {}
void TfrmBaseBillInput::strGridClick() {}

void TfrmBaseBillInput::strGridDblClick()
{
    if (FOpt == otView)
        return;
    const int col = strGrid->Col();
    if (col == LineCol::Key || col == LineCol::Next)
        RunCellPicker();
}

void TfrmBaseBillInput::RunCellPicker()
{
    btnSelectSPClick();
    // The picker took the focus and closed the editor: the keys go to the
    // cell the picker left current, into its editor where it has one.
    strGrid->FocusCell(strGrid->Col(), strGrid->Row());
}

void TfrmBaseBillInput::placeFloatingButton(QToolButton* b, int col, int row, int extraDown)
{
    // A cell that is scrolled out of sight has no valid rectangle, and the button then stays as it
    // was, hidden when the call comes from strGridSelectCell.
    const QRect cell = strGrid->CellRect(col, row);
    if (!cell.isValid())
        return;
    // bottomRight is the last pixel inside the cell, so (1, 1) is added to reach its edge. With
    // that edge at (300, 120), a button of 19 by 24 goes to (281, 96), flush with the corner;
    // extraDown lowers it from there.
    const QPoint br = strGrid->mapTo(this, cell.bottomRight() + QPoint(1, 1));
    b->move(br.x() - b->width(), br.y() - b->height() + extraDown);
    b->show();
    b->raise();
}

void TfrmBaseBillInput::strGridSelectCell(int col, int row)
{
    UpdateEditing(col);
    // Both buttons are hidden first, so none is left over the cell just left; the conditions below
    // bring back the one that fits the new column.
    btnSelectSP->hide();
    btnQueryPrice->hide();
    if (FOpt == otView)
        return;
    if (col == LineCol::Key || col == LineCol::Next)
        placeFloatingButton(btnSelectSP, col, row);
    if (KindInfo().recentPrice && col == TradingCol::Price)
        placeFloatingButton(btnQueryPrice, col, row);
}

/*
 * Fills, checks and saves the form for one goods record. LoadCurrentRow reads the current row of
 * dm->dsQrySp into a TGoodsInput that ShowInputs puts in the boxes; Inputs collects them again for
 * the check and for both saves. After a write, the row is refreshed in that same record set by its
 * code. The code itself changes through btn1Click, which works apart from the normal save and
 * closes the editor. Whether the code is typed or drawn depends on gAutoSpCode, read when a new
 * record starts, in the check and after the base's Add.
 */
#include "basicinfo/Unit_EditSp.h"

#include "basicinfo/Unit_EditSpClass.h"
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// An edit with its "..." button on the right: the button edits of the form.
QWidget* withButton(QWidget* parent, QLineEdit* edit, QToolButton** button, const QString& buttonName)
{
    auto* box = new QWidget(parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    // The edit was created on the panel; it moves into the box so that edit and button take one
    // grid cell together.
    edit->setParent(box);
    lay->addWidget(edit, 1);
    auto* b = new QToolButton(box);
    b->setObjectName(buttonName);
    b->setText(u"..."_s);
    // Keeps the button out of the tab order, and a click on it leaves the focus in the box being
    // edited.
    b->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(b);
    *button = b;
    return box;
}

// Goes through the money type so that prices and limits show as plain number text for the edits.
QString plainNumber(const TField& f) { return f.AsMoney().ToString(); }

} // namespace

TfrmEditSp::TfrmEditSp(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(u"frmEditSp"_s);
    QWidget* p = pnlClient;

    lbCode->setText(u"商品编号"_s);
    lbCode->setStyleSheet(u"color: red;"_s);
    btn1 = AddCodeChangeButton();

    edtSn = NewInfoEdit(p, "edtSn");
    edtName = NewInfoEdit(p, "edtName");
    edtIMCode = NewInfoEdit(p, "edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setFocusPolicy(Qt::NoFocus);
    edtIMCode->setStyleSheet(u"QLineEdit { background: #e4e4e4; }"_s);
    edtKG = NewInfoEdit(p, "edtKG");
    cbbCls = NewInfoEdit(p, "cbbCls");
    // Typing is blocked because the class needs the form number, bracket, name; the text comes
    // from GetClass or from the class dialog.
    cbbCls->setReadOnly(true);
    cbbPinPai = NewInfoEdit(p, "cbbPinPai");
    cbbColor = NewInfoEdit(p, "cbbColor");
    edtDW = NewInfoEdit(p, "edtDW");
    cbbState = new QComboBox(p);
    cbbState->setObjectName(u"cbbState"_s);
    // Being editable, the box can show a stored state that is not among its two items, as
    // setCurrentText then simply sets the text.
    cbbState->setEditable(true);
    cbbState->addItems({kSpStateOff, kSpStateOn});
    // Index 1 is kSpStateOn, by the order of the items added above; reordering them would change
    // the starting state.
    cbbState->setCurrentIndex(1);
    edtPrices = NewInfoEdit(p, "edtPrices");
    edtOutPrice = NewInfoEdit(p, "edtOutPrice");
    edtLow = NewInfoEdit(p, "edtLow");
    edtHi = NewInfoEdit(p, "edtHi");
    edtRemark = NewInfoEdit(p, "edtRemark");
    // The key filter in eventFilter reaches these four number boxes only through this
    // installation; a further number box needs adding both here and in the filter's own test.
    for (QLineEdit* e : {edtPrices, edtOutPrice, edtLow, edtHi})
        e->installEventFilter(this);
    const QString t = u"ZlSpInfo"_s;
    LimitToColumns({{edtCode, t, u"SpCode"_s}, {edtSn, t, u"SpSn"_s}, {edtName, t, u"SpName"_s},
                    {edtKG, t, u"SpKg"_s}, {cbbPinPai, t, u"SpPinPai"_s}, {cbbColor, t, u"SpColor"_s},
                    {edtDW, t, u"SpDw"_s}, {cbbState, t, u"SpState"_s}, {edtRemark, t, u"SpNote"_s}});

    QToolButton *btnKG, *btnCls, *btnPinPai, *btnColor, *btnDW;
    QWidget* kgBox = withButton(p, edtKG, &btnKG, u"btnKG"_s);
    QWidget* clsBox = withButton(p, cbbCls, &btnCls, u"btnCls"_s);
    QWidget* pinPaiBox = withButton(p, cbbPinPai, &btnPinPai, u"btnPinPai"_s);
    QWidget* colorBox = withButton(p, cbbColor, &btnColor, u"btnColor"_s);
    QWidget* dwBox = withButton(p, edtDW, &btnDW, u"btnDW"_s);

    QGridLayout* g = layFields;
    // Puts the caption at the given column and the field in the next one. With row 1, column 0 and
    // span 3, the name's label is in column 0 and its edit covers columns 1 to 3. The buddy is the
    // edit itself, since the placed widget may be the box around it.
    auto pair = [&](int row, int col, const QString& caption, QWidget* w, QWidget* buddy, bool required = false,
                    int span = 1) {
        g->addWidget(NewInfoLabel(p, caption, buddy, required), row, col);
        g->addWidget(w, row, col + 1, 1, span);
    };
    pair(0, 2, u"商品条码"_s, edtSn, edtSn);
    pair(1, 0, u"商品名称"_s, edtName, edtName, true, 3);
    pair(2, 0, u"拼音简码"_s, edtIMCode, edtIMCode);
    pair(2, 2, u"商品规格"_s, kgBox, edtKG);
    pair(3, 0, u"所属类别"_s, clsBox, cbbCls, true);
    pair(3, 2, u"商品品牌"_s, pinPaiBox, cbbPinPai);
    pair(4, 0, u"商品颜色"_s, colorBox, cbbColor);
    pair(4, 2, u"使用状态 "_s, cbbState, cbbState, true);
    pair(5, 0, u"计量单位"_s, dwBox, edtDW);
    pair(6, 0, u"预设进价"_s, edtPrices, edtPrices, true);
    pair(6, 2, u"预设售价"_s, edtOutPrice, edtOutPrice, true);
    pair(7, 0, u"库存下限"_s, edtLow, edtLow);
    pair(7, 2, u"库存上限"_s, edtHi, edtHi);
    pair(8, 0, u"备注说明"_s, edtRemark, edtRemark, false, 3);

    const QList<QWidget*> order = {edtCode, edtSn, edtName, edtKG, cbbCls, cbbPinPai, cbbColor, cbbState,
                                   edtDW, edtPrices, edtOutPrice, edtLow, edtHi, edtRemark,
                                   btnSave, btnAdd, btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Connected before any record is loaded, so setting the name from code also recalculates the
    // pinyin code; ShowInputs relies on its own order because of this.
    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
    connect(btnColor, &QToolButton::clicked, this, [this] { cbbColorRightButtonClick(); });
    connect(btnPinPai, &QToolButton::clicked, this, [this] { cbbPinPaiRightButtonClick(); });
    connect(btnKG, &QToolButton::clicked, this, [this] { edtKGRightButtonClick(); });
    connect(btnDW, &QToolButton::clicked, this, [this] { edtDWRightButtonClick(); });
    connect(btnCls, &QToolButton::clicked, this, [this] { cbbClsRightButtonClick(); });
}

// --- modes ------------------------------------------------------------------

void TfrmEditSp::StartNewRecord()
{
    // With automatic codes the box is locked and filled, so typing starts at the name; otherwise
    // the user begins with the code.
    if (gAutoSpCode == 1) {
        edtCode->setEnabled(false);
        FillAutoCode();
        edtName->setFocus();
    } else {
        edtCode->setEnabled(true);
        edtCode->setFocus();
    }
}

void TfrmEditSp::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    // The code change needs a code that is already stored, which a new record does not have.
    btn1->setVisible(false);
    cbbState->setCurrentIndex(cbbState->findText(kSpStateOn));
    StartNewRecord();
    ShowModal();
}

void TfrmEditSp::btnAddClick()
{
    // The button edits and the state stay for a run of similar goods.
    const QString kg = edtKG->text(), cls = cbbCls->text(), pinPai = cbbPinPai->text(), color = cbbColor->text(),
                  dw = edtDW->text(), state = cbbState->currentText();
    TfrmBaseBaseInfoInput::btnAddClick(); // empties the boxes, draws the next automatic code
    edtKG->setText(kg);
    cbbCls->setText(cls);
    cbbPinPai->setText(pinPai);
    cbbColor->setText(color);
    edtDW->setText(dw);
    cbbState->setCurrentText(state);
    // The lock and the focus are set again after the base's reset, to match what StartNewRecord
    // does for the first record.
    if (gAutoSpCode == 1) {
        edtCode->setEnabled(false);
        edtName->setFocus();
    }
}

bool TfrmEditSp::LoadCurrentRow()
{
    TRecordSet& rs = dm->dsQrySp;
    if (!rs.Active() || rs.IsEmpty() || rs.CurrentRow() < 0)
        return false;
    try {
        // The whole row is gathered before a box is touched, so a field that cannot be read leaves
        // the form as it was rather than half filled.
        TGoodsInput in;
        in.SpCode = rs.FieldByName(u"SpCode"_s).AsString().trimmed();
        in.SpSn = rs.FieldByName(u"SpSn"_s).AsString().trimmed();
        in.SpName = rs.FieldByName(u"SpName"_s).AsString().trimmed();
        in.SpKg = rs.FieldByName(u"SpKg"_s).AsString().trimmed();
        in.SpPinPai = rs.FieldByName(u"SpPinPai"_s).AsString().trimmed();
        in.SpColor = rs.FieldByName(u"SpColor"_s).AsString().trimmed();
        // The row holds the class as a number; the box shows its text, which is looked up in the
        // database for this one record.
        in.ClassText = GetClass(int(rs.FieldByName(u"SpClass"_s).AsInteger())).trimmed();
        in.SpDw = rs.FieldByName(u"SpDw"_s).AsString().trimmed();
        in.SpPrice = plainNumber(rs.FieldByName(u"SpPrice"_s));
        in.SpOutPrice = plainNumber(rs.FieldByName(u"SpOutPrice"_s));
        in.SpNote = rs.FieldByName(u"SpNote"_s).AsString().trimmed();
        in.SpState = rs.FieldByName(u"SpState"_s).AsString().trimmed();
        in.SpLow = plainNumber(rs.FieldByName(u"SpLow"_s));
        in.SpHi = plainNumber(rs.FieldByName(u"SpHi"_s));
        in.IMCode = rs.FieldByName(u"IMCode"_s).AsString().trimmed();
        ShowInputs(in);
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
    return true;
}

void TfrmEditSp::EditRecord(const QString& ACode)
{
    // ACode goes to the base alone. The values come from the current row of dm->dsQrySp, so the
    // caller must have that row on the wanted record before calling.
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    if (!LoadCurrentRow())
        return;
    btn1->setVisible(true);
    edtName->setFocus();
    ShowModal();
}

void TfrmEditSp::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    btn1->setVisible(false);
    if (!LoadCurrentRow())
        return;
    ShowModal();
}

QString TfrmEditSp::GetClass(int ClassID) { return GoodsClassText(dm->ADOCon, ClassID); }

// --- inputs -----------------------------------------------------------------

TGoodsInput TfrmEditSp::Inputs() const
{
    // Takes the texts untouched, blanks included; the check and GoodsValuesOf work from these raw
    // values.
    TGoodsInput in;
    in.SpCode = edtCode->text();
    in.SpSn = edtSn->text();
    in.SpName = edtName->text();
    in.SpKg = edtKG->text();
    in.SpPinPai = cbbPinPai->text();
    in.SpColor = cbbColor->text();
    in.ClassText = cbbCls->text();
    in.SpDw = edtDW->text();
    in.SpPrice = edtPrices->text();
    in.SpOutPrice = edtOutPrice->text();
    in.SpNote = edtRemark->text();
    in.SpState = cbbState->currentText();
    in.SpLow = edtLow->text();
    in.SpHi = edtHi->text();
    in.IMCode = edtIMCode->text();
    return in;
}

void TfrmEditSp::ShowInputs(const TGoodsInput& in)
{
    edtCode->setText(in.SpCode);
    edtSn->setText(in.SpSn);
    edtName->setText(in.SpName);
    edtKG->setText(in.SpKg);
    cbbPinPai->setText(in.SpPinPai);
    cbbColor->setText(in.SpColor);
    cbbCls->setText(in.ClassText);
    edtDW->setText(in.SpDw);
    edtPrices->setText(in.SpPrice);
    edtOutPrice->setText(in.SpOutPrice);
    edtRemark->setText(in.SpNote);
    cbbState->setCurrentText(in.SpState);
    edtLow->setText(in.SpLow);
    edtHi->setText(in.SpHi);
    // Must come after the name: setting the name fires edtNameChange, which writes a freshly
    // calculated code here. Set earlier, the stored code would be overwritten.
    edtIMCode->setText(in.IMCode);
}

void TfrmEditSp::edtNameChange() { edtIMCode->setText(GoodsIMCode(edtName->text())); }

bool TfrmEditSp::eventFilter(QObject* o, QEvent* e)
{
    // Returning true swallows the key before the edit sees it; other keys go on to the base's
    // filter.
    if (e->type() == QEvent::KeyPress &&
        (o == edtPrices || o == edtOutPrice || o == edtLow || o == edtHi)) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        // Blocks printable text unless it is a single digit or point: "5" and "." pass, "a" and
        // "-" do not. Backspace and Enter carry control characters, which are not printable, and
        // arrow keys carry no text, so they pass.
        if (!t.isEmpty() && t.at(0).isPrint() && !(t.size() == 1 && (t.at(0).isDigit() || t.at(0) == u'.')))
            return true;
        // isDigit also accepts digits such as the Arabic-Indic three, so the range from 0 to 9 is
        // tested separately.
        if (t.size() == 1 && t.at(0).isDigit() && (t.at(0) < u'0' || t.at(0) > u'9'))
            return true; // digits of other scripts
    }
    return TfrmBaseBaseInfoInput::eventFilter(o, e);
}

// --- saving -----------------------------------------------------------------

bool TfrmEditSp::CheckInput()
{
    // A local copy that the check may alter: blank numbers come back filled in. Writing them back
    // to the boxes matters beyond the display, because the saves call Inputs again and read the
    // boxes, not this copy.
    TGoodsInput in = Inputs();
    const TGoodsCheck c = CheckGoodsInput(in, FOpt, gAutoSpCode == 1);
    // Blank prices and limits show as the 0 they are saved as.
    edtPrices->setText(in.SpPrice);
    edtOutPrice->setText(in.SpOutPrice);
    edtLow->setText(in.SpLow);
    edtHi->setText(in.SpHi);
    // Faults are settled before the two questions below, so the user is not asked to confirm
    // something that would be refused anyway.
    switch (c.fault) {
    case gfNone:
        break;
    case gfCodeBlank:
    case gfCodeNotPickable:
        ShowWarning(c.message);
        // With automatic codes the box is disabled and cannot take the focus.
        if (edtCode->isEnabled())
            edtCode->setFocus();
        return false;
    case gfNameBlank:
        ShowWarning(c.message);
        edtName->setFocus();
        return false;
    case gfClassBlank:
        ShowWarning(c.message);
        return false;
    case gfStateBlank:
        ShowWarning(c.message);
        cbbState->setFocus();
        cbbState->showPopup();
        return false;
    case gfCodeTaken:
        ShowWarning(c.message);
        edtCode->setFocus();
        edtCode->selectAll();
        return false;
    }
    // A repeated barcode is allowed once confirmed; answering no returns to the barcode with its
    // text selected.
    if (c.askSnRepeat && !ShowQuestion(u"条形码已经有重复，是否继续录入？"_s)) {
        edtSn->setFocus();
        edtSn->selectAll();
        return false;
    }
    // Asked last, after the other points have passed; answering no keeps the editor open with the
    // chosen state still in the box.
    if (c.askDisable &&
        !ShowQuestion(u"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"_s))
        return false;
    return true;
}

bool TfrmEditSp::SaveAddRecord()
{
    try {
        TGoodsValues v = GoodsValuesOf(Inputs());
        // Replaces the code taken from the box. The insert and the refresh both use this value, so
        // the row read back is the one written even if the box showed another code.
        v.SpCode = GoodsCodeForSave(edtCode->text());
        if (v.SpCode.isEmpty())
            return false; // the automatic code failed; its message has been shown
        InsertGoods(dm->ADOCon, v, CurUserName, QDateTime::currentDateTime());
        RefreshGoodsRow(dm->dsQrySp, dm->ADOCon, v.SpCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmEditSp::SaveEditRecord()
{
    try {
        const TGoodsValues v = GoodsValuesOf(Inputs());
        // The code in v names the record to update, so it has to be the stored one; a new code is
        // given through btn1Click instead.
        UpdateGoods(dm->ADOCon, v, CurUserName, QDateTime::currentDateTime());
        RefreshGoodsRow(dm->dsQrySp, dm->ADOCon, v.SpCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

// --- code change ------------------------------------------------------------

void TfrmEditSp::btn1Click()
{
    QString value;
    // The prompt is limited to the width of the SpCode column, and cancelling it ends the change
    // with nothing touched.
    if (!InputQuery(u"编码修改"_s, u"请输入一个新的编码"_s, value, TextColumnWidth(u"ZlSpInfo"_s, u"SpCode"_s)))
        return;
    const QString newCode = value.trimmed();
    if (newCode.isEmpty())
        return;
    // The form of the code is tested before the database is asked whether it is taken, and both
    // come before the confirmation, so the user confirms only a code that passed.
    if (const QString w = CheckPickableCode(newCode); !w.isEmpty()) {
        ShowWarning(w);
        return;
    }
    try {
        if (GoodsCodeExists(dm->ADOCon, newCode)) {
            ShowWarning(u"系统已存在该编码，请输入另一个。"_s);
            return;
        }
    } catch (const std::exception& e) {
        ShowInfo(u"错误："_s + ExceptionMessage(e));
        return;
    }
    if (!ShowQuestion(u"将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                      "点击“是” 开始执行更新,点击”否“ 取消操作。"_s))
        return;
    try {
        // The old code is read from the box, which is why the box gets the new one only after this
        // call has succeeded. On failure the box still holds the old code and the editor stays
        // open.
        ChangeGoodsCode(dm->ADOCon, edtCode->text(), newCode);
    } catch (const std::exception& e) {
        ShowInfo(u"错误："_s + ExceptionMessage(e));
        return;
    }
    edtCode->setText(newCode);
    try {
        TRecordSet& rs = dm->dsQrySp;
        if (rs.Active()) {
            // The record set still holds the old code, so it is read again and then moved to the
            // same goods under the new code.
            rs.Requery();
            rs.Locate(u"SpCode"_s, newCode);
        }
    } catch (const std::exception& e) {
        // The code has already been changed at this point, so a failed reload is only reported and
        // the closing goes on.
        ShowError(ExceptionMessage(e));
    }
    ShowInfo(u"编码更新成功。将关闭该窗口"_s);
    // Closes without going through a save: text changed in the other boxes is not written along
    // this path.
    accept();
}

// --- pickers ----------------------------------------------------------------

void TfrmEditSp::PickName(QLineEdit* box, int tableType)
{
    // Shows the list that belongs to tableType and takes over the chosen name. An empty FClassName
    // means nothing was chosen, and the box then keeps its text.
    TfrmGroup dlg;
    dlg.ShowME(tableType);
    if (!dlg.FClassName.isEmpty())
        box->setText(dlg.FClassName);
}

// The numbers select the list in TfrmGroup and must stay matched to their boxes: 1 colour, 2
// brand, 3 model, 6 unit.
void TfrmEditSp::cbbColorRightButtonClick() { PickName(cbbColor, 1); }
void TfrmEditSp::cbbPinPaiRightButtonClick() { PickName(cbbPinPai, 2); }
void TfrmEditSp::edtKGRightButtonClick() { PickName(edtKG, 3); }
void TfrmEditSp::edtDWRightButtonClick() { PickName(edtDW, 6); }

void TfrmEditSp::cbbClsRightButtonClick()
{
    TfrmEditSpClass dlg;
    dlg.ShowModal();
    // FClassName already has the number, bracket, name form that GetClass gives, so a picked class
    // and a loaded one look alike in the box.
    if (!dlg.FClassName.trimmed().isEmpty())
        cbbCls->setText(dlg.FClassName.trimmed());
}

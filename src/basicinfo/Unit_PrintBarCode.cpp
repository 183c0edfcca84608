/*
 * Collects goods into a label list, lets the cells be edited in place and prints the requested
 * copies. The model shows a fixed set of columns and finds the record set's fields by name, so
 * edits in the grid go through setData into dm->cdsBarCode. Printing ends an open edit, checks the
 * counts, expands the list into dm->cdsPrintBarCode and then opens the report dialog. Both sets
 * belong to the shared data module: the constructor creates them and done() or the destructor
 * closes them.
 */
#include "basicinfo/Unit_PrintBarCode.h"

#include "basicinfo/BarcodeLabelRules.h"
#include "core/db/MoneyInput.h"
#include "basicinfo/Unit_SelectSp.h"
#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "printing/Unit_Report.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kCountColumnColor(255, 255, 204); // the column to fill in

// Number cells take a signed decimal only.
class TBarCodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The model hands out its edit value as text, so the default editor is a line edit and can
    // take the validator.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern takes an optional sign, up to 12 digits and up to 4 decimals: -12.5 can be
        // typed, while the fifth decimal of 1.23456 is refused. Empty text matches as well and
        // setData turns it into zero. The editor owns the validator, so both go together.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && TBarCodeListModel::IsNumberColumn(index.column()))
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(u"[-+]?[0-9]{0,12}([.][0-9]{0,4})?"_s), edit));
        return w;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The list's model

const QList<TBarCodeListModel::Column>& TBarCodeListModel::Columns()
{
    // The position in this list is the grid's column number, so reordering the entries reorders
    // the grid. The names must match the fields of the record set, or the column stays blank and
    // disabled.
    static const QList<Column> c = {
        {u"SpCode"_s, u"商品编码"_s, 80},  {u"SpName"_s, u"商品名称"_s, 120}, {u"SpKg"_s, u"型号"_s, 80},
        {u"Spdw"_s, u"单位"_s, 40},        {u"SpSn"_s, u"条形码"_s, 100},     {u"IMCode"_s, u"拼音编码"_s, 60},
        {u"SpColor"_s, u"颜色"_s, 40},     {u"Sppinpai"_s, u"品牌"_s, 60},    {u"SpOutPrice"_s, u"预设售价"_s, 60},
        {u"Spnote"_s, u"备注"_s, 120},     {u"SpPrintQty"_s, u"打印份数"_s, 80},
    };
    return c;
}

TBarCodeListModel::TBarCodeListModel(TRecordSet* rs, QObject* parent) : TRecordSetModel(rs, parent) {}

bool TBarCodeListModel::IsNumberColumn(int column)
{
    // Decided by field name and not by position, so the columns can be reordered without touching
    // this. The range test comes first because the index is used right after it.
    const QList<Column>& c = Columns();
    return column >= 0 && column < c.size() &&
           (c[column].field == u"SpOutPrice"_s || c[column].field == u"SpPrintQty"_s);
}

// Translates a grid cell into the base model's cell, whose columns are field positions. If SpCode,
// grid column 0, were field 3 of the set, cell (5, 0) would become (5, 3). Without a record set or
// a matching field the result is invalid, and data, flags and setData each test for that.
QModelIndex TBarCodeListModel::fieldIndex(const QModelIndex& index) const
{
    const TRecordSet* rs = RecordSet();
    if (!rs || !index.isValid() || index.column() >= Columns().size())
        return {};
    const int f = rs->FieldIndex(Columns()[index.column()].field);
    return f < 0 ? QModelIndex() : TRecordSetModel::index(index.row(), f);
}

int TBarCodeListModel::columnCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no columns, as Qt expects of a table model.
    return parent.isValid() ? 0 : int(Columns().size());
}

QVariant TBarCodeListModel::data(const QModelIndex& index, int role) const
{
    const QModelIndex fi = fieldIndex(index);
    if (!fi.isValid())
        return {};
    if (role == Qt::BackgroundRole && Columns()[index.column()].field == u"SpPrintQty"_s)
        return kCountColumnColor;
    if (role == Qt::EditRole) {
        // Editing starts from the raw value and not from the display text; a number becomes the
        // plain decimal text of Money.
        const QVariant v = TRecordSetModel::data(fi, ValueRole);
        return IsNumberColumn(index.column()) ? Money::fromVariant(v).ToString() : v.toString();
    }
    return TRecordSetModel::data(fi, role);
}

QVariant TBarCodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Columns().size())
        return Columns()[section].title;
    // The other horizontal roles stop here, because the base would take a grid column number for a
    // field position.
    if (orientation == Qt::Horizontal)
        return {};
    return TRecordSetModel::headerData(section, orientation, role);
}

Qt::ItemFlags TBarCodeListModel::flags(const QModelIndex& index) const
{
    // A cell with no field behind it is disabled, so no editor opens on it.
    if (!fieldIndex(index).isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TBarCodeListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex fi = fieldIndex(index);
    TRecordSet* rs = RecordSet();
    if (role != Qt::EditRole || !fi.isValid() || !rs)
        return false;
    const QString& field = Columns()[index.column()].field;
    QVariant v;
    if (IsNumberColumn(index.column())) {
        const QString text = value.toString().trimmed();
        // A price takes the bound of every typed value; a count of labels is
        // taken as typed, and the print refuses one beyond a roll of labels
        // with the goods and the count named.
        const bool copies = field.compare(QStringLiteral("SpPrintQty"), Qt::CaseInsensitive) == 0;
        // Blank text counts as zero, so clearing a price stores 0 instead of being refused like
        // "abc".
        const std::optional<Money> m = text.isEmpty() ? std::optional<Money>(Money())
                                       : copies     ? Money::Parse(text)
                                                    : MoneyInput::Parse(text);
        if (!m)
            return false; // not a number: the cell keeps its value
        v = QVariant::fromValue(*m);
    } else {
        v = LabelFieldValue(field, value.toString());
    }
    rs->SetValue(index.row(), rs->Field(fi.column()).name, v);
    // The signal carries the grid's own index and not fi, since the view knows the cell by its
    // grid column.
    Q_EMIT dataChanged(index, index);
    return true;
}

// ---------------------------------------------------------------------------
// The grid

TBarCodeGrid::TBarCodeGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new TBarCodeDelegate(this));
    // Merely moving to a cell opens its editor, so an edit may be pending when a button is
    // pressed. That is why the handlers that read or drop the list call PostPendingEdit first.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumWidth(28);
    horizontalHeader()->setHighlightSections(false);
}

void TBarCodeGrid::PostPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The current cell is asked for its editor first; the focused widget is the fallback.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        editor = QApplication::focusWidget();
    // The focused widget may lie outside the grid, so it counts as an editor only inside the
    // viewport. The commit has to come before the close, because closing with NoHint does not
    // save. A number that setData refuses is lost here and the cell keeps its old value.
    if (editor && viewport()->isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TBarCodeGrid::paintEvent(QPaintEvent* e)
{
    // The base paints first so that the note lies on top of the empty grid. The painter works on
    // the viewport, where a scroll area draws its contents.
    QTableView::paintEvent(e);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(QColor(128, 128, 128));
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, EmptyText());
}

// ---------------------------------------------------------------------------
// The dialog

TfrmPrintBarCode::TfrmPrintBarCode(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(u"frmPrintBarCode"_s);
    setWindowTitle(u"打印条码标签"_s);
    resize(900, 460);

    BitBtn3 = new QPushButton(u"添加商品(&A)"_s);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    BitBtn1 = new QPushButton(u"打印(&P)"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn4 = new QPushButton(u"清空(&C)"_s);
    BitBtn4->setObjectName(u"BitBtn4"_s);
    BitBtn2 = new QPushButton(u"关闭(&E)"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn4, BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    Label1 = new QLabel(u"说明：先添加商品，然后再点击打印按钮"_s);
    Label1->setObjectName(u"Label1"_s);

    auto* bar = new QHBoxLayout;
    bar->addWidget(BitBtn3);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn4);
    bar->addWidget(BitBtn2);
    bar->addSpacing(16);
    bar->addWidget(Label1);
    bar->addStretch(1);

    DBGridEh1 = new TBarCodeGrid;
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    // The model is bound to the set before FormCreate creates its fields. Without the data module
    // it has no set, and fieldIndex then finds no cells.
    model_ = new TBarCodeListModel(dm ? &dm->cdsBarCode : nullptr, this);
    DBGridEh1->setModel(model_);
    // Widths can be set only after setModel, since the header has no sections before that.
    for (int i = 0; i < TBarCodeListModel::Columns().size(); ++i)
        DBGridEh1->setColumnWidth(i, TBarCodeListModel::Columns()[i].width);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(DBGridEh1, 1);

    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    FormCreate();
}

// Covers a dialog destroyed without passing through done(). After a normal close FormClose runs a
// second time, so it must stay harmless on sets already closed.
TfrmPrintBarCode::~TfrmPrintBarCode()
{
    if (dm)
        FormClose();
}

void TfrmPrintBarCode::FormCreate()
{
    if (dm)
        CreateLabelSets(dm->cdsBarCode, dm->cdsPrintBarCode);
}

// Uses dm without a test, so callers must check it. The open edit is ended first, as its value
// goes into the set that is closed next.
void TfrmPrintBarCode::FormClose()
{
    DBGridEh1->PostPendingEdit();
    dm->cdsBarCode.Close();
    dm->cdsPrintBarCode.Close();
}

void TfrmPrintBarCode::done(int r)
{
    if (dm)
        FormClose();
    TfrmBase::done(r);
}

void TfrmPrintBarCode::BitBtn3Click()
{
    DBGridEh1->PostPendingEdit();
    TfrmSelectSp frm(nullptr);
    // Closes the picker's rows on each way out: nothing picked, goods added or an exception. They
    // must stay open until then, because AddGoodsToLabelList reads the selected rows from them.
    const auto closePicked = qScopeGuard([] { dm->dsQrySelectSp.Close(); });
    try {
        frm.ShowSpInfo(u"SX"_s);
        if (frm.GetSpCode().isEmpty())
            return;
        AddGoodsToLabelList(dm->cdsBarCode, dm->dsQrySelectSp, frm.SelectedRows());
    } catch (const std::exception& e) {
        ShowError(u"添加商品失败："_s + ExceptionMessage(e));
    }
}

void TfrmPrintBarCode::BitBtn1Click()
{
    TRecordSet& list = dm->cdsBarCode;
    if (!list.Active() || list.IsEmpty()) {
        ShowWarning(u"没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"_s, u"系统警告"_s);
        return;
    }
    // Lets waiting events such as repaints run but holds back mouse and keyboard input, so a
    // second click cannot start another print inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Must come before the count check and the expansion, or a count still being typed would be
    // left out of both.
    DBGridEh1->PostPendingEdit();
    list.First();
    if (const QString refusal = LabelCountRefusal(list); !refusal.isEmpty()) {
        ShowWarning(refusal, u"系统警告"_s);
        return;
    }
    // Counts of 2 for goods A and 3 for goods B give five rows, in the order A, A, B, B, B.
    ExpandLabels(list, dm->cdsPrintBarCode);
    // Codes no symbology takes are named before printing; their labels carry
    // the code as text, never bars that would read as another code.
    const QString warning = UnprintableBarcodeWarning(UnprintableBarcodes(list));
    // This is a notice and not a refusal: printing goes on after it.
    if (!warning.isEmpty())
        ShowWarning(warning, u"系统警告"_s);
    TfrmReport frm(nullptr);
    frm.ShowReport(btBarCodeBySn, QString());
}

void TfrmPrintBarCode::BitBtn4Click()
{
    DBGridEh1->PostPendingEdit();
    dm->cdsBarCode.Close();
    // The set is created again at once with its fields, so the grid keeps its columns and goods
    // can be added straight away.
    dm->cdsBarCode.CreateDataSet(Tdm::BarCodeFields());
}

// Goes through done(), which ends an open edit and closes both sets.
void TfrmPrintBarCode::BitBtn2Click() { reject(); }

static const bool jxc_printbarcode_registered =
    (RegisterDialogClass<TfrmPrintBarCode>(QStringLiteral("TfrmPrintBarCode")), true);

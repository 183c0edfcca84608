/*
 * Loads barcode and quantity rows from text files into an editable grid and then fills a
 * stocktaking's lines from them. RunCountImport drives it: it shows the dialog modally, copies the
 * rows out once they are confirmed, looks the goods up and fills the caller's grid. The dialog's
 * grid keeps its text in a TBillGridData, which a model exposes to Qt and whose callbacks report
 * changes back to that model. Several files can be read in turn, because a read only uses rows
 * whose barcode is empty.
 */
#include "documents/Unit_ExportInPD.h"

#include "core/OpLog.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/AppGuard.h"
#include "framework/LineGrid.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// the grid

class TCountGridModel : public TLineGridModel {
public:
    explicit TCountGridModel(TCountGrid* g) : TLineGridModel(g->data_, g) {}

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid())
            return {};
        // Display and edit give the same text, so an editor opens with what the cell shows. Model
        // row 0 is data row 1, because data row 0 holds the column titles.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return data_.Cells(i.column(), i.row() + 1);
        return {};
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        data_.SetCells(i.column(), i.row() + 1, v.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
};

namespace {

// Rows white and light grey in turn, black text 2 pixels in, each cell
// framed in light grey one pixel outside its rectangle: as the entry grid.
class TCountGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const override
    {
        PaintLineGridCell(p, opt, i);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        return e;
    }
};

// The separator is picked from the list only: typed characters are dropped.
class TPickOnlyCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Keys without printable text, such as the arrows, still reach the base class, so the list
        // can be walked by keyboard. A space counts as printable and is dropped too.
        if (!e->text().isEmpty() && e->text()[0].isPrint()) {
            e->accept();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
};

QLabel* redLine(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Each instruction on one line of the narrow dialog.
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

} // namespace

// One row more than CountRows, for the titles: the data rows are numbered 1 to 1000 and loops over
// them run from 1 to below RowCount().
TCountGrid::TCountGrid(QWidget* parent) : QTableView(parent), data_(2, TfrmExportInPD::CountRows + 1)
{
    auto* m = new TCountGridModel(this);
    model_ = m;
    data_.onCellChanged = [m](int c, int r) { m->cellChanged(c, r); };
    data_.onReset = [m] { m->resetAll(); };
    setModel(m);
    setItemDelegate(new TCountGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    StyleLineGridRows(this);
    StyleLineGridHeader(horizontalHeader());
    data_.SetCells(0, 0, u"条形码"_s);
    data_.SetCells(1, 0, u"数量"_s);
    setColumnWidth(0, 241);
    setColumnWidth(1, 88);
}

TCountGrid::~TCountGrid()
{
    // Cuts the data off from the model before either is torn down, so that nothing calls through
    // the raw model pointer both callbacks captured.
    data_.onCellChanged = nullptr;
    data_.onReset = nullptr;
}

void TCountGrid::CommitEditor()
{
    // Text still in an open editor is not in data_ yet, so the button handlers call this before
    // they read or clear the grid.
    if (state() != QAbstractItemView::EditingState)
        return;
    // If the current cell yields no editor, a focused widget inside the grid is taken for it.
    QWidget* ed = indexWidget(currentIndex());
    if (!ed) {
        QWidget* f = focusWidget();
        ed = (f && f != this && isAncestorOf(f)) ? f : nullptr;
    }
    if (ed) {
        // The commit has to come first, because closing the editor gives up its text.
        commitData(ed);
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

// ---------------------------------------------------------------------------
// the dialog

TfrmExportInPD::TfrmExportInPD(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(u"frmExportInPD"_s);
    setWindowTitle(u"盘点机数据导入"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(6);
    lay->addWidget(redLine(u"1.导入TXT文件，分成两列，即条码和数量，单次导入最多1000条"_s, this));
    lay->addWidget(redLine(u"2.导入文件后点生成盘点按钮即可把数据导入到盘点单中"_s, this));
    lay->addWidget(redLine(u"3.导入前请选择好条码与数量之间的分隔符，否则显示不正确"_s, this));

    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(new QLabel(u"请选择条码与数量的分隔符"_s, this));
    ComboBox1 = new TPickOnlyCombo(this);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setEditable(false);
    // The order matters: BitBtn1Click reads index 0 as the comma and the other entry as the tab.
    // Index -1 means nothing is chosen yet, and no file is read until something is.
    ComboBox1->addItems({u"逗号"_s, u"TAB制表符"_s});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMinimumWidth(110);
    sepRow->addWidget(ComboBox1);
    sepRow->addStretch(1);
    lay->addLayout(sepRow);
    auto* fileRow = new QHBoxLayout;
    BitBtn1 = new QPushButton(u"导入TXT文件"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    fileRow->addWidget(BitBtn1);
    fileRow->addStretch(1);
    lay->addLayout(fileRow);

    strGrid = new TCountGrid(this);
    strGrid->setObjectName(u"strGrid"_s);
    lay->addWidget(strGrid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"共计行数"_s, this));
    edtQty = new QLineEdit(u"0"_s, this);
    edtQty->setObjectName(u"edtQty"_s);
    edtQty->setReadOnly(true);
    edtQty->setMaximumWidth(70);
    bottom->addWidget(edtQty);
    bottom->addStretch(1);
    BitBtn2 = new QPushButton(u"生成盘点"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn3 = new QPushButton(u"清空表格"_s, this);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    lay->addLayout(bottom);

    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        // Push buttons in a dialog are auto-default, so without this Enter could press one while
        // counts are being typed.
        b->setAutoDefault(false);
        b->setMinimumSize(86, 28);
    }
    setFixedSize(370, 560);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn3Click(); }); });
}

QList<TCountRow> TfrmExportInPD::Rows() const
{
    // A row is taken for its barcode alone, even with an empty quantity. Each keeps its grid row
    // number: with rows 1 and 3 filled, the result names rows 1 and 3, not 1 and 2.
    QList<TCountRow> out;
    for (int r = 1; r < strGrid->RowCount(); ++r) {
        const QString barcode = strGrid->Cells(0, r).trimmed();
        if (!barcode.isEmpty())
            out << TCountRow{r, barcode, strGrid->Cells(1, r).trimmed()};
    }
    return out;
}

void TfrmExportInPD::BitBtn1Click()
{
    if (running_)
        return;
    // The modal file dialog runs its own event loop, so this handler could be entered again while
    // it waits. The flag turns such a call away, and the guard clears it on every way out.
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    strGrid->CommitEditor();
    if (ComboBox1->currentIndex() < 0) {
        ShowInfo(u"请选择条码与数量之间的分隔符"_s);
        ComboBox1->setFocus();
        ComboBox1->showPopup();
        return;
    }
    const TCountSeparator sep = ComboBox1->currentIndex() == 0 ? TCountSeparator::Comma : TCountSeparator::Tab;
    QFileDialog dlg(this, QString(), QString(), u"txt文本文件 (*.txt)"_s);
    dlg.setObjectName(u"OpenDialog1"_s);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty() || files.first().trimmed().isEmpty())
        return;
    readFile(files.first(), sep);
}

void TfrmExportInPD::readFile(const QString& path, TCountSeparator sep)
{
    // Rows that hold a barcode are left alone, so a second file goes in around the first. A row
    // with a quantity but no barcode counts as free, and an entry placed there replaces that
    // quantity.
    QList<int> freeRows;
    for (int r = 1; r < strGrid->RowCount(); ++r)
        if (strGrid->Cells(0, r).trimmed().isEmpty())
            freeRows << r;
    const TCountReadResult read = ReadCountFile(path, sep, gCountSet, freeRows);
    // Entries are written before the error is looked at, so those delivered together with an error
    // stay in the grid.
    for (const TCountEntry& e : read.entries) {
        strGrid->SetCells(0, e.row, e.barcode);
        strGrid->SetCells(1, e.row, e.qty);
    }
    // Adds to the count already shown: 300 entries read after 200 give 500.
    edtQty->setText(QString::number(edtQty->text().toInt() + int(read.entries.size())));
    if (!read.ok())
        ShowError(read.error);
    else if (read.notImported > 0)
        ShowInfo(CountNotImportedText(read.notImported));
}

void TfrmExportInPD::BitBtn2Click()
{
    strGrid->CommitEditor();
    // Checks the rows that Rows() will return. The first quantity that does not parse is reported
    // by its grid row and the dialog stays open, so the import never starts from an unreadable
    // count.
    bool any = false;
    for (int r = 1; r < strGrid->RowCount(); ++r) {
        if (strGrid->Cells(0, r).trimmed().isEmpty())
            continue;
        any = true;
        if (!ParseCountQuantity(strGrid->Cells(1, r).trimmed())) {
            ShowInfo(u"第%1行的数量不是合法的数字"_s.arg(r));
            return;
        }
    }
    if (!any) {
        ShowInfo(u"请导入盘点机的TXT文件数据。"_s);
        return;
    }
    // RunCountImport tests this flag, not the dialog's result code, so it has to be set before the
    // dialog closes.
    iFlag = true;
    accept();
}

void TfrmExportInPD::BitBtn3Click()
{
    strGrid->CommitEditor();
    if (!ShowQuestion(u"确定要清除表格中的数据吗？"_s))
        return;
    // readFile adds to the number shown here, so it must go back to 0 together with the rows.
    edtQty->setText(u"0"_s);
    for (int r = 1; r < strGrid->RowCount(); ++r) {
        strGrid->SetCells(0, r, QString());
        strGrid->SetCells(1, r, QString());
    }
}

// ---------------------------------------------------------------------------
// the import of the stocktaking form

bool RunCountImport(TAdoConnection& con, TBillGridData& grid)
{
    ShowInfo(u"提示：导入盘点机数据将会覆盖当前表格数据。"_s);
    QList<TCountRow> rows;
    {
        // The dialog lives only in this block; its rows are copied out before it is destroyed,
        // ahead of the lookups.
        TfrmExportInPD dlg;
        ExecModal(dlg);
        if (!dlg.iFlag)
            return false;
        rows = dlg.Rows();
    }
    TCountFillResult r;
    try {
        TProgressRun work(u"导入盘点机数据"_s);
        r = FillStocktakingFromCounts(grid, rows, CountGoodsLookup(con), gCountSet, con.Engine());
    } catch (const ECancelled& e) {
        // Every lookup comes before the grid changes: it is as it was.
        ShowInfo(e.Message());
        return false;
    } catch (const EDatabaseError& e) {
        ShowError(u"读取商品资料失败，错误信息："_s + e.Message());
        return false;
    }
    // The fill can also fail through its result instead of an exception; then nothing is logged
    // and the caller gets false.
    if (!r.error.isEmpty()) {
        ShowWarning(r.error);
        return false;
    }
    // The stocktaking is stored by its own save; what the counts brought in
    // goes into the log now.
    oplog::WriteQuietly(con, LogEvent(u"KCPD"_s, QString(), u"导入"_s,
                                      {TLogChange{u"盘点机数据行数"_s, QString(), QString::number(rows.size())},
                                       TLogChange{u"取用行数"_s, QString(), QString::number(r.taken)}}));
    // RowCount() includes the title row, so one is taken off to give the lines the grid can hold.
    const QString report = CountFillReport(r, grid.RowCount() - 1);
    if (!report.isEmpty())
        ShowInfo(report);
    return true;
}

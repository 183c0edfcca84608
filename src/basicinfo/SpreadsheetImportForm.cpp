/*
 * Builds the import dialog from a kind's descriptor, previews the chosen sheet and hands it to
 * RunSpreadsheetImport. OpenExcelFile() puts a workbook in workbook_ and lists its sheets;
 * OpenExcelSheet() reads one of them into sheet_ and copies its cells as text into ADOQuery1 for
 * the grid. btnYesClick() imports from sheet_, not from the preview, with the operator's picks
 * taken from boxes_, where the combo boxes are kept by object name. sheet_ is cleared before a
 * load and set only once the preview is full, so a null sheet_ means there is nothing to import.
 */
#include "basicinfo/SpreadsheetImportForm.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::StringLiterals;

// The step runs before the base call, so the list opens with the items it has just filled in.
// cbbSheet and the boxes with fixed items set no step, and calling an empty std::function would
// throw, hence the test.
void TDropDownComboBox::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& text, bool bold = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // it.
    b->setAutoDefault(false);
    if (bold) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    return b;
}

} // namespace

// def_ is a reference, so the descriptor that ImportKindDef() returns must outlive the dialog. The
// boxes are created from it here, but the column lists stay empty until a sheet is open and a box
// drops down.
TfrmSpreadsheetImport::TfrmSpreadsheetImport(TImportKind kind, QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      def_(ImportKindDef(kind))
{
    setWindowTitle(def_.caption);

    auto* top = new QHBoxLayout;
    btnExcel = button(this, u"btnExcel"_s, u"打开要导入的EXCEL文件"_s, true);
    btnMoudle = button(this, u"btnMoudle"_s, u"打开导入模板"_s);
    cbbSheet = new TDropDownComboBox(this);
    cbbSheet->setObjectName(u"cbbSheet"_s);
    cbbSheet->setMinimumWidth(160);
    // The sheet box is entered by hand because it does not pass through place(), which enters the
    // others. Box() finds it under the same kind of name.
    boxes_.insert(cbbSheet->objectName(), cbbSheet);
    btnYes = button(this, u"btnYes"_s, u"开始导入"_s, true);
    btnHelp = button(this, u"btnHelp"_s, u"导入帮助"_s);
    btnClose = button(this, u"btnClose"_s, u"退出"_s);
    top->addWidget(btnExcel);
    top->addWidget(btnMoudle);
    auto* lbSheet = new QLabel(u"工作表"_s, this);
    lbSheet->setObjectName(u"lbSheet"_s);
    top->addWidget(lbSheet);
    top->addWidget(cbbSheet);
    top->addStretch(1);
    top->addWidget(btnYes);
    top->addWidget(btnHelp);
    top->addWidget(btnClose);

    auto* lbGrid = new QLabel(u"EXCEL数据表格"_s, this);
    lbGrid->setObjectName(u"lbGrid"_s);
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setFixedSize(880, 250);
    DBGrid->verticalHeader()->setVisible(true); // the row indicator
    DBGrid->SetRecordSet(&ADOQuery1);

    GroupBox1 = new QGroupBox(def_.groupCaption, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(8);
    int slot = 0;
    // Puts a label and its box in the next free slot, three pairs to a row. Slot 4, for example,
    // gives row 4 / 3 = 1 and column (4 % 3) * 2 = 2, so the label stands in column 2 and the box
    // in column 3. The order of the calls is therefore the order on screen.
    auto place = [&](const QString& label, TDropDownComboBox* box, bool required) {
        auto* l = new QLabel(label, GroupBox1);
        // The prefix "cbb" is replaced by "lb": cbbSpCode gets the label lbSpCode. Box names in
        // the descriptor need a prefix of three letters for this.
        l->setObjectName(u"lb"_s + box->objectName().mid(3));
        l->setBuddy(box);
        if (required) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(pal);
            if (def_.boldRequiredLabels) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
        }
        box->setMinimumWidth(150);
        const int r = slot / 3;
        const int c = (slot % 3) * 2;
        grid->addWidget(l, r, c, Qt::AlignRight);
        grid->addWidget(box, r, c + 1);
        ++slot;
        boxes_.insert(box->objectName(), box);
    };
    auto columnBox = [&](const TImportColumn& ic, bool required) {
        auto* b = new TDropDownComboBox(GroupBox1);
        b->setObjectName(ic.box);
        b->onDropDown = [this, b] { fillColumnBox(b); };
        place(ic.label, b, required);
    };
    // The required choices first: code, name and the fixed values.
    columnBox(def_.Code(), true);
    columnBox(def_.Name(), true);
    for (const TImportFixed& f : def_.fixed) {
        auto* b = new TDropDownComboBox(GroupBox1);
        b->setObjectName(f.box);
        // No items in the descriptor means the goods classes, which are read from the account set
        // at each drop-down, so a class added meanwhile shows up.
        if (f.items.isEmpty()) {
            b->onDropDown = [this, b] {
                const QString keep = b->currentText();
                QStringList items;
                try {
                    items = GoodsClassItems(dm->ADOCon);
                } catch (const EDatabaseError& e) {
                    // The old items and choice are still in place here, as the box is cleared only
                    // after a successful read. The list opens with them once the message is
                    // closed.
                    ShowError(u"错误，"_s + e.Message());
                    return;
                }
                b->clear();
                b->addItems(items);
                // findText() gives -1 when the class chosen before is gone. The box then shows
                // nothing chosen, and choices() leaves it out.
                b->setCurrentIndex(b->findText(keep));
            };
        } else {
            b->addItems(f.items);
            // Needed even for -1: adding items to an empty combo box selects the first one by
            // itself.
            b->setCurrentIndex(f.defaultIndex);
        }
        place(f.label, b, true);
    }
    // Starts at 2 because columns 0 and 1 are the code and the name, placed above as required.
    for (int i = 2; i < def_.columns.size(); ++i)
        columnBox(def_.columns[i], false);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(lbGrid);
    lay->addWidget(DBGrid);
    lay->addWidget(GroupBox1);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnExcel, &QPushButton::clicked, this, &TfrmSpreadsheetImport::btnExcelClick);
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmSpreadsheetImport::btnMoudleClick);
    connect(btnYes, &QPushButton::clicked, this, &TfrmSpreadsheetImport::btnYesClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmSpreadsheetImport::btnHelpClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSpreadsheetImport::btnCloseClick);
    connect(cbbSheet, &QComboBox::currentIndexChanged, this, [this] {
        // OpenExcelFile() changes the index several times while it refills the list. Without the
        // flag each change would read a sheet; btnExcelClick() opens the sheet once, when the list
        // is complete.
        if (!filling_)
            cbbSheetChange();
    });
}

// Members are destroyed after this body but before the base class deletes the child widgets. The
// grid thus outlives ADOQuery1 and must let go of it here.
TfrmSpreadsheetImport::~TfrmSpreadsheetImport()
{
    // The preview's rows go before the grid that shows them.
    DBGrid->SetRecordSet(nullptr);
}

// Null when no box has that name.
QComboBox* TfrmSpreadsheetImport::Box(const QString& name) const { return boxes_.value(name); }

// Only keys that carry text are swallowed, the space bar among them. Arrow keys carry none and
// still move through the items, while Enter, Tab and Escape go on to the base form.
bool TfrmSpreadsheetImport::FormKeyPress(QKeyEvent* e)
{
    // No box takes typing: the choices come from the lists only.
    if (qobject_cast<QComboBox*>(focusWidget()) && !e->text().isEmpty() && e->key() != Qt::Key_Return &&
        e->key() != Qt::Key_Enter && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab &&
        e->key() != Qt::Key_Escape)
        return true;
    return TfrmBase::FormKeyPress(e);
}

// Refills a column box from the open sheet and keeps the choice by name, not by position. If the
// sheet has no column of that name the index becomes -1, which counts as none chosen. With no
// sheet open the box stays as it is.
void TfrmSpreadsheetImport::fillColumnBox(TDropDownComboBox* box)
{
    if (!sheet_)
        return;
    const QString keep = box->currentText();
    box->clear();
    box->addItems(sheet_->columns);
    box->setCurrentIndex(box->findText(keep));
}

void TfrmSpreadsheetImport::btnExcelClick()
{
    QFileDialog dlg(this, u"打开要导入的EXCEL文件"_s, QString(), u"EXCEL文件 (*.xls *.xlsx)"_s);
    dlg.setObjectName(u"OpenDlg"_s);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(u"xls"_s);
    if (ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString path = dlg.selectedFiles().first();
    // The trim decides only what strExcel holds; OpenExcelFile() and choices() trim the path again
    // for their own use.
    if (def_.trimPath)
        path = path.trimmed();
    if (path.trimmed().isEmpty())
        return;
    strExcel = path;
    if (OpenExcelFile(strExcel))
        OpenExcelSheet(cbbSheet->currentText());
}

// The new workbook is opened into a local pointer, so the current one is replaced only after
// success. The busy box lives inside the try block and is gone before the error message appears.
bool TfrmSpreadsheetImport::OpenExcelFile(const QString& path)
{
    std::unique_ptr<TWorkbook> wb;
    try {
        TBusyBox busy(u"正在读取EXCEL文件..."_s, this);
        wb = OpenWorkbook(path.trimmed());
    } catch (const EWorkbookError& e) {
        // The sheet list and the preview keep what they had.
        ShowError(u"错误，"_s + e.Message());
        return false;
    }
    workbook_ = std::move(wb);
    // The sheet and the preview belong to the workbook just replaced, so both go before the new
    // names are listed.
    sheet_.reset();
    ADOQuery1.Close();
    filling_ = true;
    cbbSheet->clear();
    cbbSheet->addItems(workbook_->SheetNames());
    if (cbbSheet->count() > 0)
        cbbSheet->setCurrentIndex(0);
    filling_ = false;
    return true;
}

// Reads a sheet, copies it into the preview in batches and then sizes the columns. A cancel or a
// read error ends with sheet_ null and the preview closed, and the grid is attached again in
// either case before a message is shown.
void TfrmSpreadsheetImport::OpenExcelSheet(const QString& sheet)
{
    if (!workbook_)
        return;
    sheet_.reset();
    ADOQuery1.Close();
    const int index = workbook_->SheetNames().indexOf(sheet.trimmed());
    if (index < 0)
        return;
    // Filled apart from the grid: a grid that saw each row arrive would
    // place, number and scroll to every one of them in turn.
    DBGrid->SetRecordSet(nullptr);
    QString failure;
    bool cancelled = false;
    // The widest text of each sheet column, in the units of AnsiTextWidth(), gathered while the
    // rows are copied and used at the end to set the widths.
    QList<int> widest;
    {
        // The rows read so far, then the rows put into the preview; 取消
        // leaves the preview empty, as a sheet that cannot be read does.
        TProgressRun work(windowTitle().trimmed());
        // OnRows holds a reference to work, which ends with this block. The guard takes the
        // callback off the workbook on every way out, exceptions included, and being declared
        // after work it is destroyed first.
        struct TRowsShown {
            TWorkbook& wb;
            ~TRowsShown() { wb.OnRows = nullptr; }
        } rowsShown{*workbook_};
        try {
            work.SetStage(u"正在读取工作表..."_s);
            workbook_->OnRows = [&work](int rows) { work.SetDone(rows); };
            auto table = std::make_unique<TSheetTable>(SheetTable(workbook_->ReadSheet(index), sheet.trimmed()));
            workbook_->OnRows = nullptr;
            const int rows = int(table->rows.size());
            const int columns = int(table->columns.size());
            work.SetStage(u"正在显示工作表..."_s, rows);
            QList<TFieldDef> fields;
            for (const QString& c : table->columns)
                fields << TFieldDef(c, TFieldKind::Text);
            ADOQuery1.CreateDataSet(fields);
            // The widest text of each column, counted as AutoColWidth counts
            // it, while the text is at hand.
            widest.fill(0, columns);
            for (int c = 0; c < columns; ++c)
                widest[c] = rows == 0 || table->Cell(0, c).AsText().isEmpty() ? 10 : AnsiTextWidth(table->columns[c]);
            // Stored a batch of rows at a time, the count shown between them.
            constexpr int kBatch = 512;
            QList<QVariantList> batch;
            batch.reserve(kBatch);
            for (int r = 0; r < rows; ++r) {
                QVariantList values;
                values.reserve(columns);
                for (int c = 0; c < columns; ++c) {
                    QString text = table->Cell(r, c).AsText();
                    const QStringView shown = QStringView(text).trimmed();
                    // A cheap test that counts two units for each character, so that most short
                    // texts need no measuring. With a widest of 10, a text of 5 characters gives
                    // 10 and is passed over; one of 6 gives 12 and is measured.
                    if (2 * shown.size() > widest[c])
                        widest[c] = qMax(widest[c], AnsiTextWidth(shown));
                    // The view above points into text, so the move has to come after the
                    // measuring.
                    values << std::move(text);
                }
                batch << std::move(values);
                // The second condition stores the last, partly filled batch. For 1000 rows the
                // batches end at r = 511 and r = 999, with 512 and 488 rows.
                if (batch.size() == kBatch || r == rows - 1) {
                    ADOQuery1.AppendRows(table->columns, batch);
                    batch.clear();
                    work.SetDone(r + 1);
                }
            }
            ADOQuery1.First();
            // Set last, after all rows are stored; an exception before this point leaves sheet_
            // null.
            sheet_ = std::move(table);
        } catch (const ECancelled&) {
            cancelled = true;
        } catch (const EWorkbookError& e) {
            failure = e.Message();
        }
    }
    // Drops the rows of a preview that was only partly filled.
    if (!sheet_)
        ADOQuery1.Close();
    DBGrid->SetRecordSet(&ADOQuery1);
    if (cancelled) {
        ShowInfo(kCancelledText);
        return;
    }
    if (!failure.isEmpty()) {
        ShowError(u"错误，"_s + failure);
        return;
    }
    // As AutoColWidth sets them, without measuring every cell once more.
    const int perChar = qMax(1, QFontMetrics(DBGrid->font()).horizontalAdvance(u'0'));
    for (int pos = 0; pos < DBGrid->ColumnCount(); ++pos) {
        // Looked up by field name, so the widths do not depend on grid and sheet having the same
        // column order. A grid column unknown to the sheet keeps its width.
        const int c = int(sheet_->columns.indexOf(DBGrid->ColumnFieldName(pos)));
        // With a widest text of 10 and a digit 7 pixels wide, the column gets (10 + 5) * 7 + 4 =
        // 109 pixels.
        if (c >= 0)
            DBGrid->SetColumnWidth(pos, (widest[c] + 5) * perChar + 4);
    }
}

void TfrmSpreadsheetImport::cbbSheetChange() { OpenExcelSheet(cbbSheet->currentText()); }

void TfrmSpreadsheetImport::btnMoudleClick() { OpenFileWithProgram(AppPath + u"Excel/"_s + def_.templateFile); }

void TfrmSpreadsheetImport::btnHelpClick() { ShowTip(def_.helpLines.join(u"\r\n"_s), u"友情提示"_s); }

void TfrmSpreadsheetImport::btnCloseClick() { reject(); }

// Collects the chosen texts by target column. A box with nothing chosen adds no entry, which is
// how FirstMissingChoice() sees the gap. Fixed values go in as the whole item, such as "3)日用品",
// and are not taken apart here.
TImportChoices TfrmSpreadsheetImport::choices() const
{
    TImportChoices ch;
    // Gives, for example, "goods.xls [Sheet1]".
    ch.file = strExcel.trimmed() + u" ["_s + cbbSheet->currentText().trimmed() + u"]"_s;
    for (const TImportColumn& ic : def_.columns) {
        const QComboBox* b = boxes_.value(ic.box);
        if (b && b->currentIndex() >= 0)
            ch.columns.insert(ic.column, b->currentText());
    }
    for (const TImportFixed& f : def_.fixed) {
        const QComboBox* b = boxes_.value(f.box);
        if (b && b->currentIndex() >= 0)
            ch.fixed.insert(f.column, b->currentText());
    }
    return ch;
}

void TfrmSpreadsheetImport::btnYesClick()
{
    const TImportChoices ch = choices();
    if (const auto missing = FirstMissingChoice(def_, ch)) {
        ShowWarning(missing->warning, u"系统警告"_s);
        if (QComboBox* b = boxes_.value(missing->box))
            b->showPopup();
        return;
    }
    if (!sheet_) {
        ShowError(def_.failurePrefix + u"没有打开的EXCEL工作表，不能导入。"_s);
        return;
    }
    // Declared outside the block so that the progress display has ended before the result is
    // shown.
    TImportResult r;
    {
        TProgressRun work(windowTitle().trimmed());
        r = RunSpreadsheetImport(dm->ADOCon, def_, *sheet_, ch, CurUserName);
    }
    // Only a committed import closes the dialog; the other outcomes leave it open for another try.
    switch (r.outcome) {
    case TImportOutcome::Cancelled:
        // The dialog keeps the sheet and the choices.
        ShowInfo(r.message);
        break;
    case TImportOutcome::Imported:
        ShowTip(r.message, u"友情提示"_s);
        accept();
        break;
    case TImportOutcome::EmptyName:
        if (def_.emptyNameIsWarning)
            ShowWarning(r.message, u"系统警告"_s);
        else
            ShowError(r.message, u"错误提示"_s);
        break;
    case TImportOutcome::Failed:
        ShowError(r.message, u"错误提示"_s);
        break;
    }
}

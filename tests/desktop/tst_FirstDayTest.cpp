// The manual's first day, followed on a fresh account set through the
// program's windows as the tutorial says: the company's name in the
// settings; the units in their dialog, the goods class in the class
// dialog and the handler in the employee editor; the first goods in the
// goods editor, its class chosen in the class dialog and its unit in the
// units list; the next goods imported from a filled template workbook
// through the goods' import dialog; the supplier and the customer
// in the partner editor; a bank and a cash account in the account editor;
// two purchases saved and reviewed in the purchase form, a sale whose
// goods come from the barcode field, a receipt that settles it from the
// cash account, a stocktaking read from a count file; the day's figures on
// the report pages and the overview; the backup of the day into a file the
// operator names, and 备份退出 of the exit dialog. After each step the
// stored stock, cost, receivable and balance are those the tutorial
// promises, to the last decimal, and both backups hold the day.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "documents/Unit_ExportInPD.h"
#include "documents/Unit_KCPDBill.h"
#include "framework/ReportPage.h"
#include "framework/UnitBaseBillInputForm.h"
#include "framework/UnitClose.h"
#include "framework/UnitMain.h"
#include "queries/Unit_JYGK.h"
#include "basicinfo/Unit_EditCustom.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "basicinfo/Unit_EditSp.h"
#include "basicinfo/Unit_EditSpClass.h"
#include "basicinfo/Unit_ExcelToSp.h"
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "money/BankComboBox.h"
#include "ui/InputPrompt.h"
#include "money/Unit_EditBank.h"
#include "money/Unit_SettlementBill.h"
#include "support/TestRegistry.h"
#include "ui/DataGrid.h"
#include "ui/Unit_SysSet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

namespace tst_FirstDayTest {

using namespace Qt::StringLiterals;
using namespace desktop;

const QString kAsk = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
// What the day leaves stored (dayIn): 118 of S00001 at 6.20 after the
// count, S00002 imported without stock, the sale of 城南建材 settled, its
// 450.00 in 现金.
const QString kDay = u"S00001:118:6.2,S00002:0:0 / K00002:450:450 / 工商银行:0,现金:450"_s;
// The second box of a review, shown after the question in kAsk has been answered with 是.
const QString kReviewed = u"友情提示|单据信息已审核入账成功。"_s;

// The base class is used so that the helpers below serve the purchase, the sale, the receipt and
// the stocktaking alike. Null while a picker, a box or no window at all is modal.
TfrmBaseBillInput* form() { return qobject_cast<TfrmBaseBillInput*>(QApplication::activeModalWidget()); }

// Amounts are compared as Money and not as text or floating point, so 6.20 equals 6.2 and no
// rounding hides a difference.
Money value(const QString& sql) { return Money::fromVariant(dm->ADOCon.Scalar(sql)); }
// Meant for literals in the expectations: the text must be a valid amount, since the parsed value
// is taken without a check.
Money m(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

// The template workbook as the operator fills it: the template's title
// row, then the goods of the tutorial's example.
bool writeGoodsWorkbook(const QString& path)
{
    // The C library takes the file name as bytes in the system's encoding. They are kept in a
    // local so that the pointer stays valid while the workbook is being written.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    // The titles come from the program's own import definition, so the workbook follows a renamed
    // or added column without a change here.
    const auto& columns = ImportKindDef(TImportKind::ikGoods).columns;
    // Keyed by column name. The two prices are missing here because they are written as numbers
    // below; the class is left out too, since it is chosen in the dialog and not read from the
    // file.
    const QHash<QString, QString> row{{u"SpCode"_s, u"S00002"_s}, {u"SpName"_s, u"六角螺母"_s},
                                      {u"SpSn"_s, u"6900000000028"_s}, {u"SpKg"_s, u"M6"_s},
                                      {u"SpDw"_s, u"包"_s}};
    // Row 0 gets a title for each column, row 1 the value if there is one. A column without a
    // value keeps its title and an empty cell.
    for (int c = 0; c < int(columns.size()); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].label.toUtf8().constData(), nullptr);
        if (row.contains(columns[c].column))
            worksheet_write_string(ws, 1, lxw_col_t(c), row[columns[c].column].toUtf8().constData(), nullptr);
        else if (columns[c].column == u"SpPrice"_s)
            worksheet_write_number(ws, 1, lxw_col_t(c), 2.5, nullptr);
        else if (columns[c].column == u"SpOutPrice"_s)
            worksheet_write_number(ws, 1, lxw_col_t(c), 4, nullptr);
    }
    // The library writes the file and frees the workbook in this call, so its result tells whether
    // the file was made.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// What the day stored, as read from the account set file `path`: the
// goods' stock and cost, the sale and what is left to receive of it, and
// the accounts' balances.
QString dayIn(const QString& path)
{
    // Declared outside the block so that the text survives it. The connection object and its
    // queries must be gone before removeDatabase, or Qt reports the connection as still in use.
    QString day;
    {
        // A connection name of its own keeps the program's open account set untouched while the
        // file is read.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"firstday-file"_s);
        db.setDatabaseName(path);
        // The error text is returned as the day: it cannot equal kDay, and the failed comparison
        // then prints the reason.
        if (!db.open())
            return db.lastError().text();
        // Turns a result into one string: the first column as text, the others as Money, joined by
        // colons, and the rows by commas. A goods row with stock 118 and cost 6.20 becomes
        // S00001:118:6.2, however many decimals were stored.
        const auto rows = [&](const QString& sql) {
            QSqlQuery q(sql, db);
            QStringList out;
            while (q.next()) {
                QStringList row{q.value(0).toString()};
                for (int c = 1; c < q.record().count(); ++c)
                    row << Money::fromVariant(q.value(c)).ToString();
                out << row.join(u':');
            }
            return out.join(u',');
        };
        // The sort orders make the string repeatable. In the sale's part NotGetMoney + GetedMoney
        // is what has been settled, so 450:450 means that nothing is left to receive.
        day = rows(u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s) + u" / "_s +
              rows(u"SELECT UnitCode, BillMoney, NotGetMoney + GetedMoney FROM SXCH WHERE IsSH = 1"_s) + u" / "_s +
              rows(u"SELECT BankName, BankMoney FROM ZlBank ORDER BY BankName"_s);
        db.close();
    }
    // Frees the name, which the second backup needs again when it is read with the same function.
    QSqlDatabase::removeDatabase(u"firstday-file"_s);
    return day;
}

// Chinese text into the focused field as an input method hands it over
// (the desktop's keyboard types ASCII only): one committed string.
DesktopScript& commit(DesktopScript& s, const QString& text)
{
    return s.Do(u"\"%1\" from the input method"_s.arg(text), [text] {
        // With no field in focus the text goes nowhere. fill notices this, because its last step
        // waits for the text to stand in the field.
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return;
        // sendEvent delivers the event before it returns, so an event on the stack is enough.
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(w, &e);
    });
}

// The field that `field` names in the active modal window, clicked, its
// text replaced by `text` (typed when ASCII, committed otherwise).
DesktopScript& fill(DesktopScript& s, const QString& what, std::function<QLineEdit*()> field, const QString& text)
{
    // `field` is called anew in each step, because the window does not exist yet when the script
    // is built. Waiting for the whole text to be selected ensures that the new text replaces the
    // old one; an empty field passes at once, as both strings are empty.
    s.Click(what, [field] { return field(); })
        .WaitFocus(what, [field] { return field(); })
        .Key(Qt::Key_A, Qt::ControlModifier)
        .Until(u"%1 selected whole"_s.arg(what),
               [field] { return field() && field()->selectedText() == field()->text(); });
    // Decided while the script is built, from the text alone. One character outside ASCII sends
    // the whole text through commit, so a mixed text is not split between the two ways.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        s.Type(text);
    else
        commit(s, text);
    // The wait for the exact text keeps the next step from clicking elsewhere while keys are still
    // arriving.
    return s.Until(u"%1 holds %2"_s.arg(what, text), [field, text] { return field() && field()->text() == text; });
}

// Null when the active modal window is of another class. Conditions that can run during a change
// of windows test for it; steps behind a WaitModal for that class use the result directly.
template <class T>
T* modal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// The combo box that `box` names clicked, its list dropped down, and the
// item holding `text` clicked.
DesktopScript& chooseItem(DesktopScript& s, const QString& what, std::function<QComboBox*()> box, const QString& text)
{
    // Opening the list and clicking the item are separate steps, since the item has no place on
    // the screen until the list has dropped down.
    return s.Click(what, [box] { return box(); })
        .Until(u"a click on %1 in %2"_s.arg(text, what), [box, text] {
            QComboBox* b = box();
            if (!b || !b->view()->isVisible() || b->findText(text, Qt::MatchContains) < 0)
                return false;
            // The text is matched as a part of the item, and the first match is taken, so `text`
            // has to be distinctive enough among the items of that box.
            const QModelIndex i = b->model()->index(b->findText(text, Qt::MatchContains), 0);
            const QRect r = b->view()->visualRect(i);
            // An item that has not been laid out yet has an empty rectangle; the step is then
            // tried again instead of clicking a wrong point.
            if (r.isEmpty())
                return false;
            XInput::Click(b->view()->viewport(), r.center());
            return true;
        })
        .Until(u"%1 chosen in %2"_s.arg(text, what),
               [box, text] { return box() && !box()->view()->isVisible() && box()->currentText().contains(text); });
}

// The report page of `pageClass` opened by its menu item and 生成报表
// clicked, until it shows `rows` rows; *page receives it.
DesktopScript& runReport(DesktopScript& s, const QString& item, const QString& pageClass, int rows, TfrmReportPage** page)
{
    // The pointer behind `page` is written and read while the script runs, so the caller's
    // variable must live until Run has returned.
    return s.ChooseMenuItem(item)
        .Until(u"the page %1"_s.arg(pageClass), [=] {
            auto* main = qobject_cast<TfrmMain*>(frmMain);
            *page = main ? qobject_cast<TfrmReportPage*>(main->OpenPage(pageClass)) : nullptr;
            return *page && (*page)->isVisible() && main->ActivePage() == *page;
        })
        .Click(u"生成报表"_s, [page] { return (*page)->btnCount; })
        .Until(u"%1 rows on %2"_s.arg(rows).arg(pageClass), [page, rows] {
            // The count must match exactly, so a report with a row too many fails here just as one
            // with a row missing does.
            return (*page)->Rows().Active() && (*page)->Rows().RecordCount() == rows;
        });
}

// A click on a cell of the active entry form's line grid, until the grid
// or its editor has the focus.
DesktopScript& clickCell(DesktopScript& s, int col, int row)
{
    // The point is worked out when the step runs, from the form then in front. Column comes before
    // row; in the documents here column 1 is the goods code, 6 the quantity and, in purchase and
    // sale, 7 the price.
    s.Until(u"a click on cell %1,%2"_s.arg(col).arg(row), [col, row] {
        TfrmBaseBillInput* f = form();
        if (!f)
            return false;
        XInput::Click(f->strGrid, f->strGrid->CellRect(col, row).center());
        return true;
    });
    return s.WaitFocus(u"the line grid or its editor"_s, [] {
        TfrmBaseBillInput* f = form();
        QWidget* w = QApplication::focusWidget();
        return f && w && (w == f->strGrid || f->strGrid->isAncestorOf(w)) ? w : nullptr;
    });
}

// `text` typed over what a cell holds (its editor's text selected first).
DesktopScript& typeOver(DesktopScript& s, int col, int row, const QString& text)
{
    // The focus has to be in a line edit before Ctrl+A, which would otherwise go to the grid and
    // leave the cell's old text standing in front of the new one.
    return clickCell(s, col, row)
        .Until(u"the editor of cell %1,%2"_s.arg(col).arg(row),
               [] { return form() && qobject_cast<QLineEdit*>(QApplication::focusWidget()); })
        .Key(Qt::Key_A, Qt::ControlModifier)
        .Type(text)
        .Key(Qt::Key_Return);
}

// The row of the active picker that shows `text` in some column (the first
// row for an empty text), or -1.
int pickerRow(const QString& text)
{
    // Without an open picker the loop does not start and the result is -1. The comparison is with
    // the whole text of a cell, in hidden columns too, so a part of a name finds nothing.
    DataGrid* g = PickerGrid();
    for (int r = 0; g && r < g->model()->rowCount(); ++r)
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (text.isEmpty() || g->model()->index(r, c).data().toString() == text)
                return r;
    return -1;
}

// A double click on the picker's row that shows `text`.
DesktopScript& pickRow(DesktopScript& s, const char* pickerClass, const QString& text)
{
    // The row is awaited first, because a picker can be in front before its rows are loaded.
    return s.WaitModal(pickerClass)
        .Until(u"the picker lists %1"_s.arg(text), [text] { return pickerRow(text) >= 0; })
        .Until(u"a double click on %1"_s.arg(text), [text] {
            // The row is looked up again, as it may have moved since the step before. The click
            // needs a cell of a visible column: a hidden one has an empty rectangle, and the step
            // would wait in vain.
            DataGrid* g = PickerGrid();
            const QList<int> shown = g->VisibleColumns();
            const QModelIndex i = g->model()->index(
                pickerRow(text), shown.isEmpty() ? 0 : g->horizontalHeader()->logicalIndex(shown.first()));
            const QRect r = g->visualRect(i);
            if (r.isEmpty())
                return false;
            XInput::DoubleClick(g->viewport(), r.center());
            return true;
        });
}

// The partner by the "..." of its field, its row double-clicked.
DesktopScript& pickPartner(DesktopScript& s, const char* formClass, const QString& name)
{
    // The field is found by its object name because form() gives only the base class, and this
    // helper serves the sale, the purchase and the receipt.
    s.Click(u"the partner's ..."_s, [] { return PickerButton(form()->findChild<QLineEdit*>(u"edtCustomName"_s)); });
    return pickRow(s, "TfrmSelectCustom", name)
        .WaitModal(formClass)
        .Check(u"the partner %1 taken"_s.arg(name),
               [name] { return form()->findChild<QLineEdit*>(u"edtCustomName"_s)->text().contains(name); });
}

// 保存, "是" to the review, the confirmation, 关闭.
DesktopScript& saveAndReview(DesktopScript& s, const char* formClass)
{
    // The first Return answers the review question with 是, the second closes the confirmation. A
    // further box on closing is answered if it appears, but none is required. The helper ends with
    // no modal window, ready for the next menu choice.
    return s.Click(u"保存"_s, [] { return form()->btnSave; })
        .AnswerBox(Qt::Key_Return)
        .AnswerBox(Qt::Key_Return)
        .WaitModal(formClass)
        .Click(u"关闭"_s, [] { return form()->btnClose; })
        .AnswerBoxIfShown(Qt::Key_Return, 500)
        .WaitNoModal();
}

DesktopScript& newDocument(DesktopScript& s, const QString& item, const QString& pageClass, const char* formClass)
{
    // This function returns before the script runs, so a local pointer would be gone by then. The
    // click step holds a share of this one and keeps it alive for the raw pointer that the wait
    // for the page uses.
    auto page = std::make_shared<TfrmDocumentList*>(nullptr);
    OpenListFromMenu(s, item, pageClass, page.get()).Click(u"新开单"_s, [page] { return (*page)->btnAdd; });
    return s.WaitModal(formClass);
}

// A purchase from 华东五金: S00001, `qty` at `price`.
DesktopScript& purchase(DesktopScript& s, const QString& qty, const QString& price)
{
    // Needs the supplier and S00001 to be stored already. The quantity and the price are strings
    // because they are typed as keys and then parsed for the comparison.
    newDocument(s, u"mmCKJH"_s, u"TfrmCKJH"_s, "TfrmCKJHBill");
    pickPartner(s, "TfrmCKJHBill", u"华东五金"_s);
    clickCell(s, 1, 1)
        .Type(u"S00001"_s)
        .Key(Qt::Key_Return)
        .WaitModal("TfrmSelectSp")
        .Key(Qt::Key_Return)
        .WaitModal("TfrmCKJHBill")
        .Until(u"S00001 on line 1"_s, [] { return form()->strGrid->Cells(1, 1) == u"S00001"_s; });
    // The picker leaves the caret in 数量; the price typed over 单价.
    s.Type(qty).Key(Qt::Key_Return)
        .Check(u"the preset purchase price"_s,
               [] { return Money::Parse(form()->strGrid->Cells(7, 1)) == Money::Parse(u"6"_s); });
    // Typed even when it equals the preset 6, so both purchases take the same path. The second one
    // still finds 6 preset, the price kept with the goods, and replaces it with 6.6.
    typeOver(s, 7, 1, price);
    // Compared as amounts, so it does not matter how many decimals the grid shows. Saving waits
    // for both values to have reached the line.
    s.Until(u"quantity and price on line 1"_s, [qty, price] {
        TStringGrid* g = form()->strGrid;
        return Money::Parse(g->Cells(6, 1)) == Money::Parse(qty) && Money::Parse(g->Cells(7, 1)) == Money::Parse(price);
    });
    return saveAndReview(s, "TfrmCKJHBill");
}

// One slot holds the whole day because each step builds on what the steps before it stored: the
// sale needs the purchases' stock, the receipt needs the sale, and the backups must hold the
// result of them all.
class FirstDayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { JXC_REQUIRE_DESKTOP(); }

    // Each step has its own script and is run and checked before the next begins. QVERIFY2 and
    // QCOMPARE leave the function on a failure, so a later step does not run on wrong figures.
    void theFirstDay()
    {
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        DesktopBooks books(nullptr, settings);
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        // Step 1: the company's name on 企业信息设置 of the settings.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmSysSet"_s)
                .WaitModal("TfrmSysSet")
                .Until(u"a click on 企业信息设置"_s, [] {
                    TfrmSysSet* d = modal<TfrmSysSet>();
                    if (!d)
                        return false;
                    // The point is taken from the tab bar, in whose coordinates tabRect answers,
                    // and the tab is found through its page, so the order of the tabs does not
                    // matter.
                    QTabBar* bar = d->MainPage->tabBar();
                    XInput::Click(bar, bar->tabRect(d->MainPage->indexOf(d->tbCompany)).center());
                    return true;
                })
                .Until(u"the company page"_s, [] { return modal<TfrmSysSet>()->MainPage->currentWidget() == modal<TfrmSysSet>()->tbCompany; });
            fill(s, u"企业名称"_s, [] { return modal<TfrmSysSet>() ? modal<TfrmSysSet>()->edtName : nullptr; },
                 u"东方五金商行"_s)
                .Click(u"保存"_s, [] { return modal<TfrmSysSet>()->btnSave; })
                .AnswerBox(Qt::Key_Return)
                .AnswerBoxIfShown(Qt::Key_Return, 300)
                .Until(u"the settings closed"_s, [] {
                    // Each try looks for the window afresh: if the save has closed it there is
                    // nothing to click, and the step ends as soon as no modal window is left.
                    if (TfrmSysSet* d = modal<TfrmSysSet>())
                        d->btnClose->click(); // 关闭 when the save left it open
                    return !QApplication::activeModalWidget();
                });
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // Only the first box is compared, since a second one may have been answered. value(0)
            // gives an empty string when there was none, so the comparison fails instead of
            // reading past the end.
            QCOMPARE(s.AllBoxes().value(0), u"友情提示|参数已更改成功！"_s);
            QCOMPARE(books.Con().Scalar(u"SELECT CompanyName FROM ZlCompany"_s).toString(), u"东方五金商行"_s);
        }
        // Step 2: the units in 计量单位管理, each by 新增.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmDW"_s).WaitModal("TfrmGroup");
            // The loop only adds steps. Each round begins and ends with the units window in front,
            // so the two rounds can follow each other.
            for (const QString& unit : {u"盒"_s, u"包"_s}) {
                s.Click(u"新增"_s, [] { return modal<TfrmGroup>()->btnAdd; }).WaitModal("TfrmInputPrompt");
                fill(s, u"计量单位"_s,
                     [] { return modal<TfrmInputPrompt>() ? modal<TfrmInputPrompt>()->edtValue : nullptr; }, unit)
                    .Click(u"确定"_s, [] { return modal<TfrmInputPrompt>()->btnOK; })
                    .WaitModal("TfrmGroup")
                    .Until(u"%1 listed"_s.arg(unit), [unit] { return pickerRow(unit) >= 0; });
            }
            s.Click(u"关闭"_s, [] { return modal<TfrmGroup>()->btnClose; }).WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // The inner query sorts descending so that the order of the joined names is fixed: 盒
            // has the higher code point and comes before 包.
            QCOMPARE(books.Con().Scalar(u"SELECT group_concat(DWName, ',') FROM (SELECT DWName FROM ZlDW ORDER BY DWName DESC)"_s)
                         .toString(),
                     u"盒,包"_s);
        }
        // Step 2: the goods class in the class dialog, under 所有类别.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmCls"_s)
                .WaitModal("TfrmEditSpClass")
                .Until(u"a click on 所有类别"_s, [] {
                    auto* d = modal<TfrmEditSpClass>();
                    // While the dialog is missing, the tree is empty or its first item has no
                    // place yet, the step is tried again.
                    QTreeWidgetItem* root = d ? d->tvClass->topLevelItem(0) : nullptr;
                    if (!root || d->tvClass->visualItemRect(root).isEmpty())
                        return false;
                    XInput::Click(d->tvClass->viewport(), d->tvClass->visualItemRect(root).center());
                    return true;
                })
                .Until(u"所有类别 selected"_s, [] {
                    // The new class goes under the selected item, so the selection must have
                    // arrived before 新增下级分类 is clicked.
                    auto* d = modal<TfrmEditSpClass>();
                    return d && d->tvClass->selectedItems().value(0) == d->tvClass->topLevelItem(0);
                })
                .Click(u"新增下级分类"_s, [] { return modal<TfrmEditSpClass>()->btnAddSubClass; })
                .WaitModal("TfrmInputPrompt");
            fill(s, u"分类名称"_s, [] { return modal<TfrmInputPrompt>() ? modal<TfrmInputPrompt>()->edtValue : nullptr; },
                 u"五金配件"_s)
                .Click(u"确定"_s, [] { return modal<TfrmInputPrompt>()->btnOK; })
                .WaitModal("TfrmEditSpClass")
                .Until(u"五金配件 in the tree"_s, [] {
                    // The search is recursive because the new class is a child of 所有类别 and a
                    // search of the top level would miss it.
                    return !modal<TfrmEditSpClass>()->tvClass->findItems(u"五金配件"_s, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
                })
                .Click(u"关闭"_s, [] { return modal<TfrmEditSpClass>()->btnClose; })
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // The parent 0 shows that the class was put directly under 所有类别. No condition is
            // needed, as this is the only class stored.
            QCOMPARE(books.Con().Scalar(u"SELECT ClsName || '/' || ParentID FROM ZlSpClass"_s).toString(), u"五金配件/0"_s);
        }
        // Step 2: the handler in the employee editor.
        {
            DesktopScript s;
            // The employees' page is not a document list, so OpenListFromMenu does not fit.
            // OpenPage is asked for the page again in each step and its button is found by object
            // name.
            s.ChooseMenuItem(u"mmEmp"_s)
                .Until(u"the employees' page"_s, [&] { return books.Main()->OpenPage(u"TfrmZlEmployee"_s); })
                .Click(u"新增"_s,
                       [&] { return books.Main()->OpenPage(u"TfrmZlEmployee"_s)->findChild<QWidget*>(u"btnAdd"_s); })
                .WaitModal("TfrmEditEmployee");
            fill(s, u"姓名"_s, [] { return modal<TfrmEditEmployee>() ? modal<TfrmEditEmployee>()->edtName : nullptr; },
                 u"张三"_s)
                .Click(u"保存"_s, [] { return modal<TfrmEditEmployee>()->btnSave; })
                .AnswerBox(Qt::Key_Return)
                .WaitModal("TfrmEditEmployee")
                .Click(u"关闭"_s, [] { return modal<TfrmEditEmployee>()->btnClose; })
                .AnswerBoxIfShown(Qt::Key_Return, 300)
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            QCOMPARE(books.Con().Scalar(u"SELECT EmpName FROM ZlEmployee"_s).toString(), u"张三"_s);
        }
        // Step 3: the first goods typed into the goods editor, its class
        // chosen in the class dialog.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmSpInfo"_s)
                .Until(u"the goods' page"_s, [&] { return books.Main()->OpenPage(u"TfrmZlSp"_s); })
                .Click(u"新增"_s, [&] { return books.Main()->OpenPage(u"TfrmZlSp"_s)->findChild<QWidget*>(u"btnAdd"_s); })
                .WaitModal("TfrmEditSp");
            // Copied into the steps below; each call asks for the active window again, so it gives
            // null while the class dialog or the units list is in front of the editor.
            const auto sp = [] { return modal<TfrmEditSp>(); };
            // The code is drawn by the program when the settings say so.
            if (gAutoSpCode == 1)
                s.Until(u"the code S00001 drawn"_s, [sp] { return sp() && sp()->edtCode->text() == u"S00001"_s; });
            else
                fill(s, u"商品编号"_s, [sp] { return sp() ? sp()->edtCode : nullptr; }, u"S00001"_s);
            fill(s, u"商品条码"_s, [sp] { return sp() ? sp()->edtSn : nullptr; }, u"6900000000011"_s);
            fill(s, u"商品名称"_s, [sp] { return sp() ? sp()->edtName : nullptr; }, u"十字螺丝"_s);
            fill(s, u"商品规格"_s, [sp] { return sp() ? sp()->edtKG : nullptr; }, u"M4"_s);
            // The class dialog opens on top of the editor, and a double click on the class takes
            // it and brings the editor back. The class must have been made in step 2, or the
            // search finds nothing until time runs out.
            s.Click(u"所属类别's ..."_s, [sp] { return sp()->findChild<QWidget*>(u"btnCls"_s); })
                .WaitModal("TfrmEditSpClass")
                .Until(u"a double click on 五金配件"_s, [] {
                    auto* d = modal<TfrmEditSpClass>();
                    const QList<QTreeWidgetItem*> found =
                        d ? d->tvClass->findItems(u"五金配件"_s, Qt::MatchContains | Qt::MatchRecursive) : QList<QTreeWidgetItem*>();
                    if (found.isEmpty() || d->tvClass->visualItemRect(found.first()).isEmpty())
                        return false;
                    XInput::DoubleClick(d->tvClass->viewport(), d->tvClass->visualItemRect(found.first()).center());
                    return true;
                })
                .WaitModal("TfrmEditSp")
                .Until(u"the class taken"_s, [sp] { return sp()->cbbCls->text().contains(u"五金配件"_s); });
            // The same window that managed the units serves here as a picker: a double click on
            // the row of 盒 puts that unit into the editor.
            s.Click(u"计量单位's ..."_s, [sp] { return sp()->findChild<QWidget*>(u"btnDW"_s); });
            pickRow(s, "TfrmGroup", u"盒"_s)
                .WaitModal("TfrmEditSp")
                .Until(u"the unit taken"_s, [sp] { return sp()->edtDW->text() == u"盒"_s; });
            fill(s, u"预设进价"_s, [sp] { return sp() ? sp()->edtPrices : nullptr; }, u"6"_s);
            fill(s, u"预设售价"_s, [sp] { return sp() ? sp()->edtOutPrice : nullptr; }, u"15"_s)
                .Click(u"保存"_s, [sp] { return sp()->btnSave; })
                .AnswerBox(Qt::Key_Return)
                .WaitModal("TfrmEditSp")
                .Click(u"关闭"_s, [sp] { return sp()->btnClose; })
                .AnswerBoxIfShown(Qt::Key_Return, 300)
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // The texts are joined so that one comparison covers four fields; the prices below are
            // compared as Money, where the stored number of decimals has no effect.
            QCOMPARE(books.Con().Scalar(u"SELECT SpName || '/' || SpSn || '/' || SpKg || '/' || SpDw FROM ZlSpInfo "
                                        "WHERE SpCode = 'S00001'"_s).toString(),
                     u"十字螺丝/6900000000011/M4/盒"_s);
            QCOMPARE(value(u"SELECT SpPrice FROM ZlSpInfo WHERE SpCode = 'S00001'"_s), m("6"));
            QCOMPARE(value(u"SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = 'S00001'"_s), m("15"));
            // A new goods starts without stock; the 100 and 150 of step 6 rest on this zero.
            QCOMPARE(value(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00001'"_s), m("0"));
        }
        // Step 3: the next goods from the template workbook, through 导入.
        {
            // The folder and the workbook are deleted at the end of this block, so the script that
            // reads the file has to run inside it.
            QTemporaryDir work;
            const QString workbook = work.filePath(u"goods.xlsx"_s); // typed: the keyboard has ASCII only
            QVERIFY(writeGoodsWorkbook(workbook));
            const auto dlg = [] { return modal<TfrmExcelToSp>(); };
            DesktopScript s;
            // The goods' page is still open from the step before, so no menu item is chosen. On
            // this page the button that opens the import is the one named btnPrint.
            s.Until(u"the goods' page"_s, [&] { return books.Main()->OpenPage(u"TfrmZlSp"_s); })
                .Click(u"导入"_s, [&] { return books.Main()->OpenPage(u"TfrmZlSp"_s)->findChild<QWidget*>(u"btnPrint"_s); })
                .WaitModal("TfrmExcelToSp")
                .Click(u"打开要导入的EXCEL文件"_s, [dlg] { return dlg()->btnExcel; })
                .WaitModal("QFileDialog")
                .WaitFocus(u"the file name field"_s, [] {
                    // fileNameEdit is the object name in Qt's own file dialog; a native dialog of
                    // the desktop would have no such child.
                    QWidget* d = QApplication::activeModalWidget();
                    return d ? d->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
                })
                .Type(workbook)
                .Key(Qt::Key_Return)
                .WaitModal("TfrmExcelToSp")
                .Until(u"the sheet shown"_s, [dlg] {
                    return dlg() && dlg()->cbbSheet->currentText() == u"Sheet1"_s && dlg()->DBGrid->model()->rowCount() == 1;
                });
            // Each pair is a combo box of the dialog and the item to choose in it. Seven choose a
            // column title of the workbook; the last chooses the class itself, 五金配件, which applies
            // to the imported goods.
            for (const auto& [box, title] : std::initializer_list<std::pair<QString, QString>>{
                     {u"cbbSpCode"_s, u"商品编码"_s}, {u"cbbSpName"_s, u"商品名称"_s}, {u"cbbSpSn"_s, u"商品条码"_s},
                     {u"cbbSpKg"_s, u"规格型号"_s}, {u"cbbSpDw"_s, u"计量单位"_s}, {u"cbbSpInPrice"_s, u"预设进价"_s},
                     {u"cbbSpOutPrice"_s, u"预设售价"_s}, {u"cbbSpClass"_s, u"五金配件"_s}})
                chooseItem(s, box, [dlg, box] { return dlg() ? dlg()->Box(box) : nullptr; }, title);
            s.Click(u"开始导入"_s, [dlg] { return dlg()->btnYes; })
                .AnswerBox(Qt::Key_Return)
                .WaitNoModal();
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            // The subquery can give the class without a condition because there is just one. The
            // state 启用 is not in the workbook, so it shows what the import adds by itself.
            QCOMPARE(books.Con().Scalar(u"SELECT SpName || '/' || SpSn || '/' || SpKg || '/' || SpDw || '/' || SpState FROM ZlSpInfo "
                                        "WHERE SpCode = 'S00002' AND SpClass = (SELECT MainID FROM ZlSpClass)"_s).toString(),
                     u"六角螺母/6900000000028/M6/包/启用"_s);
            QCOMPARE(value(u"SELECT SpPrice FROM ZlSpInfo WHERE SpCode = 'S00002'"_s), m("2.5"));
            QCOMPARE(value(u"SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = 'S00002'"_s), m("4"));
            // The import brings in goods data without stock, and S00002 stays at zero until the
            // end of the day, as kDay expects.
            QCOMPARE(value(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00002'"_s), m("0"));
        }
        // Step 4: the supplier and the customer in the partner editor.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmCustom"_s)
                .Until(u"the partners' page"_s, [&] { return books.Main()->OpenPage(u"TfrmZlCustom"_s); })
                .Click(u"新增"_s,
                       [&] { return books.Main()->OpenPage(u"TfrmZlCustom"_s)->findChild<QWidget*>(u"btnAdd"_s); })
                .WaitModal("TfrmEditCustom");
            // Expects the editor in front with an empty record and leaves it so after the save,
            // which is why it can be called twice without opening the editor again. Where the
            // program draws the codes, the given code is awaited instead of typed, so the calls
            // must come in code order.
            const auto partner = [&s](const QString& code, const QString& name, bool supplier) {
                if (gAutoCusCode == 1)
                    s.Until(u"the code %1 drawn"_s.arg(code), [code] {
                        return modal<TfrmEditCustom>() && modal<TfrmEditCustom>()->edtCode->text() == code;
                    });
                else
                    fill(s, u"编号"_s,
                         [] { return modal<TfrmEditCustom>() ? modal<TfrmEditCustom>()->edtCode : nullptr; }, code);
                fill(s, u"名称"_s, [] { return modal<TfrmEditCustom>() ? modal<TfrmEditCustom>()->edtName : nullptr; },
                     name)
                    .Click(supplier ? u"供应商"_s : u"客户"_s, [supplier] {
                        // The two buttons are brought to one type so that the lambda has a single
                        // result type.
                        TfrmEditCustom* e = modal<TfrmEditCustom>();
                        return static_cast<QWidget*>(supplier ? e->btnGy : e->btnKh);
                    })
                    .Click(u"保存"_s, [] { return modal<TfrmEditCustom>()->btnSave; })
                    .AnswerBox(Qt::Key_Return)
                    .WaitModal("TfrmEditCustom");
            };
            partner(u"K00001"_s, u"华东五金"_s, true);
            partner(u"K00002"_s, u"城南建材"_s, false);
            s.Click(u"关闭"_s, [] { return modal<TfrmEditCustom>()->btnClose; })
                .AnswerBoxIfShown(Qt::Key_Return, 300)
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // Sorted by code, so the supplier K00001 comes first. The type stored with each name
            // shows which of the two buttons was taken.
            QCOMPARE(books.Con().Scalar(u"SELECT group_concat(CusName || ':' || CusType, ',') FROM "
                                        "(SELECT CusName, CusType FROM ZlCustom ORDER BY CusCode)"_s).toString(),
                     u"华东五金:供应商,城南建材:客户"_s);
        }
        // Step 5: the bank account and the cash account in the account editor.
        {
            DesktopScript s;
            s.ChooseMenuItem(u"mmBank"_s)
                .Until(u"the accounts' page"_s, [&] { return books.Main()->OpenPage(u"TfrmZlBank"_s); })
                .Click(u"新增"_s, [&] { return books.Main()->OpenPage(u"TfrmZlBank"_s)->findChild<QWidget*>(u"btnAdd"_s); })
                .WaitModal("TfrmEditBank");
            // Works like `partner` above: one editor stays open for both accounts, and each call
            // ends with it in front again.
            const auto account = [&s](const QString& name, const QString& number, const QString& opening) {
                fill(s, u"帐户名称"_s, [] { return modal<TfrmEditBank>() ? modal<TfrmEditBank>()->edtName : nullptr; }, name);
                fill(s, u"银行帐号"_s, [] { return modal<TfrmEditBank>() ? modal<TfrmEditBank>()->edtCode : nullptr; },
                     number);
                fill(s, u"期初余额"_s,
                     [] { return modal<TfrmEditBank>() ? modal<TfrmEditBank>()->edtInitMoney : nullptr; }, opening)
                    .Click(u"保存"_s, [] { return modal<TfrmEditBank>()->btnSave; })
                    .AnswerBox(Qt::Key_Return)
                    .WaitModal("TfrmEditBank");
            };
            account(u"工商银行"_s, u"6222000011112222"_s, u"5000"_s);
            account(u"现金"_s, u"现金"_s, u"500"_s);
            s.Click(u"关闭"_s, [] { return modal<TfrmEditBank>()->btnClose; })
                .AnswerBoxIfShown(Qt::Key_Return, 300)
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // The opening balance is kept apart from BankMoney, which stays 0 for both accounts.
            // That is why the receipt later leaves 450 in 现金 and not 950.
            QCOMPARE(value(u"SELECT BankInitMoney FROM ZlBank WHERE BankName = '工商银行'"_s), m("5000"));
            QCOMPARE(value(u"SELECT BankInitMoney FROM ZlBank WHERE BankName = '现金'"_s), m("500"));
            QCOMPARE(value(u"SELECT SUM(BankMoney) FROM ZlBank"_s), m("0"));
        }
        // These two query the database at each call, so the same names give the figures after each
        // step and not those of this moment.
        const auto stock = [] { return value(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00001'"_s); };
        const auto cost = [] { return value(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'S00001'"_s); };

        // Step 6: 100 at 6.00, then 50 at 6.60: the moving average.
        {
            DesktopScript s;
            purchase(s, u"100"_s, u"6"_s);
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            // Exactly two boxes, in this order: a warning or a third box during the purchase would
            // fail here.
            QCOMPARE(s.AllBoxes(), (QStringList{kAsk, kReviewed}));
            QCOMPARE(stock(), m("100"));
            QCOMPARE(cost(), m("6"));
        }
        {
            DesktopScript s;
            purchase(s, u"50"_s, u"6.6"_s);
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            QCOMPARE(stock(), m("150"));
            // The average weighs both purchases by quantity: (100 × 6.00 + 50 × 6.60) / 150 = 930
            // / 150 = 6.20.
            QCOMPARE(cost(), m("6.2"));
        }

        // Step 7: the sale's goods from the barcode field, 30 at the preset 15.00.
        {
            DesktopScript s;
            newDocument(s, u"mmSXCH"_s, u"TfrmSXCH"_s, "TfrmSXCHBill");
            // The code cell and the goods picker are not used in this document; the scan alone has
            // to find the goods and bring the preset price.
            pickPartner(s, "TfrmSXCHBill", u"城南建材"_s)
                .Click(u"扫描条码"_s, [] { return form()->edtSn; })
                .Type(u"6900000000011"_s)
                .Key(Qt::Key_Return)
                .Until(u"the scanned goods on line 1"_s, [] { return form()->strGrid->Cells(1, 1) == u"S00001"_s; })
                .Check(u"the preset sale price"_s,
                       [] { return Money::Parse(form()->strGrid->Cells(7, 1)) == Money::Parse(u"15"_s); });
            // The line already holds the quantity that came with the scan, so 30 must replace it
            // and not be typed behind it.
            typeOver(s, 6, 1, u"30"_s);
            s.Until(u"30 on line 1"_s, [] { return Money::Parse(form()->strGrid->Cells(6, 1)) == Money::Parse(u"30"_s); });
            saveAndReview(s, "TfrmSXCHBill");
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            // 150 − 30 = 120. Selling takes goods out at the average cost and so leaves the 6.20
            // as it was.
            QCOMPARE(stock(), m("120"));
            QCOMPARE(cost(), m("6.2"));
            // 30 × 15.00 = 450.00.
            QCOMPARE(value(u"SELECT BillMoney FROM SXCH"_s), m("450"));
            // What is left to receive is the bill less NotGetMoney and GetedMoney. All 450 is open
            // after the sale, and step 8 has to bring it to 0.
            QCOMPARE(value(u"SELECT BillMoney - NotGetMoney - GetedMoney FROM SXCH WHERE IsSH = 1"_s), m("450"));
        }

        // Step 8: the receipt into 现金 settles the sale.
        {
            DesktopScript s;
            newDocument(s, u"mmSXSK"_s, u"TfrmSXSK"_s, "TfrmSXSKBill");
            pickPartner(s, "TfrmSXSKBill", u"城南建材"_s)
                .Click(u"结算帐户"_s, [] { return form()->findChild<TBankComboBox*>(u"cbbBank"_s); })
                .Until(u"the accounts listed"_s, [] {
                    // The click that follows is a Do step, which does not report whether it
                    // succeeded, so the list must be open and hold 现金 before it runs.
                    auto* b = form() ? form()->findChild<TBankComboBox*>(u"cbbBank"_s) : nullptr;
                    return b && b->view()->isVisible() && b->findText(u"现金"_s, Qt::MatchContains) >= 0;
                })
                .Do(u"a click on 现金"_s, [] {
                    auto* b = form()->findChild<TBankComboBox*>(u"cbbBank"_s);
                    const QModelIndex i = b->model()->index(b->findText(u"现金"_s, Qt::MatchContains), 0);
                    XInput::Click(b->view()->viewport(), b->view()->visualRect(i).center());
                })
                .Until(u"现金 chosen"_s, [] {
                    // Read through AccountText, which the wait expects to contain the account's
                    // name once the choice has been taken.
                    return form()->findChild<TBankComboBox*>(u"cbbBank"_s)->AccountText().contains(u"现金"_s);
                });
            // Enter in the empty code cell opens the list of bills to settle. The empty text given
            // to pickRow takes its first row, which is the sale of step 7.
            clickCell(s, 1, 1).Key(Qt::Key_Return);
            pickRow(s, "TfrmSelectBill", QString())
                .WaitModal("TfrmSXSKBill")
                .Until(u"the sale's 450.00 to receive"_s,
                       [] { return Money::Parse(form()->strGrid->Cells(8, 1)) == Money::Parse(u"450"_s); });
            saveAndReview(s, "TfrmSXSKBill");
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            // 450 billed less 450 received leaves 0.
            QCOMPARE(value(u"SELECT BillMoney - NotGetMoney - GetedMoney FROM SXCH"_s), m("0"));
            // The receipt's 450.00 moved into 现金, nothing into the bank.
            QCOMPARE(value(u"SELECT BankMoney FROM ZlBank WHERE BankName = '现金'"_s), m("450"));
            QCOMPARE(value(u"SELECT BankMoney FROM ZlBank WHERE BankName = '工商银行'"_s), m("0"));
        }

        // Step 9: the count file: 118 counted where 120 are kept.
        QTemporaryDir dir;
        // This folder lasts until the end of the slot: the count file is read from it here, and
        // the backup of step 11 is written into it.
        const QString countFile = dir.filePath(u"count.txt"_s);
        {
            // The block closes the file, which writes out its buffer, before the program opens it.
            QFile f(countFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One line holds a barcode, a comma and the counted quantity, so the import has to be
            // told that the separator is the comma.
            f.write("6900000000011,118\n");
        }
        {
            DesktopScript s;
            newDocument(s, u"mmKCPD"_s, u"TfrmKCPD"_s, "TfrmKCPDBill")
                .Click(u"导入盘点机数据"_s, [] { return qobject_cast<TfrmKCPDBill*>(form())->BitBtn1; })
                .AnswerBox(Qt::Key_Return) // told that the lines typed so far make way
                .WaitModal("TfrmExportInPD")
                .Click(u"the separator"_s,
                       [] { return qobject_cast<TfrmExportInPD*>(QApplication::activeModalWidget())->ComboBox1; })
                .Until(u"a click on 逗号"_s, [] {
                    // The dialog is looked for among the visible top-level windows and not as the
                    // active modal window, so it is found even while the dropped list of the combo
                    // box is open in front of it.
                    QComboBox* b = nullptr;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* d = qobject_cast<TfrmExportInPD*>(w); d && d->isVisible())
                            b = d->ComboBox1;
                    if (!b || !b->view()->isVisible())
                        return false;
                    // Here the item is matched by its whole text, and the click goes to the list's
                    // viewport, the coordinates that visualRect gives.
                    const QModelIndex i = b->model()->index(b->findText(u"逗号"_s), 0);
                    XInput::Click(b->view()->viewport(), b->view()->visualRect(i).center());
                    return true;
                })
                .Until(u"the comma chosen"_s, [] {
                    auto* d = qobject_cast<TfrmExportInPD*>(QApplication::activeModalWidget());
                    return d && d->ComboBox1->currentText() == u"逗号"_s;
                })
                .Click(u"导入TXT文件"_s,
                       [] { return qobject_cast<TfrmExportInPD*>(QApplication::activeModalWidget())->BitBtn1; })
                .WaitModal("QFileDialog")
                .WaitFocus(u"the file name field"_s, [] {
                    QWidget* d = QApplication::activeModalWidget();
                    return d ? d->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
                })
                .Type(countFile)
                .Key(Qt::Key_Return)
                .WaitModal("TfrmExportInPD")
                .Until(u"one row read"_s, [] {
                    // The file has one line, so one row must have been read before 生成盘点 turns the
                    // rows into the document.
                    auto* d = qobject_cast<TfrmExportInPD*>(QApplication::activeModalWidget());
                    return d && d->Rows().size() == 1;
                })
                .Click(u"生成盘点"_s,
                       [] { return qobject_cast<TfrmExportInPD*>(QApplication::activeModalWidget())->BitBtn2; })
                .WaitModal("TfrmKCPDBill")
                .Until(u"118 counted on line 1"_s, [] {
                    // The file holds the barcode, the line the goods code: seeing S00001 with 118
                    // shows that the barcode was resolved and the quantity put into its column.
                    TStringGrid* g = form()->strGrid;
                    return g->Cells(1, 1) == u"S00001"_s && Money::Parse(g->Cells(6, 1)) == Money::Parse(u"118"_s);
                });
            saveAndReview(s, "TfrmKCPDBill");
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            QCOMPARE(s.AllBoxes().value(0), u"友情提示|提示：导入盘点机数据将会覆盖当前表格数据。"_s);
            // The review replaces the kept stock by the counted one. The two missing pieces leave
            // at the average cost, which therefore stays 6.20.
            QCOMPARE(stock(), m("118"));
            QCOMPARE(cost(), m("6.2"));
            QCOMPARE(value(u"SELECT SpPdQty FROM KCPD_2"_s), m("118"));
            QCOMPARE(value(u"SELECT SpSysQty FROM KCPD_2"_s), m("120"));
            // The difference is counted less kept: 118 − 120 = −2. Its sign matters, since step 10
            // adds it to the other moves of the goods.
            QCOMPARE(value(u"SELECT SpQty FROM KCPD_2"_s), m("-2"));
        }

        // Step 10: the day's figures on the report pages and the overview
        // are those of the stored documents.
        {
            const Money sales = value(u"SELECT SUM(BillMoney) FROM SXCH WHERE IsSH = 1"_s);
            // 30 × 6.20 = 186, which makes the profit of the day 450 − 186 = 264. The cost may be
            // read this late because the count did not change it.
            const Money saleCost = cost().MulInt(30); // the sale's 30 at the moving average
            QCOMPARE(sales, m("450"));
            // Filled while the script runs and read after it, when the pages are still open.
            TfrmReportPage* detail = nullptr;
            TfrmReportPage* day = nullptr;
            TfrmReportPage* profit = nullptr;
            TfrmReportPage* stockLines = nullptr;
            TfrmJYGK* overview = nullptr;
            DesktopScript s;
            // The expected rows follow from the day: one sale line, one day with sales, one goods
            // sold, and four stock moves, namely two purchases, the sale and the count.
            runReport(s, u"mmSXCHDetail"_s, u"TfrmSXCHDetail"_s, 1, &detail);
            runReport(s, u"mmDaySaleReport"_s, u"TfrmDaySale"_s, 1, &day);
            runReport(s, u"mmSpCos"_s, u"TfrmCountSpCos"_s, 1, &profit);
            runReport(s, u"mmInOutDetail"_s, u"TfrmInOutDetail"_s, 4, &stockLines);
            s.ChooseMenuItem(u"mmJYGK"_s).Until(u"the overview's sales"_s, [&] {
                // OpenPage can give the page before its figures are there, so the step waits until
                // both tiles show a text.
                overview = qobject_cast<TfrmJYGK*>(books.Main()->OpenPage(u"TfrmJYGK"_s));
                return overview && overview->isVisible() && !overview->TileText(TOverviewTile::Sales).isEmpty() &&
                       !overview->TileText(TOverviewTile::Profit).isEmpty();
            });
            QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
            // Moves the report to its first row before reading, which is enough here because the
            // reports read this way have exactly one row.
            const auto field = [](TfrmReportPage* p, const QString& name) {
                p->Rows().First();
                return p->Rows().FieldByName(name).AsMoney();
            };
            QCOMPARE(field(day, u"总销售数量"_s), m("30"));
            QCOMPARE(field(day, u"总销售金额"_s), sales);
            QCOMPARE(field(profit, u"销售总数量"_s), m("30"));
            QCOMPARE(field(profit, u"销售总金额"_s), sales);
            QCOMPARE(field(profit, u"销售总成本"_s), saleCost);
            QCOMPARE(field(profit, u"商品利润"_s), sales - saleCost);
            // The four moves of S00001 on the stock detail come to the stored stock.
            QStringList moves;
            Money moved;
            // The moves are collected as text to compare each one, and summed as Money to compare
            // the total.
            for (stockLines->Rows().First(); !stockLines->Rows().Eof(); stockLines->Rows().Next()) {
                const Money q = stockLines->Rows().FieldByName(u"库存变动"_s).AsMoney();
                moves << q.ToString();
                moved += q;
            }
            // The report's order is not part of the test, so the moves are sorted. The sort is by
            // text, which puts −2 before −30 and 100 before 50.
            moves.sort();
            QCOMPARE(moves, (QStringList{u"-2"_s, u"-30"_s, u"100"_s, u"50"_s}));
            // 100 + 50 − 30 − 2 = 118, the stock that the count left.
            QCOMPARE(moved, stock());
            QCOMPARE(Money::Parse(overview->TileText(TOverviewTile::Sales)), sales);
            QCOMPARE(Money::Parse(overview->TileText(TOverviewTile::Profit)), sales - saleCost);
            // Reading reports must not bring up a message; if one came, its text is printed as the
            // reason of the failure.
            QVERIFY2(s.AllBoxes().isEmpty(), qPrintable(s.AllBoxes().join(u'\n')));
        }

        // Step 11: 备份当前账套数据 into a file of the operator's choice,
        // which holds the day.
        const QString backup = dir.filePath(u"firstday.MDB"_s);
        {
            // The menu item leads straight to the file dialog. The typed path is absolute and pure
            // ASCII, so it does not depend on the folder the dialog opens in.
            DesktopScript s;
            s.ChooseMenuItem(u"mmBackup"_s)
                .WaitModal("QFileDialog")
                .WaitFocus(u"the file name field"_s, [] {
                    QWidget* d = QApplication::activeModalWidget();
                    return d ? d->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
                })
                .Type(backup)
                .Key(Qt::Key_Return)
                .AnswerBox(Qt::Key_Return)
                .WaitNoModal();
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            QCOMPARE(s.AllBoxes(), QStringList{u"友情提示|已成功备份当前账套。"_s});
        }
        // The backup is opened as an account set of its own and read back, so a file that was made
        // but lacks a step of the day fails here.
        QCOMPARE(dayIn(backup), kDay);

        // Step 11: 退出系统, 备份退出: the account set copied into the backup
        // folder of the settings, then the program ends.
        TfrmMain::ConfirmExit = ConfirmProgramExit;
        // The main window is closed while the script is still running; without this, Qt would end
        // the application's event loop with its last window.
        QApplication::setQuitOnLastWindowClosed(false);
        // Runs when the slot is left, on a failed check too, so the exit question and the quitting
        // are back as they were for tests that follow.
        const auto restore = qScopeGuard([] {
            TfrmMain::ConfirmExit = {};
            QApplication::setQuitOnLastWindowClosed(true);
        });
        // The folder must exist before the exit, as the new backup is recognised by comparing its
        // contents before and after.
        const QDir folder(gAutoDir.trimmed());
        QVERIFY2(folder.exists(), qPrintable(gAutoDir));
        // The program chooses the file name itself, so the names already there are noted and taken
        // off the later list.
        const QStringList before = folder.entryList({u"*.MDB"_s}, QDir::Files);
        {
            DesktopScript s;
            // The box after 备份退出 reports the backup and must be answered before the main window
            // closes, which is the sign that the exit went through.
            s.ChooseMenuItem(u"mmOut"_s)
                .WaitModal("TfrmClose")
                .Click(u"备份退出"_s, [] { return modal<TfrmClose>()->SpeedButton3; })
                .AnswerBox(Qt::Key_Return)
                .Until(u"the main window closed"_s, [&] { return !books.Main()->isVisible(); });
            QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
            // Only the beginning is compared, because the rest of the message names the place of
            // the file.
            QVERIFY2(s.AllBoxes().value(0).startsWith(u"友情提示|数据已成功备份至："_s), qPrintable(s.AllBoxes().join(u'\n')));
        }
        QStringList made = folder.entryList({u"*.MDB"_s}, QDir::Files);
        for (const QString& f : before)
            made.removeAll(f);
        // Must stand before made.first(), which needs a list that is not empty. It also fails if
        // the exit wrote more than one backup.
        QCOMPARE(made.size(), 1);
        // Both backups are held against the same kDay, so the copy made on exit must agree with
        // the one the operator named.
        QCOMPARE(dayIn(folder.filePath(made.first())), kDay);
    }
};

JXC_TEST(FirstDayTest)

} // namespace tst_FirstDayTest

#include "tst_FirstDayTest.moc"

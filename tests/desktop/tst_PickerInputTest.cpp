// The pickers of the line grid in every entry form, as the operator uses
// them on the desktop: opened by Enter in the first column, by the "..."
// over the cell and by a double click on a cell that opens one (also on a
// line already filled), answered by keys sent to whatever has the focus or
// by a double click on a row. After each, the digits typed next must land
// in the cell the form's Enter order names on the line the picker filled,
// not in the grid's own keyboard search (which jumped to another line and
// replaced its amount), and the program must outlive the double click
// whose picker closes the cell editor the click came from. In the goods
// forms, 确定 in the picker of the keyword search takes the current row.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseBillInputForm.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <utility>

namespace tst_PickerInputTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

enum class Picker { Goods, Fee, Documents };

// One entry form: where it is opened, its picker, and the column whose
// editor takes the keys after a picker (the next in its Enter order).
struct Form {
    QString menuItem, pageClass;
    const char* formClass;
    Picker picker;
    bool partner; // the partner is chosen before the lines
    int typedCol;
};

TfrmBaseBillInput* activeForm() { return qobject_cast<TfrmBaseBillInput*>(QApplication::activeModalWidget()); }

const char* pickerClass(Picker p)
{
    switch (p) {
    case Picker::Goods: return "TfrmSelectSp";
    case Picker::Fee: return "TfrmSelectFee";
    case Picker::Documents: return "TfrmSelectBill";
    }
    return "";
}

// Presses `key` until the focus is on what `target` names (a person
// tabbing to a control), a press at most every 200 ms.
DesktopScript& keyUntilFocus(DesktopScript& s, const QString& what, int key, std::function<QWidget*()> target)
{
    auto last = std::make_shared<qint64>(0);
    return s.Until(u"%1 reached by keys"_s.arg(what), [=] {
        QWidget* t = target();
        if (t && QApplication::focusWidget() == t)
            return true;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (t && now - *last >= 200) {
            *last = now;
            XInput::Key(key);
        }
        return false;
    });
}

// The picker answered with row `row` (0-based, as it lists them): by keys
// (Down to the row, then what takes it) or by a double click on the row.
DesktopScript& answerPicker(DesktopScript& s, Picker p, int row, bool byMouse)
{
    s.WaitModal(pickerClass(p))
        .Until(u"the picker lists row %1"_s.arg(row), [row] {
            DataGrid* g = PickerGrid();
            return g && g->model()->rowCount() > row;
        });
    if (byMouse) {
        return s.Until(u"a double click on row %1 of the picker"_s.arg(row), [row] {
            DataGrid* g = PickerGrid();
            const QList<int> shown = g->VisibleColumns();
            const QModelIndex i = g->model()->index(row, shown.isEmpty() ? 0 : g->horizontalHeader()->logicalIndex(shown.first()));
            const QRect r = g->visualRect(i);
            if (r.isEmpty())
                return false;
            XInput::DoubleClick(g->viewport(), r.center());
            return true;
        });
    }
    keyUntilFocus(s, u"the picker's grid"_s, Qt::Key_Tab, [] { return static_cast<QWidget*>(PickerGrid()); });
    if (p == Picker::Documents) {
        // From the unmarked first row, Down marks each row it reaches; the
        // choice is confirmed on the button before the grid.
        for (int i = 0; i < row; ++i)
            s.Key(Qt::Key_Down);
        s.Until(u"row %1 marked"_s.arg(row), [row] {
            DataGrid* g = PickerGrid();
            return g && g->selectionModel()->isRowSelected(row, {});
        });
        keyUntilFocus(s, u"确认选择"_s, Qt::Key_Backtab, [] {
            QWidget* m = QApplication::activeModalWidget();
            return m ? static_cast<QWidget*>(m->findChild<QPushButton*>(u"btnSelect"_s)) : nullptr;
        });
        return s.Key(Qt::Key_Space);
    }
    for (int i = 0; i < row; ++i)
        s.Key(Qt::Key_Down);
    return s.Until(u"row %1 current"_s.arg(row), [row] {
                 DataGrid* g = PickerGrid();
                 return g && g->currentIndex().row() == row;
             })
        .Key(Qt::Key_Return);
}

// Back in the form after a picker: line `row` is filled, the digits typed
// go into the editor of column `col` on it.
DesktopScript& typedLands(DesktopScript& s, const Form& f, int row, const QString& digits)
{
    const int col = f.typedCol;
    // A goods line's code may be the keyword typed: its name is the pick's.
    const int filled = f.picker == Picker::Goods ? 2 : 1;
    return s.WaitModal(f.formClass)
        .Until(u"line %1 filled by the picker"_s.arg(row),
               [row, filled] { return activeForm() && !activeForm()->strGrid->Cells(filled, row).trimmed().isEmpty(); })
        .Type(digits)
        .Until(u"\"%1\" typed into column %2 of line %3"_s.arg(digits).arg(col).arg(row), [=] {
            TStringGrid* g = activeForm()->strGrid;
            return g->Col() == col && g->Row() == row && g->Cells(col, row) == digits && g->OpenEditor() &&
                   QApplication::focusWidget() == g->OpenEditor();
        }, 3000);
}

DesktopScript& clickCell(DesktopScript& s, int col, int row)
{
    return s.Until(u"a click on cell %1 of line %2"_s.arg(col).arg(row), [col, row] {
        TfrmBaseBillInput* f = activeForm();
        if (!f)
            return false;
        XInput::Click(f->strGrid, f->strGrid->CellRect(col, row).center());
        return true;
    }).Until(u"cell %1 of line %2 current"_s.arg(col).arg(row), [col, row] {
        TStringGrid* g = activeForm()->strGrid;
        return g->Col() == col && g->Row() == row;
    });
}

DesktopScript& doubleClickCell(DesktopScript& s, int col, int row)
{
    return s.Until(u"a double click on cell %1 of line %2"_s.arg(col).arg(row), [col, row] {
        TfrmBaseBillInput* f = activeForm();
        if (!f)
            return false;
        XInput::DoubleClick(f->strGrid, f->strGrid->CellRect(col, row).center());
        return true;
    });
}

void addPickerRows()
{
    TAdoConnection& con = dm->ADOCon;
    // Six goods in code order (the picker's order): S00001, S00002 and these.
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpPrice, SpOutPrice, SpCount) VALUES "
                "('S00003', '平垫圈', 'M4', '包', '启用', 10000, 20000, 50000), "
                "('S00004', '弹簧垫', 'M5', '包', '启用', 10000, 20000, 50000), "
                "('S00005', '膨胀螺栓', 'M8', '个', '启用', 30000, 50000, 50000), "
                "('S00006', '自攻钉', 'ST3', '盒', '启用', 20000, 30000, 50000)"_s);
    for (const QString& fee : {u"房租"_s, u"水电费"_s, u"运费"_s, u"利息"_s, u"杂费"_s})
        con.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES (:n)"_s, {{u"n"_s, fee}});
    // Six open documents of the partner on each side: sales for receipts,
    // purchases for payments.
    for (const auto& [table, prefix] : {std::pair{u"SXCH"_s, u"SX"_s}, std::pair{u"CKJH"_s, u"JH"_s}})
        for (int n = 1; n <= 6; ++n)
            con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                        "VALUES (:c, :d, 'K00001', '华东五金', :m, 0, 0, 1)"_s.arg(table),
                        {{u"c"_s, u"%1.20260101-%2"_s.arg(prefix).arg(n, 5, 10, QChar(u'0'))},
                         {u"d"_s, QDate::currentDate()},
                         {u"m"_s, Money::FromInt(100 * n).toVariant()}});
}

} // namespace
} // namespace tst_PickerInputTest

Q_DECLARE_METATYPE(tst_PickerInputTest::Picker)

namespace tst_PickerInputTest {

class PickerInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
    }

    void everyPickerOfTheLineGrid_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QByteArray>("formClass");
        QTest::addColumn<Picker>("picker");
        QTest::addColumn<bool>("partner");
        QTest::addColumn<int>("typedCol");
        // The line table where a saved document's quantities are read back
        // (the trading kinds; empty: not saved).
        QTest::addColumn<QString>("lineTable");
        const auto row = [](const char* tag, const QString& item, const QString& page, const char* form, Picker p,
                            bool partner, int col, const QString& lineTable = QString()) {
            QTest::newRow(tag) << item << page << QByteArray(form) << p << partner << col << lineTable;
        };
        // Goods forms: after a picker, 数量 (实际库存 when counting).
        row("purchase", u"mmCKJH"_s, u"TfrmCKJH"_s, "TfrmCKJHBill", Picker::Goods, true, 6, u"CKJH_2"_s);
        row("purchase return", u"mmCKTH"_s, u"TfrmCKTH"_s, "TfrmCKTHBill", Picker::Goods, true, 6, u"CKTH_2"_s);
        row("sale", u"mmSXCH"_s, u"TfrmSXCH"_s, "TfrmSXCHBill", Picker::Goods, true, 6, u"SXCH_2"_s);
        row("sales return", u"mmSXTH"_s, u"TfrmSXTH"_s, "TfrmSXTHBill", Picker::Goods, true, 6, u"SXTH_2"_s);
        row("other stock-in", u"mmRKDJ"_s, u"TfrmSPRK"_s, "TfrmSPRKBill", Picker::Goods, false, 6);
        row("other stock-out", u"mmCKDJ"_s, u"TfrmSPCK"_s, "TfrmSPCKBill", Picker::Goods, false, 6);
        row("stocktaking", u"mmKCPD"_s, u"TfrmKCPD"_s, "TfrmKCPDBill", Picker::Goods, false, 6);
        // Income and expense: the amount.
        row("income", u"mmSRDJ"_s, u"TfrmSRDJ"_s, "TfrmSRDJBill", Picker::Fee, false, 2);
        row("expense", u"mmZCDJ"_s, u"TfrmZCDJ"_s, "TfrmZCDJBill", Picker::Fee, false, 2);
        // Receipts and payments: 本次收款 / 本次付款.
        row("receipt", u"mmSXSK"_s, u"TfrmSXSK"_s, "TfrmSXSKBill", Picker::Documents, true, 8);
        row("payment", u"mmCKFK"_s, u"TfrmJHFK"_s, "TfrmJHFKBill", Picker::Documents, true, 8);
    }
    void everyPickerOfTheLineGrid()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, pageClass);
        QFETCH(QByteArray, formClass);
        QFETCH(Picker, picker);
        QFETCH(bool, partner);
        QFETCH(int, typedCol);
        QFETCH(QString, lineTable);
        const Form f{menuItem, pageClass, formClass.constData(), picker, partner, typedCol};
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        DesktopBooks books(nullptr, settings);
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        addPickerRows();
        const bool goods = picker == Picker::Goods;

        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, menuItem, pageClass, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
        s.WaitModal(f.formClass);
        if (partner) {
            s.Click(u"the partner's ..."_s, [] { return PickerButton(activeForm()->findChild<QWidget*>(u"edtCustomName"_s)); })
                .WaitModal("TfrmSelectCustom")
                .Key(Qt::Key_Return)
                .WaitModal(f.formClass);
        }

        // Line 1: Enter in the first column (a goods form searches for the
        // code typed there), the picker answered by keys.
        clickCell(s, 1, 1);
        if (goods)
            s.Type(u"S00005"_s);
        s.Key(Qt::Key_Return);
        answerPicker(s, picker, goods ? 0 : 1, false);
        typedLands(s, f, 1, u"41"_s);

        // Line 2: the "..." over the first column, answered by keys.
        clickCell(s, 1, 2)
            .Click(u"the ... over the cell"_s, [] { return static_cast<QWidget*>(activeForm()->btnSelectSP); });
        answerPicker(s, picker, goods ? 1 : 2, false);
        typedLands(s, f, 2, u"42"_s);

        // Line 3: a double click on the first column, answered by a double
        // click on a row.
        doubleClickCell(s, 1, 3);
        answerPicker(s, picker, goods ? 2 : 3, true);
        typedLands(s, f, 3, u"43"_s);

        // Line 4: a double click on the second column, answered by keys.
        doubleClickCell(s, 2, 4);
        answerPicker(s, picker, goods ? 3 : 4, false);
        typedLands(s, f, 4, u"44"_s);

        // Line 3 again: a double click on its filled first column (the
        // cell editor of line 4 is still open), answered by keys.
        QString before;
        s.Do(u"line 3 as it is"_s, [&] { before = activeForm()->strGrid->Cells(1, 3); });
        doubleClickCell(s, 1, 3);
        answerPicker(s, picker, picker == Picker::Fee ? 0 : 5, false);
        s.WaitModal(f.formClass).Until(u"line 3 picked anew"_s, [&] {
            return activeForm()->strGrid->Cells(1, 3) != before;
        });

        if (goods) {
            // Line 5: the keyword search, its picker's only row unmarked
            // by a Ctrl-click, 确定 clicked: the current row is taken.
            clickCell(s, 1, 5)
                .Type(u"S00001"_s)
                .Key(Qt::Key_Return)
                .WaitModal("TfrmSelectSp")
                .Until(u"the found goods listed"_s, [] { return PickerGrid() && PickerGrid()->model()->rowCount() == 1; })
                .Do(u"a Ctrl-click on the marked row"_s, [] {
                    DataGrid* g = PickerGrid();
                    const QModelIndex i = g->currentIndex();
                    XInput::ClickWith(g->viewport(), g->visualRect(i.isValid() ? i : g->model()->index(0, 0)).center(),
                                      Qt::ControlModifier);
                })
                .Until(u"no row marked"_s, [] {
                    DataGrid* g = PickerGrid();
                    return g && g->selectionModel()->selectedRows().isEmpty();
                })
                .Click(u"确定"_s, [] {
                    QWidget* m = QApplication::activeModalWidget();
                    return m ? static_cast<QWidget*>(m->findChild<QPushButton*>(u"btnSelect"_s)) : nullptr;
                });
            typedLands(s, f, 5, u"45"_s);
            s.Check(u"line 5 holds the goods searched for"_s,
                    [] { return activeForm()->strGrid->Cells(2, 5) == u"十字螺丝"_s; });
        }

        QStringList lines;
        s.Do(u"the lines"_s, [&] {
             TStringGrid* g = activeForm()->strGrid;
             for (int r = 1; r <= 5; ++r)
                 lines << g->Cells(1, r).trimmed() + u'|' + g->Cells(typedCol, r).trimmed();
             GrabScreenIfAsked(QString::fromUtf8(QTest::currentDataTag()) + u"-pickers"_s);
         });
        if (!lineTable.isEmpty()) {
            // Saved as a draft: the review's question answered "否".
            s.Click(u"保存"_s, [] { return static_cast<QWidget*>(activeForm()->btnSave); })
                .AnswerBox(Qt::Key_Escape, 20000)
                .WaitModal(f.formClass);
        }
        s.Click(u"关闭"_s, [] { return static_cast<QWidget*>(activeForm()->btnClose); });
        // Unsaved lines: the question whether to give them up, "是".
        if (lineTable.isEmpty())
            s.AnswerBox(Qt::Key_Return);
        s.WaitNoModal();
        QVERIFY2(s.Run(180000), qPrintable(s.Failure()));

        // Each line kept what was typed on it; no line took another's digits.
        QStringList codes;
        for (int r = 0; r < 4; ++r) {
            const QStringList cells = lines.value(r).split(u'|');
            QVERIFY2(!cells.value(0).isEmpty(), qPrintable(lines.join(u"; "_s)));
            codes << cells.value(0);
            if (r != 2)
                QCOMPARE(cells.value(1), QString::number(41 + r));
        }
        if (goods) {
            QCOMPARE(codes, (QStringList{u"S00005"_s, u"S00002"_s, u"S00006"_s, u"S00004"_s}));
            QCOMPARE(lines.value(4), u"S00001|45"_s);
        }
        codes.removeDuplicates();
        QCOMPARE(codes.size(), 4);

        if (!lineTable.isEmpty()) {
            // What was typed is what was stored (line 3 was picked anew
            // after its digits).
            QStringList stored;
            QSqlQuery q = dm->ADOCon.Exec(u"SELECT SH, SpCode, SpQty FROM %1 ORDER BY SH"_s.arg(lineTable));
            while (q.next())
                if (q.value(0).toInt() != 3)
                    stored << q.value(1).toString().trimmed() + u'|' + Money::fromVariant(q.value(2)).ToString();
            QCOMPARE(stored, (QStringList{u"S00005|41"_s, u"S00002|42"_s, u"S00004|44"_s, u"S00001|45"_s}));
        }
    }
};

JXC_TEST(PickerInputTest)

} // namespace tst_PickerInputTest
#include "tst_PickerInputTest.moc"

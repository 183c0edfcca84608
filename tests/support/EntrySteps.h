#pragma once
// Steps an operator takes in the entry forms and printouts, shared by the
// GUI tests: typing into a line-grid cell, pressing a picker field's
// button, marking rows in a picker grid, and reading a printed PDF back.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "framework/UnitBaseBillInputForm.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// Answers the next dialog that the code under test runs in a real modal
// loop (ExecModal without a driver, or a driver that calls exec): once a
// modal window is active and one of its widgets has the keyboard focus,
// `answer` gets that widget, the one the operator's keys reach. The flag
// turns true when it has run; a dialog that never gets that far is closed
// after `timeoutMs`, the flag left false.
inline std::shared_ptr<bool> AnswerModal(std::function<void(QWidget* focus)> answer, int timeoutMs = 10000)
{
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (modal && focus && focus->window() == modal && modal->isActiveWindow()) {
            poll->stop();
            poll->deleteLater();
            *answered = true;
            answer(focus);
        } else if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            if (modal)
                modal->close();
        }
    });
    poll->start(10);
    return answered;
}

// The entry forms' settings of the goods entry tests: prices, money and
// quantities with two decimals, no cost column, a goods not taken twice
// into one grid, no review and no printout after saving, no question when
// a line takes out more than the stock.
inline void PlainEntrySettings()
{
    gPriceSet = gMoneySet = gCountSet = QStringLiteral("0.00");
    gIfCosPrice = 0;
    gSameRec = 0;
    gSaveAndSh = 0;
    gSavedPopPrint = 0;
    gNoOutStock = 0;
}

// The driver's answer to a document's entry form: the form shown as a
// `Form`, `scenario` run in it, the form closed and accepted, `ran` set.
// With `formName`, other dialogs go to `others` (rejected when none).
template <class Form>
std::function<int(QDialog&)> RunsForm(bool& ran, const std::function<void(Form&)>& scenario,
                                      const QString& formName = {}, const std::function<int(QDialog&)>& others = {})
{
    return [&ran, scenario, formName, others](QDialog& dlg) {
        if (!formName.isEmpty() && dlg.objectName() != formName)
            return others ? others(dlg) : int(QDialog::Rejected);
        ran = true;
        auto& f = static_cast<Form&>(dlg);
        f.show();
        scenario(f);
        f.close();
        return int(QDialog::Accepted);
    };
}

// Opens the entry form `form` with `open` (its AddRecord, EditRecord or
// ViewRecord, which show it) while the driver answers it as RunsForm
// does; fails when the form was not made or never shown.
template <class Form>
void RunInBillForm(ModalDriver& driver, std::unique_ptr<TfrmBaseBillInput> form,
                   const std::function<void(TfrmBaseBillInput&)>& open, const std::function<void(Form&)>& scenario,
                   const QString& formName = {}, const std::function<int(QDialog&)>& others = {})
{
    bool ran = false;
    driver.onDialog = RunsForm(ran, scenario, formName, others);
    QVERIFY(form);
    open(*form);
    form.reset();
    QVERIFY(ran);
}

// The same for a new document.
template <class Form>
void RunNewBill(ModalDriver& driver, std::unique_ptr<TfrmBaseBillInput> form, const std::function<void(Form&)>& scenario,
                const QString& formName = {}, const std::function<int(QDialog&)>& others = {})
{
    RunInBillForm<Form>(
        driver, std::move(form), [](TfrmBaseBillInput& f) { f.AddRecord(); }, scenario, formName, others);
}

// Types into the cell editor of a cell, as the operator does: the cell is
// selected, the editor opens, its text is replaced key by key.
inline void typeIntoCell(TStringGrid* g, int col, int row, const QString& text)
{
    // After a picker the editor of the cell it names is open already: the
    // operator types straight into it.
    if (g->Col() != col || g->Row() != row || !g->OpenEditor()) {
        g->setFocus();
        g->SetCell(col, row);
    }
    auto openEditor = [g] {
        QLineEdit* found = nullptr;
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                found = e;
        return found;
    };
    QLineEdit* ed = openEditor();
    if (!ed) {
        // The first key the operator types on the grid opens the editor
        // and is its first character, replacing what the cell held.
        QVERIFY2(!text.isEmpty(), "a key to open the cell editor");
        QTest::keyClicks(g, text.left(1));
        ed = openEditor();
        QVERIFY2(ed, "the first key opened the cell editor");
        QVERIFY2(ed->text() == text.left(1), qPrintable(QStringLiteral("the editor holds \"%1\"").arg(ed->text())));
        QTest::keyClicks(ed, text.mid(1));
        return;
    }
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Delete);
    QTest::keyClicks(ed, text);
}

// Presses the "..." button at the right end of a picker edit.
inline void pressPickerButton(QLineEdit* e)
{
    QAction* a = e->findChild<QAction*>(e->objectName() + QStringLiteral("Button"));
    QVERIFY2(a, "the picker button of the field");
    a->trigger();
}

// Selects the rows of `codes` in a picker grid with Ctrl-clicks, the last
// one current.
inline void selectRows(DataGrid* g, const QString& field, const QStringList& codes)
{
    TRecordSet* rs = g->RecordSet();
    auto* sel = g->selectionModel();
    sel->clearSelection();
    for (const QString& code : codes) {
        const int row = rs->FindRow({field}, {code});
        QVERIFY2(row >= 0, qPrintable(code));
        sel->setCurrentIndex(g->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// A click with the mouse on the title of the grid's column bound to
// `field`, as the operator sorts a list (the grid must be shown).
inline void clickTitle(DataGrid* g, const QString& field)
{
    QHeaderView* h = g->horizontalHeader();
    const int pos = g->ColumnPosition(field);
    QVERIFY2(pos >= 0, qPrintable(field));
    const int l = h->logicalIndex(pos);
    QVERIFY2(!h->isSectionHidden(l), qPrintable(field));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2));
}

// The text of a PDF as poppler reads it, white space removed.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The answer to the preview or the file dialog of a print that goes to
// `pdf`: the preview's PDF export, the file name; none for another dialog.
inline std::optional<int> ExportToPdf(QDialog& d, const QString& pdf)
{
    if (auto* preview = qobject_cast<TfrmReportPreview*>(&d)) {
        preview->actExportPdf->trigger();
        return int(QDialog::Rejected);
    }
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
        files->selectFile(pdf);
        return int(QDialog::Accepted);
    }
    return std::nullopt;
}

// Answers the dialogs of a print so that it goes to `pdf`: the report
// dialog's first layout printed, the preview's PDF export, the file name.
// Other dialogs are rejected.
inline int PrintToPdf(QDialog& d, const QString& pdf)
{
    if (auto* r = qobject_cast<TfrmReport*>(&d)) {
        r->ltvReport->selectRow(0);
        r->btnYes->click();
        return int(QDialog::Rejected);
    }
    return ExportToPdf(d, pdf).value_or(int(QDialog::Rejected));
}

} // namespace testing_support

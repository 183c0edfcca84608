/*
 * Lets the operator choose open documents of one partner and returns them by value.
 * PickOpenDocuments sets type and partner, shows the dialog, reads the selection and then closes
 * the query; an installed hook replaces all of that. The rows live in dsQrySelectBill of the data
 * module, which the grid only displays, so the selection can be read only while that query is
 * open. Showing the dialog runs the query, and closing it saves the grid layout.
 */
#include "money/Unit_SelectBill.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/DmWindows.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A static inside the function is built on first use, so a hook can be set even while other static
// objects are still being constructed.
TOpenDocPickerHook& pickerHook()
{
    static TOpenDocPickerHook hook;
    return hook;
}

QDateEdit* dateEdit(const QString& name, const QDate& date)
{
    auto* d = new QDateEdit(date);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(u"yyyy-MM-dd"_s);
    // Starts disabled to match the unticked filter box; its toggled signal switches both dates.
    d->setEnabled(false);
    d->setMinimumWidth(120);
    return d;
}

} // namespace

void SetOpenDocPicker(TOpenDocPickerHook hook) { pickerHook() = std::move(hook); }

QList<TOpenDocument> PickOpenDocuments(const QString& type, const QString& partnerCode)
{
    if (pickerHook())
        return pickerHook()(type, partnerCode);
    TfrmSelectBill frm(nullptr);
    frm.FType = type;
    frm.FCode = partnerCode;
    frm.ShowModal();
    // Must come before the query is closed: SelectedDocuments returns an empty list once the
    // record set is inactive.
    const QList<TOpenDocument> picked = frm.SelectedDocuments();
    if (dm)
        dm->dsQrySelectBill.Close();
    return picked;
}

TfrmSelectBill::TfrmSelectBill(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmSelectBill"_s);
    setWindowTitle(u"单据选择"_s);
    resize(900, 480);

    btnCheck = new QCheckBox(u"过滤"_s);
    btnCheck->setObjectName(u"btnCheck"_s);
    const QDate today = QDate::currentDate();
    dDate1 = dateEdit(u"dDate1"_s, QDate(today.year(), today.month(), 1));
    dDate2 = dateEdit(u"dDate2"_s, LastDayOfMonth(today));
    btnSearch = new QPushButton(u"搜索(&F)"_s);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSelect = new QPushButton(u"确认选择"_s);
    btnSelect->setObjectName(u"btnSelect"_s);
    for (QPushButton* b : {btnSearch, btnSelect}) {
        b->setMinimumSize(90, 26);
        // In a dialog, Enter would otherwise press an auto-default button, for example while a
        // date is being typed.
        b->setAutoDefault(false);
    }

    auto* bar = new QHBoxLayout;
    bar->addWidget(btnCheck);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(u"开始日期"_s));
    bar->addWidget(dDate1);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(u"结束日期"_s));
    bar->addWidget(dDate2);
    bar->addSpacing(12);
    bar->addWidget(btnSearch);
    bar->addStretch(1);
    bar->addWidget(btnSelect);

    DBGrid = new DataGrid;
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (gFontSize > 0)
        DBGrid->SetFontSize(gFontSize);
    if (dm)
        DBGrid->SetRecordSet(&dm->dsQrySelectBill);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(DBGrid, 1);

    connect(btnCheck, &QCheckBox::toggled, this, [this](bool on) {
        dDate1->setEnabled(on);
        dDate2->setEnabled(on);
    });
    // The error is caught here because an exception must not leave a slot and pass through Qt's
    // event loop.
    connect(btnSearch, &QPushButton::clicked, this, [this] {
        try {
            ShowBillInfo();
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
        }
    });
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBill::btnSelectClick);
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TfrmSelectBill::btnSelectClick);
}

TfrmSelectBill::~TfrmSelectBill()
{
    // The record set belongs to the data module and outlives the grid.
    DBGrid->SetRecordSet(nullptr);
}

void TfrmSelectBill::ShowBillInfo()
{
    if (!dm)
        return;
    TOpenDocRequest request;
    request.type = FType;
    request.partnerCode = FCode;
    // Without the tick the period stays unset, so the dates shown in the disabled fields do not
    // narrow the list.
    if (btnCheck->isChecked())
        request.period = TOpenDocPeriod{dDate1->date(), dDate2->date()};
    OpenOpenDocuments(dm->ADOCon, dm->dsQrySelectBill, request);
    // The grid shows the query's columns; the stored layout arranges them.
    DBGrid->SetRecordSet(&dm->dsQrySelectBill);
    for (const QString& f : {OpenDocCol::BillMoney, OpenDocCol::Discount, OpenDocCol::Due, OpenDocCol::Settled,
                             OpenDocCol::Outstanding})
        if (dm->dsQrySelectBill.Active())
            dm->dsQrySelectBill.SetDisplayFormat(f, gMoneySet);
    // The layout is stored under the form's object name, the same key done() saves it with, so the
    // two must stay equal.
    GetDBGridCol(objectName(), DBGrid);
    // The numbers show whole, also under a layout stored narrower.
    const int pos = DBGrid->ColumnPosition(OpenDocCol::BillCode);
    const TRecordSet& rs = dm->dsQrySelectBill;
    if (pos >= 0 && rs.Active()) {
        const QFontMetricsF fm(DBGrid->font());
        int needed = 0;
        // The widest number is rounded up and given 12 pixels of margin: a text 95.3 wide needs 96
        // + 12 = 108, so a stored width of 90 grows to 108 while one of 120 is kept.
        for (int r = 0; r < rs.RecordCount(); ++r)
            needed = std::max(needed, int(std::ceil(fm.horizontalAdvance(OpenDocumentAt(rs, r).billCode))) + 12);
        if (DBGrid->ColumnWidth(pos) < needed)
            DBGrid->SetColumnWidth(pos, needed);
    }
    // A fresh list has no row chosen: only what the operator selects counts.
    DBGrid->clearSelection();
}

int TfrmSelectBill::ShowModal() { return ExecModal(*this); }

QList<TOpenDocument> TfrmSelectBill::SelectedDocuments() const
{
    QList<TOpenDocument> docs;
    const TRecordSet* rs = DBGrid->RecordSet();
    if (!rs || !rs->Active())
        return docs;
    QList<int> rows;
    // Indexes past the record count are dropped, so OpenDocumentAt is not asked for a row that
    // does not exist.
    for (const QModelIndex& i : DBGrid->selectionModel()->selectedRows())
        if (i.row() < rs->RecordCount())
            rows << i.row();
    // selectedRows() promises no order, so the rows are sorted: 5, 2 and 3 come back as 2, 3 and
    // 5.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        docs << OpenDocumentAt(*rs, r);
    return docs;
}

// Tests that the list has rows, not that one is selected; accepting without a selection gives the
// caller an empty list.
void TfrmSelectBill::btnSelectClick()
{
    const TRecordSet* rs = DBGrid->RecordSet();
    if (!rs || !rs->Active() || rs->IsEmpty()) {
        ShowInfo(u"当前没有业务单据信息。"_s, u"友情提示"_s);
        return;
    }
    accept();
}

void TfrmSelectBill::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimizing. Running
    // the query then would clear what the operator has selected.
    if (!e->spontaneous()) {
        layoutSaved_ = false;
        // An error cannot travel through the event loop to the caller: it
        // is told here, and the list stays empty.
        try {
            ShowBillInfo();
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
        }
    }
}

void TfrmSelectBill::done(int r)
{
    // However the dialog closes, the layout is kept for the next time.
    if (!layoutSaved_ && dm) {
        // Set before the save, so a further done() in the same showing does not write the layout
        // again, even if this save raises.
        layoutSaved_ = true;
        SaveDBGridCol(objectName(), DBGrid);
    }
    TfrmBase::done(r);
}

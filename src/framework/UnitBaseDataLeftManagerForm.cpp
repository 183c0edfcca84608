/*
 * Builds a document list's search panel and detail grid, and turns clicks on them into searches.
 * The search in force lives in FSearchObj: each handler changes its part of it and calls
 * SearchAgain, which hands the whole of it to the virtual SearchRecord, where a concrete list
 * fetches its rows. The controls are a view of that state, and the date pickers and field controls
 * are read back when the search button is clicked. StartList sets state and controls together and
 * runs the first search, so it has to come after the list's record sets are bound.
 */
#include "framework/UnitBaseDataLeftManagerForm.h"

#include "ui/DataGrid.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Shows dates in kSearchDateFormat, the format FSearchObj keeps its date strings in, so picker and
// search read alike.
QDateEdit* DatePicker(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(kSearchDateFormat);
    return d;
}

} // namespace

// Builds the widgets but runs no search: a virtual call made from here would reach this class's
// empty SearchRecord and not the list's override.
TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(QWidget* parent) : TfrmBaseDataManager(parent)
{
    pgLeft = new QTabWidget(splBody);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setFixedWidth(237);
    tsQuery = new QWidget(pgLeft);
    tsQuery->setObjectName(QStringLiteral("tsQuery"));
    pgLeft->addTab(tsQuery, QStringLiteral("查询信息"));

    // The panel scrolls when the page is lower than the panel's controls, so
    // that a list fits a screen 768 pixels high.
    auto* pageLay = new QVBoxLayout(tsQuery);
    pageLay->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tsQuery);
    scroll->setObjectName(QStringLiteral("sbQuery"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageLay->addWidget(scroll);
    auto* panel = new QWidget(scroll);
    panel->setObjectName(QStringLiteral("pnlQuery"));
    scroll->setWidget(panel);
    auto* lay = new QGridLayout(panel);
    lay->setContentsMargins(6, 8, 6, 6);
    lay->setVerticalSpacing(6);

    auto* lists = new QHBoxLayout;
    // The controls are created on tsQuery, but adding them to the layout of `panel` makes Qt
    // reparent them to it, which is why they scroll with it.
    lsbYear = new QListWidget(tsQuery);
    lsbYear->setObjectName(QStringLiteral("lsbYear"));
    lsbYear->addItems(YearItems());
    lsbMonth = new QListWidget(tsQuery);
    lsbMonth->setObjectName(QStringLiteral("lsbMonth"));
    lsbMonth->addItems(MonthItems());
    lsbYear->setFixedHeight(150);
    lsbMonth->setFixedHeight(150);
    lists->addWidget(lsbYear);
    lists->addWidget(lsbMonth);
    lay->addLayout(lists, 0, 0, 1, 2);

    lbDate1 = new QLabel(QStringLiteral("开始日期 "), tsQuery);
    lbDate1->setObjectName(QStringLiteral("lbDate1"));
    dt1 = DatePicker(tsQuery, "dt1");
    lbDate1->setBuddy(dt1);
    lbDate2 = new QLabel(QStringLiteral("结束日期"), tsQuery);
    lbDate2->setObjectName(QStringLiteral("lbDate2"));
    dt2 = DatePicker(tsQuery, "dt2");
    lbDate2->setBuddy(dt2);
    // Creates the label, field, key, tick box and button that the grid rows below place, so it
    // must run before them.
    CreateFieldSearch(tsQuery, QStringLiteral("确精查询"), QStringLiteral("查询(&S)"), TTypedKeys::Dropped);

    lay->addWidget(lbDate1, 1, 0);
    lay->addWidget(dt1, 1, 1);
    lay->addWidget(lbDate2, 2, 0);
    lay->addWidget(dt2, 2, 1);
    lay->addWidget(lbField, 3, 0);
    lay->addWidget(cbbField, 3, 1);
    lay->addWidget(lbKey, 4, 0, 1, 2);
    lay->addWidget(edtKey, 5, 0, 1, 2);
    lay->addWidget(cbxLike, 6, 0, 1, 2);
    lay->addWidget(btnSearch, 7, 0, 1, 2);

    gbOption = new QGroupBox(QStringLiteral("选项"), tsQuery);
    gbOption->setObjectName(QStringLiteral("gbOption"));
    layOption = new QVBoxLayout(gbOption);
    btnShed = new QRadioButton(QStringLiteral("查看已审核单据"), gbOption);
    btnShed->setObjectName(QStringLiteral("btnShed"));
    btnNotSh = new QRadioButton(QStringLiteral("查看未审核单据"), gbOption);
    btnNotSh->setObjectName(QStringLiteral("btnNotSh"));
    btnAll = new QRadioButton(QStringLiteral("查看全部单据"), gbOption);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    for (QRadioButton* b : {btnShed, btnNotSh, btnAll})
        layOption->addWidget(b);
    lay->addWidget(gbOption, 8, 0, 1, 2);
    // The empty row 9 takes the spare height and keeps the controls together at the top.
    lay->setRowStretch(9, 1);

    // The base constructor put splMain at index 0; inserting here moves it to index 1, so the
    // stretch factors are set anew for both places.
    splBody->insertWidget(0, pgLeft);
    splBody->setStretchFactor(0, 0);
    splBody->setStretchFactor(1, 1);
    // The panel keeps its width; the grids take the rest.
    splBody->setSizes({237, 100000});

    DBGridDetail = new DataGrid(splMain);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    DBGridDetail->setSelectionBehavior(QAbstractItemView::SelectItems);
    splMain->addWidget(DBGridDetail);
    // Extra height goes to the document grid, while the detail grid starts at about 153 pixels and
    // keeps its height when the window grows.
    splMain->setStretchFactor(0, 1);
    splMain->setStretchFactor(1, 0);
    splMain->setSizes({400, 153});

    ado = new TRecordSet(this);
    ado->setObjectName(QStringLiteral("ado"));
    DBGridDetail->SetRecordSet(ado);
    // After the grid has followed the new fields.
    connect(ado, &TRecordSet::WasReset, this, &TfrmBaseDataLeftManager::keepDetailTitles);

    DBGridMain->SetUnreviewedInRed(true);
    // The computed columns of the trading lists do not sort.
    DBGridMain->SetNoSortFields({QStringLiteral("GetPay"), QStringLiteral("NoPay")});

    // Gives SearchObj() a usable value before StartList runs, which sets it again.
    FSearchObj = StartSearch(QDate::currentDate());

    // The signal `clicked` comes once for the button chosen and not for the one it unticks, so a
    // change of state runs one search.
    connect(btnShed, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnShedClick);
    connect(btnNotSh, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnNotShClick);
    connect(btnAll, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnAllClick);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    // `itemClicked` answers the mouse and not setCurrentItem, so the selections made by StartList
    // start no searches of their own.
    connect(lsbYear, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbYearClick);
    connect(lsbMonth, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbMonthClick);
}

// Runs after each reset of `ado`. Columns whose field is not in the record set are left as they
// are.
void TfrmBaseDataLeftManager::keepDetailTitles()
{
    // A closed or failed `ado` has no fields; returning here keeps the captions pinned by the last
    // successful opening.
    if (ado->FieldCount() == 0)
        return;
    // A column's title: its own caption, or else its field's; pinned as its own.
    for (int pos = 0; pos < DBGridDetail->ColumnCount(); ++pos)
        if (ado->FieldIndex(DBGridDetail->ColumnFieldName(pos)) >= 0)
            DBGridDetail->SetColumnCaption(pos, DBGridDetail->ColumnTitle(pos));
}

TfrmBaseDataLeftManager::~TfrmBaseDataLeftManager()
{
    // `ado` is a child of this window and is deleted later, with the other children; detaching it
    // first leaves the grid no pointer to it, whichever of the two goes first.
    DBGridDetail->SetRecordSet(nullptr);
}

// Called from the body of a concrete list's constructor, where SearchRecord already resolves to
// that list's own override.
void TfrmBaseDataLeftManager::StartList()
{
    // Read once, so that the range and the month selected agree even when midnight passes in
    // between.
    const QDate today = QDate::currentDate();
    FSearchObj = StartSearch(today);
    dt1->setDate(QDate::fromString(FSearchObj.FBeginDate, kSearchDateFormat));
    dt2->setDate(QDate::fromString(FSearchObj.FEndDate, kSearchDateFormat));
    // The match must be exact: a search for text containing "1月份" would also find "11月份". A text
    // not in the list leaves the selection alone.
    const auto select = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    };
    select(lsbYear, QStringLiteral("今年"));
    select(lsbMonth, MonthItem(today.month()));
    SearchAgain();
}

void TfrmBaseDataLeftManager::SearchAgain()
{
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName, FSearchObj.FFieldValue,
                 FSearchObj.FLike, FSearchObj.FBs);
}

// The three state handlers change FBs alone. Dates or a key typed but not yet searched for stay
// out of the query until btnSearchClick takes them over.
void TfrmBaseDataLeftManager::btnShedClick()
{
    FSearchObj.FBs = bsComfir;
    SearchAgain();
}

void TfrmBaseDataLeftManager::btnNotShClick()
{
    FSearchObj.FBs = bsCancel;
    SearchAgain();
}

void TfrmBaseDataLeftManager::btnAllClick()
{
    FSearchObj.FBs = bsAll;
    SearchAgain();
}

// Takes the dates and the field search from the controls; the review state FBs stays as last
// chosen.
void TfrmBaseDataLeftManager::btnSearchClick()
{
    FSearchObj.FBeginDate = dt1->date().toString(kSearchDateFormat);
    FSearchObj.FEndDate = dt2->date().toString(kSearchDateFormat);
    // With nothing selected the index is -1 and there is no TFieldObj to read, so the former field
    // name is kept.
    if (cbbField->currentIndex() >= 0)
        FSearchObj.FFieldName = cbbField->currentData().value<TFieldObj>().FEnName;
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    // The box means exact match, so it is the reverse of FLike: ticked gives false.
    FSearchObj.FLike = !cbxLike->isChecked();
    SearchAgain();
}

// Writes state and pickers together; otherwise the next click on the search button would bring
// back the old dates.
void TfrmBaseDataLeftManager::ApplyRange(const TDateRange& r)
{
    FSearchObj.FBeginDate = r.first.toString(kSearchDateFormat);
    FSearchObj.FEndDate = r.last.toString(kSearchDateFormat);
    dt1->setDate(r.first);
    dt2->setDate(r.last);
    SearchAgain();
}

// Serves both quick lists, since the item's text alone tells QuickRange which range is meant.
void TfrmBaseDataLeftManager::lsbYearClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // The year passed on is that of the range in force, not today's: with a begin date in 2023, y
    // is 2023. An unreadable date falls back to the current year.
    const QDate begin = QDate::fromString(FSearchObj.FBeginDate, kSearchDateFormat);
    const int y = begin.isValid() ? begin.year() : QDate::currentDate().year();
    // A text that gives no range changes nothing and starts no search.
    if (const auto r = QuickRange(item->text(), y, QDate::currentDate().year()))
        ApplyRange(*r);
}

// Month items need no handling of their own; their texts go through the same QuickRange call.
void TfrmBaseDataLeftManager::lsbMonthClick(QListWidgetItem* item) { lsbYearClick(item); }

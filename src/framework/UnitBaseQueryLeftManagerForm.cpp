/*
 * Builds the query panel on the left of the result grid that the parent constructor has already
 * made, and passes its two dates on to refreshing and printing. Filter rows and choice rows go
 * into one grid layout through one running row counter, so the order of the calls is their order
 * on screen. A period set from another page goes into the pickers first and then through the
 * virtual RefreshRecord.
 */
#include "framework/UnitBaseQueryLeftManagerForm.h"

#include "core/Common.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(QWidget* parent) : TfrmBaseQueryManager(parent)
{
    pgLeft = new QTabWidget(splBody);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setFixedWidth(269);
    tsQuery = new QWidget(pgLeft);
    tsQuery->setObjectName(QStringLiteral("tsQuery"));
    pgLeft->addTab(tsQuery, QStringLiteral("查询信息"));

    auto* lay = layQuery_ = new QGridLayout(tsQuery);
    lay->setContentsMargins(8, 12, 8, 8);
    lay->setVerticalSpacing(10);
    lbDate1 = new QLabel(QStringLiteral("开始日期 "), tsQuery);
    lbDate1->setObjectName(QStringLiteral("lbDate1"));
    dDate1 = new QDateEdit(tsQuery);
    dDate1->setObjectName(QStringLiteral("dDate1"));
    dDate1->setCalendarPopup(true);
    dDate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lbDate1->setBuddy(dDate1);
    lbDate2 = new QLabel(QStringLiteral("结束日期 "), tsQuery);
    lbDate2->setObjectName(QStringLiteral("lbDate2"));
    dDate2 = new QDateEdit(tsQuery);
    dDate2->setObjectName(QStringLiteral("dDate2"));
    dDate2->setCalendarPopup(true);
    dDate2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lbDate2->setBuddy(dDate2);
    btnCount = new QPushButton(QStringLiteral("生成报表"), tsQuery);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setAutoDefault(false);
    lay->addWidget(lbDate1, 0, 0);
    lay->addWidget(dDate1, 0, 1);
    lay->addWidget(lbDate2, 1, 0);
    lay->addWidget(dDate2, 1, 1);
    // Rows 2 to 19 hold the page's filter rows.
    lay->addWidget(btnCount, 20, 1);
    // Row 21 takes the spare height, so the rows above stay packed at the top; filter rows that
    // are not used take no height.
    lay->setRowStretch(21, 1);

    // The grid is already in the splitter, so the panel is inserted at index 0 to stand left of
    // it. That moves the grid to index 1, where it takes all extra width.
    splBody->insertWidget(0, pgLeft);
    splBody->setStretchFactor(0, 0);
    splBody->setStretchFactor(1, 1);

    DBGrid->SetUnreviewedInRed(true);
}

TReportPeriod TfrmBaseQueryLeftManager::Period() const { return {dDate1->date(), dDate2->date()}; }

// The review flag is ignored here; a page that offers a review choice has to override this. The
// pickers are set before RefreshRecord so that a query built from Period() sees the new dates.
void TfrmBaseQueryLeftManager::ShowPeriod(const TReportPeriod& period, bool)
{
    dDate1->setDate(period.begin);
    dDate2->setDate(period.end);
    RefreshRecord();
}

void TfrmBaseQueryLeftManager::SetCurrentMonth()
{
    // Read once, so both dates come from the same month even at midnight. On 15 February of a leap
    // year the pickers get the 1st and the 29th.
    const QDate today = QDate::currentDate();
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    dDate2->setDate(LastDayOfMonth(today));
}

TReportFilterRow* TfrmBaseQueryLeftManager::AddFilterRow(const QString& checkName, const QString& caption,
                                                         const QString& comboName, TPickerComboBox::TPicker picker)
{
    // The first row added gets row 2, the next row 3. Rows 2 to 19 hold 18 rows, counted together
    // with those of AddChoiceRow; one more would share row 20 with btnCount.
    return new TReportFilterRow(tsQuery, layQuery_, nextRow_++, checkName, caption, comboName, std::move(picker));
}

void TfrmBaseQueryLeftManager::AddChoiceRow(QCheckBox*& box, const QString& checkName, const QString& caption,
                                            QComboBox*& combo, const QString& comboName, const QStringList& items)
{
    box = new QCheckBox(caption, tsQuery);
    box->setObjectName(checkName);
    combo = new QComboBox(tsQuery);
    combo->setObjectName(comboName);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    // Filling an empty combo selects its first item; this and the empty text leave it blank until
    // the user chooses.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    // toggled fires only on a change, so the state that matches the unticked box is set by hand.
    combo->setEnabled(false);
    layQuery_->addWidget(box, nextRow_, 0);
    // Only the second of the two calls advances the counter, which keeps box and combo on one row.
    layQuery_->addWidget(combo, nextRow_++, 1);
    connect(box, &QCheckBox::toggled, combo, &QWidget::setEnabled);
}

void TfrmBaseQueryLeftManager::PrintPeriod(TBillType kind)
{
    PrintResult(kind, dDate1->date(), dDate2->date());
}

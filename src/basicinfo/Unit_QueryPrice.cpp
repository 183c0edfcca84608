/*
 * Lists the prices of earlier documents and hands the chosen one back as text. The caller opens
 * dm->dsQryQueryPrice and sets sWhere before showing the window; the query button then derives a
 * new statement from the one in the set and reopens it for the chosen dates. A pick copies three
 * values, closes the set and accepts, so the caller works from the strings and not from the rows.
 */
#include "basicinfo/Unit_QueryPrice.h"

#include "basicinfo/PickerRules.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmQueryPrice::TfrmQueryPrice(QWidget* parent)
    : TfrmBase(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmQueryPrice"_s);
    setWindowTitle(u"近期价格比较"_s);
    resize(480, 300);

    Label1 = new QLabel(u"从"_s);
    dt1 = new QDateEdit;
    dt1->setObjectName(u"dt1"_s);
    Label2 = new QLabel(u"至"_s);
    dt2 = new QDateEdit;
    dt2->setObjectName(u"dt2"_s);
    for (QDateEdit* d : {dt1, dt2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
    }
    BitBtn1 = new QPushButton(u"查询"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2 = new QPushButton(u"选择价格"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);

    auto* bar = new QHBoxLayout;
    bar->addWidget(Label1);
    bar->addWidget(dt1);
    bar->addWidget(Label2);
    bar->addWidget(dt2);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    bar->addStretch(1);

    DBGridEh1 = new DataGrid;
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    // Each name serves both as the field and as the column title, so it must match the query's
    // column names exactly.
    const struct {
        const char16_t* field;
        int width;
    } columns[] = {{u"单据编号", 120}, {u"业务日期", 80}, {u"经手人", 80},
                   {u"单价", 70},      {u"折扣", 40},     {u"折后价", 70}};
    for (const auto& c : columns)
        DBGridEh1->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.field), c.width);
    DBGridEh1->SetNoSortFields({u"折扣"_s, u"折后价"_s});
    // The window can be built without the data module; its grid then has no record set.
    if (dm) {
        SetRecentPriceFields(dm->dsQryQueryPrice);
        DBGridEh1->SetRecordSet(&dm->dsQryQueryPrice);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(DBGridEh1, 1);

    // BitBtn1Click lets database errors through, and they are caught here because an exception
    // must not travel through Qt's event loop.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        try {
            BitBtn1Click();
        } catch (const EDatabaseError& e) {
            ShowInfo(u"查询近期价格失败："_s + e.Message());
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { DBGridEh1DblClick(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { DBGridEh1DblClick(); });

    FormCreate();
}

TfrmQueryPrice::~TfrmQueryPrice() = default;

void TfrmQueryPrice::FormCreate()
{
    // The constructor ends with this call, so a caller has to set sWhere after creating the window
    // or it is wiped here.
    FstrPrice.clear();
    sWhere.clear();
    const QDate today = QDate::currentDate();
    // The range starts as the whole current month: on 15 February of a leap year it runs from the
    // 1st to the 29th.
    dt1->setDate(QDate(today.year(), today.month(), 1));
    dt2->setDate(LastDayOfMonth(today));
}

void TfrmQueryPrice::BitBtn1Click()
{
    TRecordSet& rs = dm->dsQryQueryPrice;
    // The statement and its parameters are read from the set itself, so the new query has to be
    // complete before the set is closed. The end time of 23:59:59 keeps documents made during the
    // last day in the range.
    const TRecentPriceQuery q = RecentPriceRequery(Tdm::SQLOf(rs), rs.Params(), sWhere, dt1->date().startOfDay(),
                                                   QDateTime(dt2->date(), QTime(23, 59, 59)));
    rs.Close();
    rs.Open(dm->ADOCon, q.sql, q.params);
}

void TfrmQueryPrice::DBGridEh1DblClick()
{
    TRecordSet& rs = dm->dsQryQueryPrice;
    // With the set closed or no row current the window stays open, so another range can be tried.
    if (!rs.Active() || rs.CurrentRow() < 0) {
        ShowInfo(u"没有数据可选择。"_s);
        return;
    }
    // The values are copied before Close(), which takes the rows away.
    FstrPrice = rs.FieldByName(u"单价"_s).AsMoney().ToString();
    FJK = rs.FieldByName(u"折扣"_s).AsMoney().ToString();
    FJKPrice = rs.FieldByName(u"折后价"_s).AsMoney().ToString();
    rs.Close();
    accept();
}

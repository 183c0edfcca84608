#include "framework/ReportPage.h"

#include "ui/DataGrid.h"
#include "ui/FormRoutines.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "framework/PickerHooks.h"
#include "framework/GridChart.h"
#include "ui/DmWindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// About a screen of rows: a result read in parts shows once it has them.
constexpr int kFirstScreenRows = 64;

// A combo of the panel. Its drop-down either runs `picker` (the result
// replaces the text, through `accept`) or refills the items with `refill`
// and shows the list; unless `typing`, keys other than the drop-down's and
// the arrows are swallowed and the text cannot be edited.
class TReportCombo : public QComboBox {
public:
    TReportCombo(QWidget* parent, bool typing) : QComboBox(parent), typing_(typing)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        lineEdit()->setReadOnly(!typing);
    }
    std::function<QString()> picker;
    std::function<bool(const QString&)> accept;  // takes the picked text; default: always
    std::function<void()> refill;

    void showPopup() override
    {
        if (picker) {
            const QString picked = picker();
            if (!accept || accept(picked))
                setEditText(picked);
            return;
        }
        if (refill)
            refill();
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
            showPopup();
            return;
        }
        if (typing_ || (!picker && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down))) {
            QComboBox::keyPressEvent(e);
            return;
        }
        e->accept();
    }

private:
    bool typing_;
};

QString goodsField(const QString& field)
{
    const QString code = PickGoods(u"JH"_s).code.trimmed();
    return code.isEmpty() ? QString() : dm->GetSpField(code, field);
}

std::function<QString()> pickerOf(TPickerKind kind)
{
    switch (kind) {
    case TPickerKind::Partner: return [] { return PickCustom(); };
    case TPickerKind::Handler: return [] { return PickEmp(); };
    case TPickerKind::GoodsCode: return [] { return PickGoods(u"JH"_s).code.trimmed(); };
    case TPickerKind::GoodsName: return [] { return goodsField(u"SpName"_s); };
    case TPickerKind::GoodsKg: return [] { return goodsField(u"SpKg"_s); };
    case TPickerKind::GoodsColor: return [] { return goodsField(u"SpColor"_s); };
    case TPickerKind::GoodsClass: return [] { return PickClass(); };
    case TPickerKind::FeeItem: return [] { return PickFee(); };
    }
    return {};
}

} // namespace

struct TfrmReportPage::TPanel {
    struct Filter {
        const TReportFilter* def = nullptr;
        QCheckBox* btn = nullptr;  // none: a label and a combo applied when not blank
        QComboBox* cbb = nullptr;
    };
    QButtonGroup* kinds = nullptr;
    QComboBox* quick = nullptr;           // cbbMonth / cbbYear
    QButtonGroup* profit = nullptr;       // "快速选项"
    std::vector<Filter> filters;
    QComboBox* cbbType = nullptr;
    QButtonGroup* review = nullptr;       // "状态选项"
    QCheckBox* btnSh = nullptr;
    QComboBox* cbbSh = nullptr;
    const std::vector<TReportColumn>* built = nullptr;  // the columns the grid has
    bool opened = false;

    // The panel's controls placed one row after another: across both
    // columns, or a label (or check box) and its field.
    QGridLayout* lay = nullptr;
    int row = 0;
    void spanned(QWidget* w) { lay->addWidget(w, row++, 0, 1, 2); }
    void pair(QWidget* a, QWidget* b)
    {
        lay->addWidget(a, row, 0);
        lay->addWidget(b, row++, 1);
    }
};

TfrmReportPage::TfrmReportPage(TReportDef def, QWidget* parent)
    : TfrmBaseQueryLeftManager(parent), def_(std::move(def)), rows_(dm->FindRecordSet(def_.recordSet)),
      panel_(new TPanel)
{
    setObjectName(def_.formName);
    setWindowTitle(def_.caption);
    // The first screen of a result shows as soon as the engine gives it;
    // the rest is read as the grid scrolls, or when all is needed. A
    // grouped result is read whole (also when the page reads it again).
    rows_->SetFetchBatch(def_.readWhole ? 0 : kPageFetchBatch);
    DBGrid->SetRecordSet(rows_);

    buildQueryPanel();
    setUpToolbar();
    if (!def_.chart.IsEmpty())
        buildChart();
    openFirst();
    panel_->opened = true;
}

// The query panel from the top: kinds, period, quick ranges, filters,
// grouping, the note, 统计, the review choice.
void TfrmReportPage::buildQueryPanel()
{
    QGridLayout* lay = QueryLayout();
    panel_->lay = lay;
    for (QWidget* w : {static_cast<QWidget*>(lbDate1), static_cast<QWidget*>(dDate1),
                       static_cast<QWidget*>(lbDate2), static_cast<QWidget*>(dDate2),
                       static_cast<QWidget*>(btnCount)})
        lay->removeWidget(w);

    addKindChoice();
    addPeriodRows();
    addQuickRanges();
    addFilters();
    addGroupingChoice();
    if (!def_.note.isEmpty()) {
        auto* note = new QLabel(def_.note, tsQuery);
        note->setObjectName(u"lbNote"_s);
        note->setWordWrap(true);
        panel_->spanned(note);
    }
    lay->addWidget(btnCount, panel_->row++, 1);
    addReviewChoice();
    lay->setRowStretch(20, 0);
    lay->setRowStretch(21, 0);
    lay->setRowStretch(panel_->row, 1);

    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

// The descriptor's kinds as radio buttons, the first chosen.
void TfrmReportPage::addKindChoice()
{
    if (def_.kinds.empty())
        return;
    auto* box = new QGroupBox(def_.kindsCaption, tsQuery);
    box->setObjectName(u"gbKinds"_s);
    auto* v = new QVBoxLayout(box);
    panel_->kinds = new QButtonGroup(this);
    for (int i = 0; i < int(def_.kinds.size()); ++i) {
        auto* r = new QRadioButton(def_.kinds[i].caption, box);
        r->setObjectName(def_.kinds[i].objectName);
        r->setChecked(i == 0);
        panel_->kinds->addButton(r, i);
        v->addWidget(r);
    }
    panel_->spanned(box);
}

// The period's two dates, hidden when the report has no period.
void TfrmReportPage::addPeriodRows()
{
    if (def_.period != TDefaultPeriod::None) {
        panel_->pair(lbDate1, dDate1);
        panel_->pair(lbDate2, dDate2);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(lbDate1), static_cast<QWidget*>(dDate1),
                           static_cast<QWidget*>(lbDate2), static_cast<QWidget*>(dDate2)})
            w->hide();
    }
}

// The quick ranges: a month or year combo, or the profit report's radio
// buttons; each sets the period.
void TfrmReportPage::addQuickRanges()
{
    auto setRange = [this](const QString& item) {
        if (const auto p = QuickRange(def_.quickRanges, item, QDate::currentDate(), dDate2->date())) {
            dDate1->setDate(p->begin);
            dDate2->setDate(p->end);
        }
    };
    if (def_.quickRanges == TQuickRanges::Month || def_.quickRanges == TQuickRanges::Year) {
        const bool month = def_.quickRanges == TQuickRanges::Month;
        auto* label = new QLabel(u"业务日期"_s, tsQuery);
        auto* cbb = new TReportCombo(tsQuery, false);
        cbb->setObjectName(month ? u"cbbMonth"_s : u"cbbYear"_s);
        cbb->addItems(QuickRangeItems(def_.quickRanges));
        cbb->setCurrentText(month ? u"本月"_s : u"今年"_s);
        label->setBuddy(cbb);
        panel_->quick = cbb;
        connect(cbb, &QComboBox::activated, this, [cbb, setRange](int i) { setRange(cbb->itemText(i)); });
        panel_->pair(label, cbb);
    } else if (def_.quickRanges == TQuickRanges::Profit) {
        auto* box = new QGroupBox(u"快速选项"_s, tsQuery);
        box->setObjectName(u"gbQuick"_s);
        auto* v = new QVBoxLayout(box);
        panel_->profit = new QButtonGroup(this);
        const QStringList items = QuickRangeItems(TQuickRanges::Profit);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            r->setObjectName(u"RadioButton%1"_s.arg(i + 1));
            panel_->profit->addButton(r, i);
            v->addWidget(r);
        }
        connect(panel_->profit, &QButtonGroup::idClicked, this, [items, setRange](int id) { setRange(items[id]); });
        panel_->spanned(box);
    }
}

// A row for each filter: a label and a combo applied when not blank, or a
// check box that enables its combo.
void TfrmReportPage::addFilters()
{
    for (const TReportFilter& f : def_.filters) {
        TPanel::Filter pf;
        pf.def = &f;
        auto* cbb = new TReportCombo(tsQuery, f.typingAllowed);
        cbb->setObjectName(f.comboName);
        if (!f.listSql.isEmpty()) {
            const QString sql = f.listSql;
            cbb->refill = [cbb, sql] {
                const QString text = cbb->currentText();
                TRecordSet rs;
                QStringList items;
                try {
                    rs.Open(dm->ADOCon, sql);
                    for (int r = 0; r < rs.RecordCount(); ++r)
                        items << rs.Value(r, 0).toString().trimmed();
                } catch (const EDatabaseError& e) {
                    ShowError(e.Message());
                }
                cbb->clear();
                cbb->addItems(items);
                cbb->setEditText(text);
            };
        } else {
            cbb->picker = pickerOf(f.picker);
            if (f.picker == TPickerKind::GoodsClass)
                cbb->accept = [](const QString& picked) { return !picked.trimmed().isEmpty(); };
        }
        cbb->setCurrentIndex(-1);
        cbb->setEditText(QString());
        pf.cbb = cbb;
        if (f.checkName.isEmpty()) {
            auto* label = new QLabel(f.caption, tsQuery);
            label->setBuddy(cbb);
            panel_->pair(label, cbb);
        } else {
            pf.btn = new QCheckBox(f.caption, tsQuery);
            pf.btn->setObjectName(f.checkName);
            cbb->setEnabled(false);
            connect(pf.btn, &QCheckBox::toggled, cbb, &QWidget::setEnabled);
            panel_->pair(pf.btn, cbb);
        }
        panel_->filters.push_back(pf);
    }
}

// The grouping combo, when there is more than one grouping.
void TfrmReportPage::addGroupingChoice()
{
    if (def_.groupings.size() < 2) // one grouping only carries the period part
        return;
    auto* label = new QLabel(def_.groupingLabel, tsQuery);
    auto* cbb = new TReportCombo(tsQuery, false);
    cbb->setObjectName(u"cbbType"_s);
    for (const TReportGrouping& g : def_.groupings)
        cbb->addItem(g.caption);
    cbb->setCurrentIndex(0);
    label->setBuddy(cbb);
    panel_->cbbType = cbb;
    panel_->pair(label, cbb);
}

// The review choice: three radio buttons that refresh, or a check box with
// its combo.
void TfrmReportPage::addReviewChoice()
{
    if (def_.review == TReviewChoice::Radios) {
        auto* box = new QGroupBox(u"状态选项"_s, tsQuery);
        box->setObjectName(u"gbReview"_s);
        auto* v = new QVBoxLayout(box);
        panel_->review = new QButtonGroup(this);
        const QStringList captions{u"统计已审核单据"_s, u"统计未审核单据"_s, u"统计全部单据"_s};
        for (int i = 0; i < captions.size(); ++i) {
            auto* r = new QRadioButton(captions[i], box);
            r->setObjectName(u"RadioButton%1"_s.arg(i + 1));
            r->setChecked(i == 0);
            panel_->review->addButton(r, i);
            v->addWidget(r);
        }
        connect(panel_->review, &QButtonGroup::idClicked, this, [this](int) { RefreshRecord(); });
        panel_->spanned(box);
    } else if (def_.review == TReviewChoice::Combo) {
        panel_->btnSh = new QCheckBox(u"审核状态"_s, tsQuery);
        panel_->btnSh->setObjectName(u"btnSh"_s);
        auto* cbb = new TReportCombo(tsQuery, false);
        cbb->setObjectName(u"cbbSh"_s);
        cbb->addItems({u"未审核"_s, u"已审核"_s});
        cbb->setCurrentIndex(-1);
        cbb->setEditText(QString());
        cbb->setEnabled(false);
        connect(panel_->btnSh, &QCheckBox::toggled, cbb, &QWidget::setEnabled);
        panel_->cbbSh = cbb;
        panel_->pair(panel_->btnSh, cbb);
    }
}

// The toolbar as the descriptor sets it.
void TfrmReportPage::setUpToolbar()
{
    btnView->setVisible(def_.showView);
    btnView->setEnabled(def_.showView);
    btnRefresh->setVisible(def_.showRefresh);
    btnExcel->setVisible(def_.showExcel);
    btnPrint->setVisible(def_.showPrint);
    btnSet->setVisible(def_.showSet);
    if (!def_.refreshCaption.isEmpty())
        btnRefresh->setText(def_.refreshCaption);
    if (!def_.printCaption.isEmpty())
        btnPrint->setText(def_.printCaption);
    if (def_.printAction) {
        // An action in place of printing runs on an empty result too.
        disconnect(btnPrint, &QToolButton::clicked, this, nullptr);
        connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    }
}

// Opening: the default period, one refresh, the stored layout.
void TfrmReportPage::openFirst()
{
    try {
        if (def_.period != TDefaultPeriod::None) {
            const TReportPeriod p = DefaultPeriod(def_.period, QDate::currentDate());
            dDate1->setDate(p.begin);
            dDate2->setDate(p.end);
        }
        buildColumns();
        const bool ok = refresh();
        if (ok && def_.restoreLayout != TLayoutRestore::Never)
            GetDBGridCol(def_.formName, DBGrid);
    } catch (const EDatabaseError& e) {
        ShowError(u"初始化失败。"_s + e.Message());
    } catch (const std::exception& e) {
        ShowError(u"初始化失败。"_s + QString::fromUtf8(e.what()));
    }
}

TfrmReportPage::~TfrmReportPage() { delete panel_; }

void TfrmReportPage::buildChart()
{
    gridChart_ = new TGridChart(this, ttBar, DBGrid, def_.chart);
    btnChart = gridChart_->Button();
    chart_ = gridChart_->Chart();
    PrintPicture = [this] { return gridChart_->PrintPicture(); };
}

TReportChoices TfrmReportPage::Choices() const
{
    TReportChoices c;
    c.period = Period();
    for (const TPanel::Filter& f : panel_->filters) {
        const QString text = f.cbb->currentText();
        if (f.btn ? f.btn->isChecked() : !text.trimmed().isEmpty())
            c.filters.insert(f.def->comboName, text);
    }
    switch (def_.review) {
    case TReviewChoice::Radios: {
        const int id = panel_->review->checkedId();
        c.review = id == 1 ? TReviewState::Unreviewed : id == 2 ? TReviewState::All : TReviewState::Reviewed;
        break;
    }
    case TReviewChoice::Combo: {
        const QString t = panel_->cbbSh->currentText().trimmed();
        c.review = !panel_->btnSh->isChecked() ? TReviewState::All
                   : t == u"未审核"_s          ? TReviewState::Unreviewed
                   : t == u"已审核"_s          ? TReviewState::Reviewed
                                               : TReviewState::All;
        break;
    }
    case TReviewChoice::Fixed: c.review = def_.fixedReview; break;
    case TReviewChoice::None: c.review = TReviewState::All; break;
    }
    c.grouping = panel_->cbbType ? qMax(0, panel_->cbbType->currentIndex()) : 0;
    c.kind = panel_->kinds ? qMax(0, panel_->kinds->checkedId()) : 0;
    return c;
}

void TfrmReportPage::buildColumns()
{
    const std::vector<TReportColumn>& cols = def_.ColumnsFor(Choices().grouping);
    if (panel_->built == &cols)
        return;
    panel_->built = &cols;
    DBGrid->ClearColumns();
    for (const TReportColumn& c : cols)
        DBGrid->AddColumn(c.field, c.title);
    for (int i = 0; i < int(cols.size()); ++i)
        if (!cols[i].visible)
            DBGrid->SetColumnVisible(i, false);
}

void TfrmReportPage::firstRowsThenSums(int grouping)
{
    TRecordSet& rs = Rows();
    if (!rs.CanFetchMore())
        return; // every row held: the footer sums them at once
    QStringList fields;
    for (const TReportColumn& c : def_.ColumnsFor(grouping)) {
        const int f = rs.FieldIndex(c.field);
        if (!c.footerSum || f < 0 || rs.Field(f).calculated)
            continue;
        const TFieldKind k = rs.Field(f).kind;
        if (IsScaledKind(k) || k == TFieldKind::Integer || k == TFieldKind::AutoInc)
            fields << rs.Field(f).name;
    }
    if (fields.isEmpty() && !def_.readWhole)
        return;
    // The rows show now, the footer's sums blank ("合计" stays) while the
    // rest is read or their statement runs, still within the refresh: 取消
    // stops it as it stops the rows' read. The refresh sets the sums again.
    for (int pos = 0; pos < DBGrid->ColumnCount(); ++pos)
        if (DBGrid->ColumnFooterKind(pos) == fvtSum)
            DBGrid->SetColumnFooter(pos, fvtNon);
    DBGrid->repaint();
    if (def_.readWhole) {
        rs.FetchAll(); // the footer sums the rows held
        return;
    }
    try {
        (void)rs.Totals(fields); // kept by the record set for the footer
    } catch (const EDatabaseError& e) {
        if (e.Kind() == TDbErrorKind::Cancelled || e.IsConnectionLost())
            throw;
        // Sums the engine cannot give (beyond the range) are left to the
        // footer, which reads the rows for them.
    }
}

bool TfrmReportPage::refresh()
{
    const TReportChoices choices = Choices();
    buildColumns();
    const bool ok = RunRefresh(
        def_.failureLead,
        [&] {
            OpenReportFirstRows(dm->ADOCon, Rows(), def_, choices, kFirstScreenRows);
            firstRowsThenSums(choices.grouping);
        },
        def_.failureAsError);
    if (!ok)
        return false;
    // A report without summed columns (the log) shows no footer row.
    const QString sums = def_.FooterCaptions(choices.grouping);
    DBGridEhSum(DBGrid, sums, fvtSum);
    DBGrid->SetFooterVisible(!sums.isEmpty());
    if (def_.autoColWidth)
        AutoColWidth(DBGrid);
    return true;
}

void TfrmReportPage::RefreshRecord()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    const bool ok = refresh();
    refreshing_ = false;
    if (ok && def_.restoreLayout == TLayoutRestore::EachRefresh)
        GetDBGridCol(def_.formName, DBGrid);
}

void TfrmReportPage::ShowPeriod(const TReportPeriod& period, bool reviewed)
{
    if (reviewed && def_.review == TReviewChoice::Radios && panel_->review)
        if (QAbstractButton* b = panel_->review->button(0))
            b->setChecked(true);
    if (reviewed && def_.review == TReviewChoice::Combo && panel_->btnSh) {
        panel_->btnSh->setChecked(true);
        panel_->cbbSh->setCurrentText(u"已审核"_s);
    }
    TfrmBaseQueryLeftManager::ShowPeriod(period, reviewed);
}

void TfrmReportPage::ViewRecord()
{
    if (!def_.view || !rows_ || !rows_->Active() || rows_->CurrentRow() < 0 || !rows_->HasField(u"BillCode"_s))
        return;
    def_.view(rows_->Value(rows_->CurrentRow(), u"BillCode"_s).toString().trimmed());
}

void TfrmReportPage::PrintRecord()
{
    if (def_.printAction) {
        if (def_.printAction())
            RefreshRecord();
        return;
    }
    if (!def_.printType)
        return;
    if (def_.period == TDefaultPeriod::None)
        PrintResult(*def_.printType);
    else
        PrintPeriod(*def_.printType);
}

namespace {
QMap<QString, TReportDefFactory>& reports()
{
    static QMap<QString, TReportDefFactory> m;
    return m;
}
} // namespace

const QMap<QString, TReportDefFactory>& RegisteredReports() { return reports(); }

void RegisterReportPage(const QString& pageClass, TReportDefFactory def)
{
    reports().insert(pageClass, def);
    RegisterPage(pageClass, [def] { return static_cast<QWidget*>(new TfrmReportPage(def())); });
}

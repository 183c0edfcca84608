/*
 * Lets the operator choose the paper, orientation and margins of a report, and turns that choice
 * into a QPageLayout. The dialog fills its controls from the layout in use and builds a new layout
 * from them through MakePageLayout whenever PageLayout() is called. OK passes that layout to
 * PageLayoutProblem and closes the dialog only when no message comes back. The dialog changes
 * nothing outside itself: the caller reads PageLayout() after acceptance and applies it.
 */
#include "printing/ReportPageSetup.h"

#include "ui/UnitMsgDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QList<QPageSize::PageSizeId> PageSetupPapers()
{
    return {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::B5, QPageSize::Letter};
}

QPageLayout MakePageLayout(const QPageLayout& own, int paper, bool landscape, const QMarginsF& margins)
{
    // The orientation is how the paper lies: the report's own page, as the
    // named sizes, is taken upright first.
    QPageSize size;
    // Landscape makes QPageLayout swap the sides of the size, so the size must go in upright. An
    // own page of 241 × 140 mm becomes 140 × 241 here, and landscape then lays it 241 wide again.
    if (paper < 0) {
        const QSizeF mm = own.pageSize().size(QPageSize::Millimeter);
        // ExactMatch keeps an odd size as it is; a fuzzy match could replace it by a standard size
        // close to it.
        size = QPageSize(QSizeF(qMin(mm.width(), mm.height()), qMax(mm.width(), mm.height())), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    } else {
        size = QPageSize(QPageSize::PageSizeId(paper));
    }
    // The margins follow in a second step because setMargins() tells whether it took them, which
    // the constructor cannot.
    QPageLayout l(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                  QPageLayout::Millimeter);
    // Margins that leave nothing of the paper make no layout.
    if (!l.setMargins(margins))
        return QPageLayout();
    return l;
}

QString PageLayoutProblem(const QPageLayout& layout)
{
    QPageLayout l = layout;
    // In full page mode paintRect() is the whole paper and ignores the margins, so a copy in
    // standard mode is measured. On upright A4, side margins of 95 and 95 mm leave 20 and pass;
    // 100 and 95 leave 15 and are refused.
    l.setMode(QPageLayout::StandardMode);
    const QRectF area = l.paintRect(QPageLayout::Millimeter);
    if (!layout.isValid() || area.width() < 20 || area.height() < 20)
        return u"页边距太大，纸张上没有可以打印的地方，请减小页边距。"_s;
    return {};
}

TfrmPageSetup::TfrmPageSetup(const QPageLayout& own, const QPageLayout& current, QWidget* parent)
    : QDialog(parent), own_(own)
{
    setObjectName(u"frmPageSetup"_s);
    setWindowTitle(u"页面设置"_s);

    cbbPaper = new QComboBox(this);
    cbbPaper->setObjectName(u"cbbPaper"_s);
    const QRectF ownMm = own.fullRect(QPageLayout::Millimeter); // as the report lies on it
    // The item data is the `paper` argument of MakePageLayout: -1 here, the PageSizeId for the
    // named sizes. This entry must stay first, since index 0 is the fallback selection below.
    cbbPaper->addItem(u"报表原样 (%1 × %2 毫米)"_s.arg(qRound(ownMm.width())).arg(qRound(ownMm.height())), -1);
    for (QPageSize::PageSizeId id : PageSetupPapers())
        cbbPaper->addItem(QPageSize::name(id), int(id));

    auto* orientation = new QGroupBox(u"方向"_s, this);
    rbPortrait = new QRadioButton(u"纵向(&P)"_s, orientation);
    rbPortrait->setObjectName(u"rbPortrait"_s);
    rbLandscape = new QRadioButton(u"横向(&L)"_s, orientation);
    rbLandscape->setObjectName(u"rbLandscape"_s);
    auto* ol = new QHBoxLayout(orientation);
    ol->addWidget(rbPortrait);
    ol->addWidget(rbLandscape);

    auto margin = [this](const QString& name) {
        auto* e = new QDoubleSpinBox(this);
        e->setObjectName(name);
        // The box rounds to one decimal, so a margin of 12.34 mm comes back as 12.3 even when the
        // operator leaves it alone.
        e->setRange(0, 100);
        e->setDecimals(1);
        e->setSuffix(u" 毫米"_s);
        return e;
    };
    edtLeft = margin(u"edtLeft"_s);
    edtTop = margin(u"edtTop"_s);
    edtRight = margin(u"edtRight"_s);
    edtBottom = margin(u"edtBottom"_s);
    auto* margins = new QGroupBox(u"页边距"_s, this);
    auto* ml = new QFormLayout(margins);
    ml->addRow(u"左(&F)："_s, edtLeft);
    ml->addRow(u"上(&T)："_s, edtTop);
    ml->addRow(u"右(&R)："_s, edtRight);
    ml->addRow(u"下(&B)："_s, edtBottom);

    btnOk = new QPushButton(u"确定(&O)"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(u"取消(&C)"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* form = new QFormLayout;
    form->addRow(u"纸张(&S)："_s, cbbPaper);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(orientation);
    top->addWidget(margins);
    top->addLayout(buttons);

    // The layout in use: its paper when it is one of the list, else the
    // report's own page.
    int at = 0;
    // Sizes are compared both ways round, because MakePageLayout stores the own page upright while
    // the template may hold it wide. A named size equal to the own page also shows as the own
    // page. A paper missing from the list gives -1 from findData(), which qMax turns into index 0.
    const QSizeF ownSize = own.pageSize().size(QPageSize::Millimeter);
    const QSizeF curSize = current.pageSize().size(QPageSize::Millimeter);
    if (curSize != ownSize && curSize.transposed() != ownSize)
        at = qMax(0, cbbPaper->findData(int(current.pageSize().id())));
    cbbPaper->setCurrentIndex(at);
    // Read from the paper as it lies, not from orientation(), since a size that is itself wide can
    // be marked portrait. A square page counts as portrait.
    const QRectF lies = current.fullRect(QPageLayout::Millimeter);
    (lies.width() > lies.height() ? rbLandscape : rbPortrait)->setChecked(true);
    const QMarginsF m = current.margins(QPageLayout::Millimeter);
    edtLeft->setValue(m.left());
    edtTop->setValue(m.top());
    edtRight->setValue(m.right());
    edtBottom->setValue(m.bottom());

    connect(btnOk, &QPushButton::clicked, this, &TfrmPageSetup::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPageLayout TfrmPageSetup::PageLayout() const
{
    return MakePageLayout(own_, cbbPaper->currentData().toInt(), rbLandscape->isChecked(),
                          QMarginsF(edtLeft->value(), edtTop->value(), edtRight->value(), edtBottom->value()));
}

void TfrmPageSetup::btnOkClick()
{
    // On a problem the dialog stays open with the entries kept, so the margins can be corrected.
    if (const QString problem = PageLayoutProblem(PageLayout()); !problem.isEmpty()) {
        ShowWarning(problem);
        return;
    }
    accept();
}

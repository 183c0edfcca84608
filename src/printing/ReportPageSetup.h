#pragma once
// The page setup of the report preview "页面设置": the paper (the report's
// own page or a named size), its orientation and the margins in millimetres.
#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

// The paper sizes offered besides the report's own page, in list order.
QList<QPageSize::PageSizeId> PageSetupPapers();

// The layout the choices make: `paper` -1 is the report's own page (`own`,
// as the template gives it), else a size of PageSetupPapers(); `landscape`
// lays the paper wider than high, else higher than wide; margins in
// millimetres. Invalid when the margins are wider or higher than the paper.
QPageLayout MakePageLayout(const QPageLayout& own, int paper, bool landscape, const QMarginsF& margins);

// "" when the layout leaves room to print, else the message to the
// operator (an invalid layout, margins that leave less than 20 mm either
// way).
QString PageLayoutProblem(const QPageLayout& layout);

class TfrmPageSetup : public QDialog {
    Q_OBJECT
public:
    // `own` the report's own page, `current` the layout in use.
    TfrmPageSetup(const QPageLayout& own, const QPageLayout& current, QWidget* parent = nullptr);

    // The chosen layout (valid after the dialog was accepted).
    QPageLayout PageLayout() const;

    QComboBox* cbbPaper;   // "报表原样", then the sizes of PageSetupPapers()
    QRadioButton* rbPortrait;
    QRadioButton* rbLandscape;
    QDoubleSpinBox* edtLeft;
    QDoubleSpinBox* edtTop;
    QDoubleSpinBox* edtRight;
    QDoubleSpinBox* edtBottom;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public Q_SLOTS:
    void btnOkClick();

private:
    QPageLayout own_;
};

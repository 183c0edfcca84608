#pragma once
// Pieces the report pages share:
// - TReportPeriod: the period of the panel, bound as a half-open range of
//   whole days, so a document stored with a time on the last day still
//   counts;
// - TSettledFilter: the "结算状态" choice of the money reports;
// - TReportFilterRow: a check box that enables a combo whose drop-down opens
//   a picker in place of a list (typing discarded; a cancelled picker
//   empties the combo, switching the filter off).
#include "core/db/TAdoConnection.h"

#include <QComboBox>
#include <QDate>
#include <QString>
#include <functional>

class QCheckBox;
class QGridLayout;

struct TReportPeriod {
    QDate begin;
    QDate end;

    // "<column> >= :<name>1 AND <column> < :<name>2", with both values put
    // into `params`: the begin date and the day after the end date.
    QString Clause(const QString& column, TParams& params, const QString& name = QStringLiteral("dDate")) const;
};

enum class TSettledFilter { All, Unsettled, Settled };

// The choice of a ticked "结算状态" box and its combo text (trimmed):
// "统计已结算", "统计未结算"; "统计全部", an empty or any other text, or an
// unticked box choose every row.
TSettledFilter SettledFilterOf(bool ticked, const QString& comboText);

// The combo of a filter row: a drop-down calls the picker instead of
// showing a list, and the picker's result replaces the text.
class TPickerComboBox : public QComboBox {
    Q_OBJECT
public:
    using TPicker = std::function<QString()>;
    explicit TPickerComboBox(QWidget* parent = nullptr);
    void SetPicker(TPicker picker) { picker_ = std::move(picker); }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TPicker picker_;
};

// A filter row of the query panel: `btn` enables `cbb` exactly while ticked.
class TReportFilterRow : public QObject {
    Q_OBJECT
public:
    // Adds the two controls to row `row` of `lay`; `checkName`/`comboName`
    // are their object names, `caption` the check box text.
    TReportFilterRow(QWidget* panel, QGridLayout* lay, int row, const QString& checkName, const QString& caption,
                     const QString& comboName, TPickerComboBox::TPicker picker);

    QCheckBox* btn;
    TPickerComboBox* cbb;

    // The trimmed combo text while the box is ticked, else empty.
    QString Value() const;
};

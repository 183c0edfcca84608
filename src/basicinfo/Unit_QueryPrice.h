#pragma once
// The recent prices: a small tool window listing the prices at which one
// goods item was traded with one partner in earlier documents of the same
// kind, over a date range, from which the operator takes one into the
// current line.
//
// The calling document builds the query (RecentPriceQuery / OpenRecentPrices
// of PickerRules): it opens dm->dsQryQueryPrice for the current month, sets
// sWhere to the query's condition without the date test, shows the dialog,
// takes FstrPrice, FJK and FJKPrice when FstrPrice is not empty, frees the
// dialog and closes the record set.
#include "ui/UnitBaseForm.h"

class DataGrid;
class QDateEdit;
class QLabel;
class QPushButton;

class TfrmQueryPrice : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmQueryPrice(QWidget* parent = nullptr);
    ~TfrmQueryPrice() override;

    QLabel* Label1;       // "从"
    QDateEdit* dt1;
    QLabel* Label2;       // "至"
    QDateEdit* dt2;
    QPushButton* BitBtn1; // "查询"
    QPushButton* BitBtn2; // "选择价格"
    DataGrid* DBGridEh1;

    // Set by the caller: " WHERE ..." joining header a and lines b and
    // restricting them to the goods and the partner.
    QString sWhere;
    // The picked row's price, discount and price after discount as plain
    // decimal text; empty when nothing was picked.
    QString FstrPrice, FJK, FJKPrice;

    // "查询": the rows of the chosen range, from the first day at 00:00:00
    // to the last day at 23:59:59. Raises EDatabaseError; the button shows
    // it as the documents report it ("查询近期价格失败：" + message).
    void BitBtn1Click();
    // A double click on the grid or "选择价格".
    void DBGridEh1DblClick();

private:
    void FormCreate();
};

#pragma once
// The stocktaking entry form (库存盘点单): the stock entry form of the
// stocktaking kind. Each line holds a goods' counted quantity beside its
// book quantity (its stock when the line was filled) and the difference
// between them, kept exactly; one line per goods. The counts may come from
// a counter's files (导入盘点机数据). Reviewing adds each stored difference
// to the goods' stock.
#include "documents/Unit_StockBill.h"

class QFrame;
class QPushButton;

class TfrmKCPDBill : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmKCPDBill(QWidget* parent = nullptr);
    ~TfrmKCPDBill() override;

    QFrame* pnlTip;        // the two instruction lines, in red
    QPushButton* BitBtn1;  // "导入盘点机数据"

public Q_SLOTS:
    void BitBtn1Click();

protected:
    QList<TLineNumber> LineNumbers() const override;
    void Recompute() override;
    bool CheckLines() override;
    TFillContext FillContext() const override;
    void FormShow() override;
};

#pragma once
// The stock view (查看商品库存): every goods with its stock, average cost
// and stock value, coloured by the warning threshold and the stock limits,
// listed by goods class or by a search, read under the progress window
// (取消 keeps the rows shown before); the chart of the stock value per
// top-level class under the grid; the stock recount (重算库存) and the
// setting of cost prices (修改成本). The rules live in queries/StockView.h
// and documents/StockRecount.h.
#include "framework/UnitBaseQueryNotLeftManagerForm.h"
#include "queries/StockView.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TGridChart;

class TfrmViewStock : public TfrmBaseQueryNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmViewStock(QWidget* parent = nullptr);

    QToolButton* ToolButton1;  // "重算库存"
    QToolButton* btnCost;      // "修改成本" with its menu
    QMenu* pmCost;
    QAction* N3;               // 自定义成本价
    QAction* N4;               // 设为商品预设进价
    QAction* N1;               // 设为最后一次采购价
    QMenu* N2;                 // 批量修改成本价
    QAction* N5;               // 批量: 设为商品预设进价
    QAction* N6;               // 批量: 设为最后一次采购价

    QComboBox* cbbField;
    QLineEdit* edtKey;
    QCheckBox* cbxLike;
    QPushButton* btnSearch;
    QCheckBox* btnCheckCount;
    QLineEdit* edtCount;
    QLabel* lbCount;
    QTabWidget* pgcLeft;
    QTreeWidget* tvSpClass;

    void RefreshRecord() override;
    void PrintRecord() override;

    void btnSearchClick();
    void tvSpClassChange();
    void btnCheckCountClick();
    void ToolButton1Click();
    void N3Click();
    void N4Click();
    void N1Click();
    void N5Click();
    void N6Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of the window, built in this order by the constructor.
    void buildToolbar();
    void buildSearchBar();
    void buildClassTree();
    void buildGrid();
    void QueryStock(const TStockCondition& condition);
    // The code of the grid's current row, or "" after "没有库存数据。".
    QString currentCode();
    QStringList shownCodes() const;
    // Runs `action` once at a time.
    template <class F>
    void once(F&& action);

    bool IsShowWarning = false;
    bool busy_ = false;
    bool querying_ = false;
    TGridChart* chart_ = nullptr;
    bool layoutRestored_ = false;
};

#pragma once
// The goods list page "商品资料管理": the goods of dm->dsQrySp with the goods
// class tree on the left, the search bar with the pinyin rebuild, barcode
// labels and the switch that hides disabled goods, and the import on the
// toolbar. It opens the goods editor to add, change and view goods.
#include "framework/UnitBaseBaseInfoLeftManager.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmZlSp;
// The page while it is open.
extern TfrmZlSp* frmZlSp;

class TfrmZlSp : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlSp(QWidget* parent = nullptr);
    ~TfrmZlSp() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void FillComboBoxField() override;

    // tvClass: the goods class tree, its menu pMenu.
    QMenu* pMenu;
    QAction *N20, *N16, *N18, *N19, *N17;
    QPushButton* BitBtn1;   // "生成拼音简码"
    QPushButton* BitBtn2;   // "打印条码标签"
    QCheckBox* btnState;    // "不显示已停用商品"

    // The class numbers a tree node stands for: its own, then those of
    // every node below it in tree order. Empty for the root.
    static QList<int> ClassIdsOf(const QTreeWidgetItem* node);

public Q_SLOTS:
    void FormShow() override;
    void tvClassChange();
    void N16Click();
    void N17Click();
    void N18Click();
    void N19Click();
    void N20Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void btnStateClick();

protected:
    void FormClose() override;
};

#pragma once
// The goods editor: adds, changes and shows one goods record through the
// data module's goods record set (the one the goods list shows), and changes
// a goods code through every document line that names it.
//
// The creator makes it without an owner, calls AddRecord, EditRecord(code)
// or ViewRecord(code) (each shows it modally) and frees it. Editing and
// viewing read the current row of dm->dsQrySp; a saved record is read back
// into that record set.
#include "basicinfo/GoodsRules.h"
#include "framework/UnitBaseBaseInfoInputForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TfrmEditSp : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSp(QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;

    // MainID + ")" + ClsName of the goods class; "" when there is none.
    QString GetClass(int ClassID);

    // edtCode (label "商品编号") and btn1 "..." beside it (edit mode only).
    QToolButton* btn1;
    QLineEdit* edtSn;     // 商品条码
    QLineEdit* edtName;   // 商品名称
    QLineEdit* edtIMCode; // 拼音简码, read-only
    QLineEdit* edtKG;     // 商品规格, with a picker button
    QLineEdit* cbbCls;    // 所属类别, read-only, with a picker button
    QLineEdit* cbbPinPai; // 商品品牌, with a picker button
    QLineEdit* cbbColor;  // 商品颜色, with a picker button
    QComboBox* cbbState;  // 使用状态: 停用, 启用
    QLineEdit* edtDW;     // 计量单位, with a picker button
    QLineEdit* edtPrices; // 预设进价
    QLineEdit* edtOutPrice; // 预设售价
    QLineEdit* edtLow;    // 库存下限
    QLineEdit* edtHi;     // 库存上限
    QLineEdit* edtRemark; // 备注说明

public Q_SLOTS:
    void btn1Click();       // the code change
    void edtNameChange();   // the pinyin code follows the name
    void cbbColorRightButtonClick();
    void cbbPinPaiRightButtonClick();
    void edtKGRightButtonClick();
    void edtDWRightButtonClick();
    void cbbClsRightButtonClick();
    // After a saved new record: the plain boxes are emptied, the class,
    // model (规格), brand, colour, unit and state stay for the next one.
    void btnAddClick() override;

protected:
    QString HistoryKind() const override { return QStringLiteral("ZlSpInfo"); }
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    // The key filter of the prices and limits: digits, the point,
    // Backspace and Enter pass.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TGoodsInput Inputs() const;
    void ShowInputs(const TGoodsInput& in);
    bool LoadCurrentRow();
    void PickName(QLineEdit* box, int tableType);
    void StartNewRecord();
};

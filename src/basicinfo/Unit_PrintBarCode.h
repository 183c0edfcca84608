#pragma once
// The barcode label dialog "打印条码标签": the operator collects goods that
// have a barcode into a list (dm->cdsBarCode), sets how many labels each
// needs in the column "打印份数", and prints them through the report output
// dialog with the label template: one label per row of dm->cdsPrintBarCode,
// the copies of one goods together, in list order.
//
// The goods list page opens it modally from its button "打印条码标签"; the
// dialog registers itself under its class name for that. Both record sets
// are created empty when it opens and closed when it closes, so the list is
// never kept for the next opening.
#include "ui/UnitBaseForm.h"
#include "ui/TRecordSetModel.h"

#include <QTableView>

class QLabel;
class QPushButton;

// The list's model: the columns of the label grid over dm->cdsBarCode,
// every cell editable in place. Text cells keep at most 20 bytes (the
// barcode is kept whole); the price and the count take numbers only.
class TBarCodeListModel : public TRecordSetModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width;
    };
    static const QList<Column>& Columns();

    explicit TBarCodeListModel(TRecordSet* rs, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    static bool IsNumberColumn(int column);

private:
    QModelIndex fieldIndex(const QModelIndex& index) const;
};

// The grid of the list: editable in place, the note that asks for goods
// while it is empty.
class TBarCodeGrid : public QTableView {
    Q_OBJECT
public:
    static QString EmptyText() { return QStringLiteral("请点击上面的【添加商品】按钮加入需要打印条码标签的商品"); }
    explicit TBarCodeGrid(QWidget* parent = nullptr);
    // Ends an edit in progress, keeping what was typed.
    void PostPendingEdit();

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TfrmPrintBarCode : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPrintBarCode(QWidget* parent = nullptr);
    ~TfrmPrintBarCode() override;

    QPushButton* BitBtn3; // "添加商品(&A)"
    QPushButton* BitBtn1; // "打印(&P)"
    QPushButton* BitBtn4; // "清空(&C)"
    QPushButton* BitBtn2; // "关闭(&E)"
    QLabel* Label1;       // "说明：先添加商品，然后再点击打印按钮"
    TBarCodeGrid* DBGridEh1;

    void BitBtn3Click(); // add goods through the goods picker
    void BitBtn1Click(); // print
    void BitBtn4Click(); // clear
    void BitBtn2Click(); // close

protected:
    void done(int r) override;

private:
    void FormCreate();
    void FormClose();

    TBarCodeListModel* model_;
};

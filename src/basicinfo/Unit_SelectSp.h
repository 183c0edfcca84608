#pragma once
// The goods picker: a modal dialog through which the entry forms, the
// barcode step of the entry base, the label dialog and the report filters
// choose one or several goods in use, by class or by keyword.
//
// It shows the data module's record set dm->dsQrySelectSp and leaves it open
// when it closes: a caller that takes several goods walks the rows selected
// in gdGrid (SelectedRows) before freeing the picker, then closes the record
// set. The two price columns follow the picking kind at every showing; a
// title click sorts as the grid does (on the engine by numbers while not
// every row is read). The goods are read on demand: the first rows at the
// loading, the rest as the grid scrolls; the selected rows are always rows
// already read.
#include "ui/UnitBaseForm.h"
#include "core/db/TAdoConnection.h"
#include "framework/PickerHooks.h"

#include <QList>

class DataGrid;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmSelectSp : public TfrmBase {
    Q_OBJECT
public:
    static QString KeyHint() { return QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索"); }

    explicit TfrmSelectSp(QWidget* parent = nullptr);
    ~TfrmSelectSp() override;

    QTreeWidget* tvClass;
    QSplitter* Splitter1;
    QLineEdit* edtSpKey;
    DataGrid* gdGrid;
    QPushButton* btnAddSp;  // "新商品录入(&A)"
    QPushButton* btnSelect; // "确定(&Y)"
    QPushButton* btnOut;    // "取消(&E)"

    // Set by a caller that opened dm->dsQrySelectSp with its own rows: the
    // picker then shows them instead of loading the goods in use.
    bool bIsSnScan = false;

    // Builds the class tree, loads the goods in use (unless bIsSnScan),
    // restores the grid layout, sets the price columns of the picking kind
    // and shows the picker modally.
    void ShowSpInfo(const QString& AstrBillType);
    // The chosen goods code, trimmed; "" after a cancel.
    QString GetSpCode() const { return FstrSpCode.trimmed(); }
    // Reloads the grid: CutWhere(its text) + sWhere + " ORDER BY SpCode ASC".
    // A database error reaches the caller; the cursor is restored first.
    void RefreshRecord(const QString& sWhere, const TParams& params = {});
    // The rows of dm->dsQrySelectSp selected in the grid, in the order the
    // grid lists them.
    QList<int> SelectedRows() const;

    // Handlers.
    void tvClassClick();
    void edtSpKeyEnter();
    void edtSpKeyExit();
    void edtSpKeyKeyDown(int key);
    void btnSelectClick();
    void btnOutClick();
    void btnAddSpClick();
    void gdGridDblClick();
    void gdGridKeyDown(int key);

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormClose();
    void showHint();

    QString FstrSpCode;
    bool closed_ = false;
};

// The picker shown modally for the picking kind, as PickGoods runs it when
// the program starts (tests put it back after a hook of their own).
TGoodsPick RunGoodsPicker(const QString& kind, bool snScan);

// The MainKey of the node and of every node below it, in tree order; empty
// for the root (a node without a class) or no node.
QList<int> ClassKeysUnder(const QTreeWidgetItem* node);

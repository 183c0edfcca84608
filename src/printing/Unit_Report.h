#pragma once
// The report output dialog "报表输出", through which everything the program
// prints goes: a caller names the kind of printout and the data, the dialog
// finds the kind's template in the folder Reports beside the program, and
// the operator previews it or prints it on the printer chosen here (the
// choice is kept in SysSet.ini, [SysSet] Printer).
//
// A caller creates the dialog without an owner, sets FBeginDate and FEndDate
// when it prints a period, calls one ShowReport and frees the dialog:
//
//     TfrmReport frm;
//     frm.ShowReport(btCKJH, sBillCode);               // a document from its list
//     frm.ShowReport(btCKJH, &header, &lines);         // from the caller's record sets
//     frm.FBeginDate = ...; frm.ShowReport(btDayReport, QString()); // a report page
#include "ui/UnitBaseForm.h"
#include "printing/BillTypes.h"
#include "printing/ReportEngine.h"

#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class TAdoConnection;
class TRecordSet;
class TReportDocument;
struct TReportData;

struct TBillTypeInfo {
    TBillType type;
    const char* member;   // "btCKJH"
    QString templateName; // the file in Reports without the extension; empty: none
    QString dataSet;      // the data module's record set: documents' header, reports' rows
    QString lineTable;    // documents: the line table ("CKJH_2")
};
const TBillTypeInfo& BillTypeInfo(TBillType type);

// The three layouts of a sale, each its own template.
QStringList SaleLayouts();

// The full path of a template: AppPath + "Reports/" + name + ".jxr".
QString ReportTemplatePath(const QString& templateName);

// The lines query of a document kind (parameter :sCode, the number), with
// the column captions the templates use ("商品编码", "数量", "金额" …); empty
// for the other kinds.
QString BillLinesSql(TBillType type);
// Opens `rs` with the kind's lines query for the trimmed number, amounts,
// prices and quantities typed as such. Raises EDatabaseError.
void OpenBillLines(TBillType type, TRecordSet& rs, TAdoConnection& con, const QString& billCode);

// The printer list: refilled whenever it drops down; typed keys do nothing.
class TPrinterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPrinterComboBox(QWidget* parent = nullptr);
    void showPopup() override;
Q_SIGNALS:
    void DropDown();
protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TfrmReport : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmReport(QWidget* parent = nullptr);
    ~TfrmReport() override;

    // Prints by number (documents: the kind's list record set of the data
    // module, positioned on that document by the list, with its lines read
    // here) or a report page's record set (kinds above btCKFK, the number
    // ignored). Shows the dialog modally when the template exists.
    void ShowReport(TBillType BillType, const QString& sBillCode);
    // Prints from the caller's record sets: ado1 the header ("主表"), ado2
    // the lines ("从表"); only document kinds have a template on this road.
    void ShowReport(TBillType BillType, TRecordSet* ado1, TRecordSet* ado2);

    // The columns of "从表" as the page shows them (a report page hands
    // its grid's visible columns before ShowReport); none: every field.
    void SetColumns(const QList<TPrintColumn>& columns) { columns_ = columns; }
    // A picture printed under the report (the page's chart); null: none.
    void SetPicture(const QImage& picture) { picture_ = picture; }
    // The document printed, for the operation log: each printout made (the
    // direct print, the preview's print) writes its 打印 row and each export
    // from the preview its 导出 row with the file, when the document is
    // stored reviewed; closing or cancelling writes nothing.
    void LogOutputOf(TAdoConnection& con, const QString& headerTable, const QString& code);

    // The period of a report, set by its page before printing.
    QDateTime FBeginDate;
    QDateTime FEndDate;

    QLabel* Label1;
    TPrinterComboBox* ComboBox1;
    QTableWidget* ltvReport;
    QPushButton* btnYes;
    QPushButton* btnPrint;
    QPushButton* btnExit;
    TRecordSet* ADODataSet2; // the lines of a document printed by its number

    // The template the dialog will read (a sale: the layout chosen decides).
    const QString& ReportFileName() const { return FstrReportFileName; }

public Q_SLOTS:
    void ComboBox1DropDown();
    void ComboBox1Change();
    void btnYesClick();
    void btnExitClick();

private:
    void FormCreate();
    void fillLayouts(TBillType type);
    void showIfTemplate();
    TReportDocument buildDocument();
    void logOutput(const QString& action, const QString& file);

    QString FstrReportFileName;
    TBillType MyBillType = btCKJH;
    TRecordSet* master_ = nullptr;
    TRecordSet* detail_ = nullptr;
    QList<TPrintColumn> columns_;
    QImage picture_;
    TAdoConnection* logCon_ = nullptr;
    QString logTable_, logCode_;
};

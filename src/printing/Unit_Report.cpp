/*
 * Turns a kind of printout and its data into a previewed or printed report. A fixed table gives
 * each kind its template, its record set and, for documents, its line table; from the same kind a
 * column list is built into the SQL for the document's lines. ShowReport settles the template path
 * and the header and line record sets, then runs the dialog modally. Pressing preview or print
 * reads the template and the rows again through buildDocument, so both record sets must still be
 * open at that moment. A finished printout goes to logOutput, which writes only if LogOutputOf was
 * called before.
 */
#include "printing/Unit_Report.h"

#include "core/Progress.h"
#include "ui/Dialogs.h"
#include "core/IniFile.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"
#include "printing/ReportEngine.h"
#include "printing/ReportPreview.h"
#include "printing/ReportPrinters.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// The kinds of printout

const TBillTypeInfo& BillTypeInfo(TBillType type)
{
    // Rows are found by position and the type field is not compared, so the order here must follow
    // the numbering of TBillType: a row inserted or moved alone gives every kind after it the
    // wrong template. The two rows with empty names have no template, so ReportTemplatePath
    // returns an empty path for them.
    static const TBillTypeInfo table[kBillTypeCount] = {
        {btCKJH, "btCKJH", u"采购进货"_s, u"dsQryCKJH1"_s, u"CKJH_2"_s},
        {btCKTH, "btCKTH", u"采购退货"_s, u"dsQryCKTH1"_s, u"CKTH_2"_s},
        {btSXCH, "btSXCH", u"销售出货"_s, u"dsQrySXCH1"_s, u"SXCH_2"_s},
        {btSXTH, "btSXTH", u"销售退货"_s, u"dsQrySXTH1"_s, u"SXTH_2"_s},
        {btSPRK, "btSPRK", u"商品入库"_s, u"dsQrySPRK1"_s, u"SPRK_2"_s},
        {btSPCK, "btSPCK", u"商品出库"_s, u"dsQrySPCK1"_s, u"SPCK_2"_s},
        {btKCPD, "btKCPD", u"库存盘点"_s, u"dsQryKCPD1"_s, u"KCPD_2"_s},
        {btSRDJ, "btSRDJ", u"收入单"_s, u"dsQrySRDJ1"_s, u"SRDJ_2"_s},
        {btZCDJ, "btZCDJ", u"支出单"_s, u"dsQryZCDJ1"_s, u"ZCDJ_2"_s},
        {btSXSK, "btSXSK", u"收款单"_s, u"dsQrySK1"_s, u"SXSK_2"_s},
        {btCKFK, "btCKFK", u"付款单"_s, u"dsQryFK1"_s, u"JHFK_2"_s},
        {btNotGet, "btNotGet", u"应收账款对单"_s, u"dsQryCountNotGet"_s, {}},
        {btNotPay, "btNotPay", u"应付账款对单"_s, u"dsQryCountNotPay"_s, {}},
        {btSXDetail, "btSXDetail", u"销售出货明细"_s, u"dsQrySXCHDetail"_s, {}},
        {btSTDetail, "btSTDetail", u"销售退货明细"_s, u"dsQrySXTHDetail"_s, {}},
        {btJHDetail, "btJHDetail", u"采购进货明细"_s, u"dsQryCKJHDetail"_s, {}},
        {btTHDetail, "btTHDetail", u"采购退货明细"_s, u"dsQryCKTHDetail"_s, {}},
        {btRKDetail, "btRKDetail", u"入库明细"_s, u"dsQrySpRKDetail"_s, {}},
        {btCKDetail, "btCKDetail", u"出库明细"_s, u"dsQrySpCKDetail"_s, {}},
        {btPDDetail, "btPDDetail", u"盘点明细"_s, u"dsQryKCPDDetail"_s, {}},
        {btSRDetail, "btSRDetail", u"收入明细"_s, u"dsQrySRDJDetail"_s, {}},
        {btZCDetail, "btZCDetail", u"支出明细"_s, u"dsQryZCDJDetail"_s, {}},
        {btSKCount, "btSKCount", {}, {}, {}},
        {btFKCount, "btFKCount", {}, {}, {}},
        {btDayReport, "btDayReport", u"日销售报表"_s, u"dsQryDaySale"_s, {}},
        {btMonthReport, "btMonthReport", u"月度销售报表"_s, u"dsQryMonthSale"_s, {}},
        {btYearReport, "btYearReport", u"年终销售报表"_s, u"dsQryYearSale"_s, {}},
        {btCustomReport, "btCustomReport", u"客户销售排行榜"_s, u"dsQryCustomSale"_s, {}},
        {btInOutReport, "btInOutReport", u"商品出入库明细报表"_s, u"dsQryInOutDetail"_s, {}},
        {btStockView, "btStockView", u"库存报表"_s, u"dsQryViewStock"_s, {}},
        {btFKDetail, "btFKDetail", u"付款单明细"_s, u"dsQryJHFKDetail"_s, {}},
        {btSKDetail, "btSKDetail", u"收款单明细"_s, u"dsQrySXSKDetail"_s, {}},
        {btSpCos, "btSpCos", u"商品销售利润"_s, u"dsQryCountSpCos"_s, {}},
        {btYsSum, "btYsSum", u"应收总帐"_s, u"dsQryYsSum"_s, {}},
        {btYfSum, "btYfSum", u"应付总帐"_s, u"dsQryYfSum"_s, {}},
        {btCKJHCount, "btCKJHCount", u"采购入库统计"_s, u"dsQryCKJHCount"_s, {}},
        {btCKTHCount, "btCKTHCount", u"采购退货统计"_s, u"dsQryCKTHCount"_s, {}},
        {btSXCHCount, "btSXCHCount", u"销售出库统计"_s, u"dsQrySXCHCount"_s, {}},
        {btSXTHCount, "btSXTHCount", u"销售退货统计"_s, u"dsQrySXTHCount"_s, {}},
        {btSPRKCount, "btSPRKCount", u"其它入库统计"_s, u"dsQrySPRKCount"_s, {}},
        {btSPCKCount, "btSPCKCount", u"其它出库统计"_s, u"dsQrySPCKCount"_s, {}},
        {btSXSKCount, "btSXSKCount", u"收款统计"_s, u"dsQrySXSKCount"_s, {}},
        {btJHFKCount, "btJHFKCount", u"付款统计"_s, u"dsQryJHFKCount"_s, {}},
        {btBarCodeBySn, "btBarCodeBySn", u"条码"_s, u"cdsPrintBarCode"_s, {}},
        {btSysLog, "btSysLog", u"系统日志跟踪"_s, u"dsQryLog"_s, {}},
    };
    // A number outside the table is clamped to the nearest end: -1 gives the first row,
    // kBillTypeCount gives the last. The reference stays valid for the whole run because the table
    // is static.
    return table[qBound(0, int(type), kBillTypeCount - 1)];
}

// These texts are both the rows the operator sees and the template names that btnYesClick turns
// into paths, so changing one means renaming its file in Reports. The first equals the btSXCH
// template in the table above.
QStringList SaleLayouts() { return {u"销售出货"_s, u"销售出货单二"_s, u"销售出货单三"_s}; }

QString ReportTemplatePath(const QString& templateName)
{
    // An empty name must stay an empty path. Otherwise the folder and suffix alone would make a
    // path that looks real, and the callers test for emptiness.
    if (templateName.isEmpty())
        return {};
    return AppPath + u"Reports/"_s + templateName + kReportTemplateSuffix;
}

// ---------------------------------------------------------------------------
// The lines of a document

namespace {

// One printed column. The caption becomes the SQL alias, and so the field name that templates and
// SetFieldKind refer to.
struct LineColumn {
    // Only the pointer is kept, so the text must outlive the list: a literal or a static string.
    const char* expr;   // column of the line table "a" or the goods "b"
    QString caption;
    TFieldKind kind;
};

// Chooses the columns and their order for a kind; an empty list means the kind has no lines to
// read. BillLinesSql looks at the first column alone to decide on the goods join, so a kind must
// use the "a." and "b." prefixes throughout or not at all.
QList<LineColumn> lineColumns(TBillType type)
{
    using K = TFieldKind;
    // Goods columns are named once here, so that the document kinds below differ only in which
    // they take and in what order.
    const LineColumn code{"a.SpCode", u"商品编码"_s, K::Text}, name{"a.SpName", u"商品名称"_s, K::Text},
        kg{"a.SpKg", u"规格型号"_s, K::Text}, dw{"a.SpDw", u"单位"_s, K::Text}, color{"a.SpColor", u"颜色"_s, K::Text},
        sn{"b.SpSn", u"条码"_s, K::Text}, brand{"b.SpPinPai", u"品牌"_s, K::Text},
        price{"a.SpPrice", u"单价"_s, K::Price}, qty{"a.SpQty", u"数量"_s, K::Count},
        jk{"a.JK", u"折扣"_s, K::Price}, jkPrice{"a.JKPrice", u"折后价"_s, K::Price},
        amount{"a.SpMoney", u"金额"_s, K::Money}, note{"a.SpNote", u"备注"_s, K::Text},
        sh{"a.SH", u"序号"_s, K::Integer};
    switch (type) {
    case btCKJH:
    case btCKTH:
    case btSXCH:
    case btSXTH:
        return {code, name, kg, dw, color, sn, brand, price, qty, jk, jkPrice, amount, note, sh};
    case btSPRK:
    case btSPCK:
        return {code, name, kg, dw, color, sn, brand, qty, price, amount, note, sh};
    case btKCPD:
        // In a stock count SpQty is printed as the gain or loss, beside the counted and the system
        // quantity, so the shared qty column with its caption 数量 is not used here.
        return {code, name, kg, dw, color, sn, brand, {"a.SpPdQty", u"实际库存"_s, K::Count},
                {"a.SpSysQty", u"系统库存"_s, K::Count}, {"a.SpQty", u"损溢数量"_s, K::Count}, note, sh};
    case btSRDJ:
    case btZCDJ:
        return {{"FeeName", u"费用项目"_s, K::Text},
                {"FeeMoney", type == btSRDJ ? u"收入金额"_s : u"支出金额"_s, K::Money},
                {"FeeNote", u"备注"_s, K::Text},
                {"SH", u"序号"_s, K::Integer}};
    case btSXSK:
    case btCKFK: {
        // Receipts and payments share one layout; this flag swaps the captions and the tables the
        // discount is looked up in.
        const bool receipt = type == btSXSK;
        // The line keeps the document's amount and what was settled of it
        // before, as the entry form showed them; the discount is the settled
        // document's (a return's negated, as the amounts; none on an
        // opening balance), so that the outstanding amount is the form's.
        static const char* const receiptDiscount =
            "(COALESCE((SELECT d.NotGetMoney FROM SXCH d WHERE d.BillCode = SXSK_2.BusBillCode), 0) - "
            "COALESCE((SELECT d.NotGetMoney FROM SXTH d WHERE d.BillCode = SXSK_2.BusBillCode), 0))";
        static const char* const paymentDiscount =
            "(COALESCE((SELECT d.NotGetMoney FROM CKJH d WHERE d.BillCode = JHFK_2.BusBillCode), 0) - "
            "COALESCE((SELECT d.NotGetMoney FROM CKTH d WHERE d.BillCode = JHFK_2.BusBillCode), 0))";
        // Static because LineColumn keeps only the pointer from constData, which would dangle
        // after the return if this were a local. With BillMoney 100, GetedMoney 30 and a discount
        // of 5 the column gives 65; for an opening balance both lookups find nothing, COALESCE
        // makes them 0, and it gives 70.
        static const QByteArray receiptOpen = QByteArray("(BillMoney - GetedMoney - ") + receiptDiscount + ')';
        static const QByteArray paymentOpen = QByteArray("(BillMoney - GetedMoney - ") + paymentDiscount + ')';
        return {{"BusBillCode", u"业务单据号"_s, K::Text},
                {"BillType", u"单据类型"_s, K::Text},
                {"BillMoney", u"单据金额"_s, K::Money},
                {receipt ? receiptDiscount : paymentDiscount, u"优惠金额"_s, K::Money},
                {"GetedMoney", receipt ? u"已收金额"_s : u"已付金额"_s, K::Money},
                {(receipt ? receiptOpen : paymentOpen).constData(), receipt ? u"未收金额"_s : u"未付金额"_s, K::Money},
                {"ThisGet", receipt ? u"本次收款"_s : u"本次付款"_s, K::Money},
                {"GetNote", u"备注"_s, K::Text},
                {"SH", u"序号"_s, K::Integer}};
    }
    default:
        return {};
    }
}

} // namespace

// Builds the select list as "expression AS caption" pairs, such as "a.SpCode AS 商品编码", and leaves
// the document number as the bound parameter :sCode.
QString BillLinesSql(TBillType type)
{
    const QList<LineColumn> cols = lineColumns(type);
    // The empty text is the signal OpenBillLines tests to refuse kinds without lines.
    if (cols.isEmpty())
        return {};
    QStringList select;
    for (const LineColumn& c : cols)
        select << u"%1 AS %2"_s.arg(QLatin1StringView(c.expr), c.caption);
    const QString table = BillTypeInfo(type).lineTable;
    // Goods lines are joined with the goods (a line whose goods no longer
    // exist is not printed) and kept in line order; fee and settlement lines
    // come as stored.
    if (QLatin1StringView(cols.first().expr).startsWith(QLatin1StringView("a.")))
        return u"SELECT %1 FROM %2 a, ZlSpInfo b WHERE a.SpCode = b.SpCode AND a.BillCode = :sCode ORDER BY a.SH ASC"_s
            .arg(select.join(u", "_s), table);
    return u"SELECT %1 FROM %2 WHERE BillCode = :sCode"_s.arg(select.join(u", "_s), table);
}

// Raises for a kind without lines before touching the record set, so whatever rs held stays as it
// was.
void OpenBillLines(TBillType type, TRecordSet& rs, TAdoConnection& con, const QString& billCode)
{
    const QString sql = BillLinesSql(type);
    if (sql.isEmpty())
        throw EDatabaseError(u"这种打印没有单据明细"_s);
    // Kinds are set by caption because the aliases in the query make the captions the field names.
    for (const LineColumn& c : lineColumns(type))
        rs.SetFieldKind(c.caption, c.kind);
    rs.Close();
    rs.Open(con, sql, {{u"sCode"_s, billCode.trimmed()}});
}

// ---------------------------------------------------------------------------
// The printer list

TPrinterComboBox::TPrinterComboBox(QWidget* parent) : QComboBox(parent)
{
    // Editable, so that setEditText can show a printer that is not in the list, such as the saved
    // one before the list was first filled; the read-only line edit keeps the operator from
    // changing that text.
    setEditable(true);
    lineEdit()->setReadOnly(true);
}

void TPrinterComboBox::showPopup()
{
    // Emitted before the base class opens the list, so that the connected slot has refilled the
    // items by the time they are shown.
    Q_EMIT DropDown();
    QComboBox::showPopup();
}

void TPrinterComboBox::keyPressEvent(QKeyEvent* e)
{
    // A printer is picked from the list, never typed.
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
        // Only keys that produce a printable character are swallowed, the space included; arrows,
        // Enter and Escape still reach the combo box.
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

// The data module's shared record set of that name.
TRecordSet* dataModuleSet(const QString& name)
{
    // Null when no data module exists or the kind names no record set. The dialog may still open
    // with it; buildDocument raises when a button is pressed.
    if (!dm || name.isEmpty())
        return nullptr;
    return dm->FindRecordSet(name);
}

QString printFailure(const QString& message)
{
    return u"打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。"_s.arg(message);
}

} // namespace

TfrmReport::TfrmReport(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmReport"_s);
    setWindowTitle(u"报表输出"_s);

    Label1 = new QLabel(u"选择打印机 "_s, this);
    Label1->setObjectName(u"Label1"_s);
    ComboBox1 = new TPrinterComboBox(this);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setMinimumWidth(180);

    ltvReport = new QTableWidget(0, 1, this);
    ltvReport->setObjectName(u"ltvReport"_s);
    ltvReport->setHorizontalHeaderLabels({u"报表名称"_s});
    ltvReport->setColumnWidth(0, 217);
    ltvReport->horizontalHeader()->setStretchLastSection(true);
    ltvReport->verticalHeader()->hide();
    ltvReport->setShowGrid(true);
    ltvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    ltvReport->setSelectionMode(QAbstractItemView::SingleSelection);
    ltvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // btnYesClick tells the two output buttons apart by object name, so the names "btnYes" and
    // "btnPrint" are part of the logic.
    btnYes = new QPushButton(u"打印预览"_s, this);
    btnYes->setObjectName(u"btnYes"_s);
    btnPrint = new QPushButton(u"直接打印"_s, this);
    btnPrint->setObjectName(u"btnPrint"_s);
    btnExit = new QPushButton(u"关闭(&C)"_s, this);
    btnExit->setObjectName(u"btnExit"_s);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(ComboBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ltvReport, 1);
    layout->addLayout(buttons);
    resize(340, 300);

    // Owned by the dialog as its child, so the lines read for a document last until the dialog is
    // destroyed.
    ADODataSet2 = new TRecordSet(this);
    ADODataSet2->setObjectName(u"ADODataSet2"_s);

    connect(ComboBox1, &TPrinterComboBox::DropDown, this, &TfrmReport::ComboBox1DropDown);
    // The activated signal comes only from the operator's own pick, so refilling the list or
    // setting its text from code never rewrites the saved printer.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmReport::ComboBox1Change);
    connect(btnYes, &QPushButton::clicked, this, &TfrmReport::btnYesClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmReport::btnYesClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmReport::btnExitClick);

    // Comes last because it writes into ComboBox1, which has to exist by then.
    FormCreate();
}

TfrmReport::~TfrmReport() = default;

void TfrmReport::FormCreate()
{
    const TIniFile ini(SettingsFilePath(AppPath));
    // Shows the saved name without checking that such a printer exists; that is settled when
    // printing.
    ComboBox1->setEditText(ini.ReadString(kSecSysSet, u"Printer"_s, kPrinterDefault));
}

void TfrmReport::ComboBox1DropDown()
{
    // Remembered because filling an emptied combo box selects its first item, which would replace
    // the operator's printer with whichever is listed first.
    const QString text = ComboBox1->currentText();
    QStringList names;
    try {
        // Read before the list is cleared, so a failure leaves the old items in place.
        names = PrinterPort().PrinterNames();
    } catch (const std::exception& e) {
        ShowError(u"获取打印机失败："_s + QString::fromUtf8(e.what()));
        return;
    }
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setEditText(text);
}

void TfrmReport::ComboBox1Change()
{
    const QString text = ComboBox1->currentText();
    if (text.trimmed().isEmpty())
        return;
    // A failed write is only reported: the picked printer stays in the box and is used for this
    // printout.
    try {
        TIniFile ini(SettingsFilePath(AppPath));
        ini.WriteString(kSecSysSet, u"Printer"_s, text);
    } catch (const EFileWriteError& e) {
        ShowError(e.Message());
    }
}

void TfrmReport::fillLayouts(TBillType type)
{
    ltvReport->setRowCount(0);
    // Only a sale offers real layouts; for the other kinds the single row is a label, and the
    // template comes from the kind's table row.
    const QStringList items = type == btSXCH ? SaleLayouts() : QStringList{u"报表模版"_s};
    if (type == btSXCH)
        MyBillType = btSXCH;
    for (const QString& s : items) {
        const int row = ltvReport->rowCount();
        ltvReport->insertRow(row);
        ltvReport->setItem(row, 0, new QTableWidgetItem(s));
    }
    // Preselects the first layout, so a sale can be printed without a click in the list.
    ltvReport->selectRow(0);
}

void TfrmReport::showIfTemplate()
{
    if (FstrReportFileName.isEmpty() || !QFile::exists(FstrReportFileName)) {
        ShowError(u"报表文件不存在，请联系软件开发商。"_s);
        return;
    }
    ExecModal(*this);
}

void TfrmReport::ShowReport(TBillType BillType, const QString& sBillCode)
{
    fillLayouts(BillType);
    const TBillTypeInfo& info = BillTypeInfo(BillType);
    FstrReportFileName = ReportTemplatePath(info.templateName);
    // Checked before any lines are read, so a missing template costs no query. For a sale this
    // tests the first layout only; btnYesClick tests the one selected.
    if (FstrReportFileName.isEmpty() || !QFile::exists(FstrReportFileName)) {
        ShowError(u"报表文件不存在，请联系软件开发商。"_s);
        return;
    }
    if (IsDocumentBillType(BillType)) {
        // The header is the data module's current list, not looked up by sBillCode; only the lines
        // are fetched by number.
        master_ = dataModuleSet(info.dataSet);
        detail_ = ADODataSet2;
        try {
            ADODataSet2->Close();
            if (!dm)
                throw EDatabaseError(u"没有打开账套"_s);
            OpenBillLines(BillType, *ADODataSet2, dm->ADOCon, sBillCode);
        } catch (const EDatabaseError& e) {
            ShowError(printFailure(e.Message()));
            return;
        }
    } else {
        // A report page has one record set, which serves as header and lines alike.
        master_ = detail_ = dataModuleSet(info.dataSet);
    }
    showIfTemplate();
}

void TfrmReport::ShowReport(TBillType BillType, TRecordSet* ado1, TRecordSet* ado2)
{
    fillLayouts(BillType);
    // Only the pointers are kept, so the caller's record sets must stay alive and open until the
    // dialog closes.
    master_ = ado1;
    detail_ = ado2;
    FstrReportFileName =
        IsDocumentBillType(BillType) ? ReportTemplatePath(BillTypeInfo(BillType).templateName) : QString();
    showIfTemplate();
}

TReportDocument TfrmReport::buildDocument()
{
    const TReportTemplate t = LoadReportTemplate(FstrReportFileName);
    // Null and closed sets are treated alike; btnYesClick catches the error and the dialog stays
    // open.
    if (!master_ || !master_->Active() || !detail_ || !detail_->Active())
        throw EReportError(u"要打印的数据没有打开"_s);
    TReportData data = TReportData::FromRunState(master_, detail_);
    data.sumRow = 10;
    data.beginDate = FBeginDate;
    data.endDate = FEndDate;
    data.detailColumns = columns_;
    data.picture = picture_;
    return TReportDocument::Build(t, data);
}

void TfrmReport::LogOutputOf(TAdoConnection& con, const QString& headerTable, const QString& code)
{
    // The connection is kept by pointer and must outlive the dialog, since logging happens after
    // the output.
    logCon_ = &con;
    logTable_ = headerTable;
    logCode_ = code.trimmed();
}

void TfrmReport::logOutput(const QString& action, const QString& file)
{
    if (logCon_)
        oplog::LogReviewedOutput(*logCon_, logTable_, logCode_, action, file);
}

void TfrmReport::btnYesClick()
{
    // Without a sender, as when called directly, the press counts as a preview.
    const QString pressed = sender() ? sender()->objectName().toLower() : u"btnyes"_s;
    if (MyBillType == btSXCH) {
        const QList<QTableWidgetItem*> sel = ltvReport->selectedItems();
        if (sel.isEmpty()) {
            ShowWarning(u"请选择要打印的报表格式。"_s);
            return;
        }
        // The row's text is the template name: selecting 销售出货单二 reads that template from Reports.
        // This replaces the path set by ShowReport.
        FstrReportFileName = ReportTemplatePath(sel.first()->text().trimmed());
    }
    if (!QFile::exists(FstrReportFileName)) {
        ShowError(u"报表文件不存在，请与软件开发商联系。"_s);
        return;
    }
    try {
        const TReportDocument doc = buildDocument();
        if (pressed == u"btnyes"_s) {
            TfrmReportPreview preview(doc, this);
            // Output made inside the preview is logged through this connection, so closing the
            // preview unused logs nothing, although this dialog closes after it either way.
            connect(&preview, &TfrmReportPreview::Output, this, &TfrmReport::logOutput);
            ExecModal(preview);
            accept();
            return;
        }
        if (pressed != u"btnprint"_s)
            return;
        const QString printer = ComboBox1->currentText();
        if (printer.trimmed().isEmpty()) {
            ShowWarning(u"请选择打印机。"_s);
            ComboBox1->showPopup();
            return;
        }
        // Asked afresh, as the name in the box may come from the settings or from an older list. A
        // name not found goes to the system print dialog instead of to PrintOn.
        const QStringList names = PrinterPort().PrinterNames();
        {
            const QSignalBlocker block(ComboBox1);
            ComboBox1->clear();
            ComboBox1->addItems(names);
            ComboBox1->setEditText(printer);
        }
        if (names.contains(printer))
            PrinterPort().PrintOn(doc, printer);
        else if (!PrinterPort().PrintWithDialog(doc, this))
            return; // the operator cancelled the print dialog: the choice stays open
        // Reached only when printing returned without an exception or a cancel, so no row is
        // written for a failed printout.
        logOutput(u"打印"_s, QString());
        accept();
    } catch (const ECancelled& e) {
        // ECancelled has its own handler ahead of the general one, so that a cancel is shown as
        // information and not as a print failure.
        ShowInfo(e.Message()); // the choice stays open
    } catch (const EReportError& e) {
        ShowError(printFailure(e.Message()));
    } catch (const std::exception& e) {
        ShowError(printFailure(QString::fromUtf8(e.what())));
    }
}

void TfrmReport::btnExitClick() { reject(); }

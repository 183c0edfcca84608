/*
 * Builds a two-grid dialog from operation-log rows and turns stored column names into Chinese
 * captions on the way. ShowChangeHistory turns away a blank key, then creates the dialog, whose
 * constructor reads the log once into rows_ and fills the upper grid from it. A grid row and its
 * index in rows_ are the same number, and the selection handler relies on that to pass the row's
 * details to FillLogDetails. The detail grid is made and filled by free functions, so it can be
 * used without the dialog.
 */
#include "framework/ChangeHistory.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/Dialogs.h"
#include "core/UserNotice.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Keys must be written in lower case, since caption() lowers the column name before it looks it
// up. Several columns share one caption (jhman and thman both give 经手人), so a caption can't be
// turned back into its column.
const QHash<QString, QString>& captions()
{
    static const QHash<QString, QString> c{
        {u"billcode"_s, u"单据编号"_s},   {u"ddate"_s, u"单据日期"_s},     {u"unitcode"_s, u"往来单位编号"_s},
        {u"theunit"_s, u"往来单位"_s},    {u"unitaddr"_s, u"地址"_s},      {u"unitphone"_s, u"电话"_s},
        {u"unitman"_s, u"联系人"_s},      {u"moneytype"_s, u"结算方式"_s}, {u"dbillcode"_s, u"订货单号"_s},
        {u"billmoney"_s, u"单据金额"_s},  {u"billqty"_s, u"数量合计"_s},   {u"notgetmoney"_s, u"优惠金额"_s},
        {u"getedmoney"_s, u"已结金额"_s}, {u"isfp"_s, u"是否开票"_s},      {u"fpcode"_s, u"发票号码"_s},
        {u"issh"_s, u"审核"_s},           {u"shman"_s, u"审核人"_s},       {u"jhman"_s, u"经手人"_s},
        {u"thman"_s, u"经手人"_s},        {u"sxman"_s, u"经手人"_s},       {u"rkman"_s, u"经手人"_s},
        {u"ckman"_s, u"经手人"_s},        {u"pdman"_s, u"经手人"_s},       {u"skman"_s, u"经手人"_s},
        {u"fkman"_s, u"经手人"_s},        {u"jhnote"_s, u"摘要说明"_s},    {u"thnote"_s, u"摘要说明"_s},
        {u"sxnote"_s, u"摘要说明"_s},     {u"rknote"_s, u"摘要说明"_s},    {u"cknote"_s, u"摘要说明"_s},
        {u"pdnote"_s, u"摘要说明"_s},     {u"inouttype"_s, u"出入库类型"_s}, {u"spcode"_s, u"商品编号"_s},
        {u"spname"_s, u"商品名称"_s},     {u"spcolor"_s, u"颜色"_s},       {u"spkg"_s, u"规格型号"_s},
        {u"spdw"_s, u"单位"_s},           {u"spqty"_s, u"数量"_s},         {u"spprice"_s, u"单价"_s},
        {u"jk"_s, u"折扣"_s},             {u"jkprice"_s, u"折后价"_s},     {u"spmoney"_s, u"金额"_s},
        {u"spnote"_s, u"备注"_s},         {u"sppdqty"_s, u"盘点数量"_s},   {u"spsysqty"_s, u"系统数量"_s},
        {u"spsn"_s, u"条码"_s},           {u"sppinpai"_s, u"品牌"_s},      {u"spclass"_s, u"商品类别"_s},
        {u"spoutprice"_s, u"预设售价"_s}, {u"spcosprice"_s, u"成本价"_s},  {u"spcount"_s, u"库存数量"_s},
        {u"splow"_s, u"库存下限"_s},      {u"sphi"_s, u"库存上限"_s},      {u"spstate"_s, u"状态"_s},
        {u"imcode"_s, u"助记码"_s},       {u"cuscode"_s, u"编号"_s},       {u"cusname"_s, u"名称"_s},
        {u"cusprice"_s, u"客户折扣"_s},   {u"ysmoney"_s, u"预收余额"_s},   {u"yfmoney"_s, u"预付余额"_s},
        {u"custype"_s, u"类型"_s},        {u"cusstate"_s, u"状态"_s},      {u"empcode"_s, u"编号"_s},
        {u"empname"_s, u"姓名"_s},        {u"empstate"_s, u"状态"_s},      {u"bankname"_s, u"帐户名称"_s},
        {u"bankcode"_s, u"帐号"_s},       {u"bankmoney"_s, u"余额"_s},     {u"bankinitmoney"_s, u"期初余额"_s},
        {u"feename"_s, u"项目名称"_s},    {u"feemoney"_s, u"金额"_s},      {u"busbillcode"_s, u"业务单据编号"_s},
        {u"thisget"_s, u"本次结算"_s},    {u"yymoney"_s, u"金额"_s},       {u"yyman"_s, u"经手人"_s},
        {u"clsname"_s, u"类别名称"_s},    {u"username"_s, u"操作员"_s},    {u"usercode"_s, u"操作员编号"_s},
        {u"userwenti"_s, u"密码提示问题"_s}, {u"userpassword"_s, u"密码"_s}, {u"userdaan"_s, u"提示答案"_s},
        {u"usestate"_s, u"状态"_s},
    };
    return c;
}

// A column that isn't in the table comes back with its own letter case.
QString caption(const QString& column) { return captions().value(column.toLower(), column); }

QTableWidget* newGrid(QWidget* parent, const QString& name, const QStringList& titles)
{
    auto* g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The row must already exist, so callers set the row count first. The grid owns the new items and
// deletes those they replace.
void setRow(QTableWidget* g, int r, const QStringList& texts)
{
    for (int c = 0; c < texts.size(); ++c)
        g->setItem(r, c, new QTableWidgetItem(texts.at(c)));
}

} // namespace

QString LogFieldCaption(const QString& field)
{
    // The last colon splits the text, so a goods code may itself hold one: "A:1:SpQty" gives "A:1
    // 数量".
    const qsizetype colon = field.lastIndexOf(u':');
    // A colon in first place has no code before it; such a text is looked up whole.
    if (colon > 0)
        return field.left(colon) + u' ' + caption(field.mid(colon + 1));
    return caption(field);
}

QTableWidget* NewLogDetailGrid(QWidget* parent, const QString& name)
{
    return newGrid(parent, name, {u"字段"_s, u"原值"_s, u"新值"_s});
}

void FillLogDetails(QTableWidget* grid, const QList<TLogChange>& details)
{
    // Also removes rows left from a longer list; an empty list empties the grid.
    grid->setRowCount(int(details.size()));
    for (int r = 0; r < details.size(); ++r) {
        const TLogChange& c = details.at(r);
        setRow(grid, r, {LogFieldCaption(c.field), c.oldValue, c.newValue});
    }
    grid->resizeColumnsToContents();
}

TfrmChangeHistory::TfrmChangeHistory(const QString& kind, const QString& key, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frmChangeHistory"_s);
    // The key is trimmed for the title only; the log is queried with the key as given.
    setWindowTitle(u"修改记录 - %1 %2"_s.arg(oplog::KindName(kind), key.trimmed()));
    resize(760, 520);
    auto* lay = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    grdRows = newGrid(split, u"grdRows"_s, {u"时间"_s, u"操作员"_s, u"操作"_s, u"内容"_s, u"工作站"_s});
    grdDetail = NewLogDetailGrid(split);
    split->addWidget(grdRows);
    split->addWidget(grdDetail);
    lay->addWidget(split);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it raises rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);

    // A database error here leaves the constructor and is caught in ShowChangeHistory.
    rows_ = oplog::History(dm->ADOCon, kind, key);
    grdRows->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const oplog::TLogRow& row = rows_.at(r);
        setRow(grdRows, r, {row.date, row.userName, row.action, row.note, row.host});
    }
    grdRows->resizeColumnsToContents();
    // Connected after the rows are filled and before the first selection below, so that selection
    // already fills the detail grid.
    connect(grdRows, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // The row is -1 when no cell is current; the empty list then clears the details.
        FillLogDetails(grdDetail, row >= 0 && row < rows_.size() ? rows_.at(row).details : QList<TLogChange>());
    });
    // Starts on the last row, the newest entry as the log comes oldest first: with 5 rows, row 4.
    if (!rows_.isEmpty())
        grdRows->setCurrentCell(int(rows_.size()) - 1, 0);
}

void ShowChangeHistory(const QString& kind, const QString& key, QWidget* parent)
{
    if (key.trimmed().isEmpty()) {
        ShowWarning(u"请先选择一条记录。"_s);
        return;
    }
    // The dialog is constructed inside the try because its constructor runs the query. Only
    // database errors are caught here.
    try {
        TfrmChangeHistory dlg(kind, key, parent);
        ExecModal(dlg);
    } catch (const EDatabaseError& e) {
        ShowError(u"读取修改记录失败："_s + e.Message());
    }
}

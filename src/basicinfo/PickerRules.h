#pragma once
// What the pickers of basic information (goods, partner, employee, fee) and
// the recent-price dialog load and search, without widgets: the conditions
// and query texts they open, which price columns the goods picker shows for
// a picking kind, the recent-price query of the trading documents, and
// whether the add button of a picker is enabled.
//
// What the operator typed reaches the database only as the value of the
// parameter sFind, a LIKE pattern with "%", "_" and "!" escaped (ESCAPE '!',
// as the list search does). The state literals ("启用", "在职") are written
// in single quotes, which both engines read as text. Text compares without
// regard to letter case on both engines (SQLite NOCASE, PostgreSQL citext).
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TRecordSet;

// A condition (" WHERE ...") and the parameters it names.
struct TPickerClause {
    QString where;
    TParams params;
};

// True when the keyword box holds something to search for: not blank after
// trimming and not the grey hint text.
bool IsPickerKeyword(const QString& text, const QString& hint);

// --- goods picker -------------------------------------------------------------

// The goods in use: " WHERE SpState='启用'".
QString GoodsInUseCondition();
// The condition of a class node: the goods in use, and for any node but the
// root (an empty key list) " AND SpClass IN (k1,k2,...)", the node's key and
// the keys of every node below it in tree order.
QString GoodsClassCondition(const QList<int>& classKeys);
// The keyword search: goods in use of which SpCode, SpName, Spkg, SpSn,
// IMCode, SpPinPai or SpColor holds the trimmed text; the class is not applied.
TPickerClause GoodsKeywordClause(const QString& text);
// The text the picker opens: CutWhere(current text) + where + " ORDER BY SpCode ASC".
QString GoodsQueryText(const QString& currentSql, const QString& where);

// The price columns the goods picker shows for a picking kind (letter case
// ignored): "SX" and "CK" the sale price SpOutPrice, "JH" and "RK" the
// purchase price SpPrice, every other kind neither.
struct TPriceColumns {
    bool SpPrice = false;
    bool SpOutPrice = false;
};
TPriceColumns PriceColumnsFor(const QString& kind);

// --- partner picker -------------------------------------------------------------

inline const QString kCustomPickerSql = QStringLiteral(
    "SELECT CusCode,CusName,CusMan, CusAddr,CusPhone,CusEmail,CusUrl,CusFax,YfMoney, YsMoney  FROM ZlCustom");
// The condition a node of the kind tree adds to the state condition:
// "客户信息", "供应商信息", "其它信息" select by CusType; "所有往来单位",
// a blank text and any other text add none.
QString CustomKindCondition(const QString& nodeText);
// The partners in use of a node: " WHERE CusState='启用' " + the kind condition.
QString CustomListCondition(const QString& nodeText);
// The keyword search over CusCode, CusName, CusMan, CusPhone, CusAddr and
// IMCode among the partners in use; the kind is not applied.
TPickerClause CustomKeywordClause(const QString& text);
// What the partner picker returns: trimmed code + ")" + trimmed name.
QString PickedCustomText(const QString& code, const QString& name);

// --- employee picker ------------------------------------------------------------

inline const QString kEmpPickerSql = QStringLiteral(
    "SELECT EmpCode, EmpName, EmpSex, EmpPhone, EmpAddr, EmpInDate, EmpNote FROM ZlEmployee");
// The field list of the search, in its order; "拼音简码" is preset.
QStringList EmpSearchCaptions();
// The column of a field caption ("拼音简码" IMCode, "工号" EmpCode ...); ""
// for any other caption.
QString EmpColumnOf(const QString& caption);
// The employees in service: " WHERE EmpState='在职' " + AWhere.
QString EmpListCondition(const QString& AWhere = QString());
// The search of one field among the employees in service; nothing when the
// caption names no field.
std::optional<TPickerClause> EmpFieldClause(const QString& caption, const QString& text);

// --- fee picker -------------------------------------------------------------------

inline const QString kFeePickerSql = QStringLiteral("SELECT FeeName AS 费用项目名称 FROM ZlFeeClass");

// --- recent prices ----------------------------------------------------------------

// The tables of a trading document kind whose earlier lines give the prices.
struct TRecentPriceSource {
    QString header;  // CKJH
    QString lines;   // CKJH_2
    QString handler; // JhMan
};
// "CKJH", "CKTH", "SXCH", "SXTH" (letter case ignored); none for other kinds.
std::optional<TRecentPriceSource> RecentPriceSourceOf(const QString& billKind);

// The condition the dialog's own query re-uses: header a and lines b joined
// by the number, restricted to the goods (:sSpCode) and the partner
// (:sUnitCode).
QString RecentPriceCondition();
// The date test every recent-price query ends with.
inline const QString kRecentPriceDateTest = QStringLiteral(" and a.dDate BETWEEN :dt1 and :dt2");

// The query of one goods and one partner over a date range, as a document
// hands it to the dialog: the six columns "单据编号", "业务日期", "经手人",
// "单价", "折扣", "折后价", reviewed and draft documents alike.
struct TRecentPriceQuery {
    QString sql;
    TParams params;
    QString sWhere; // the condition without the date test
};
TRecentPriceQuery RecentPriceQuery(const TRecentPriceSource& src, const QString& spCode, const QString& unitCode,
                                   const QDateTime& dt1, const QDateTime& dt2);
// The dialog's re-query over another range: CutWhere(current text) + sWhere
// + the date test, with the current parameters other than dt1 and dt2 kept.
TRecentPriceQuery RecentPriceRequery(const QString& currentSql, const TParams& currentParams,
                                     const QString& sWhere, const QDateTime& dt1, const QDateTime& dt2);
// Gives the record set the kinds of the six columns (prices, a date), which
// the engines do not tell apart from plain numbers and text.
void SetRecentPriceFields(TRecordSet& rs);
// Opens the record set with the document's query for the current month
// (first day 00:00 to the last day 00:00) and returns the sWhere to hand to
// the dialog.
QString OpenRecentPrices(TRecordSet& rs, TAdoConnection& con, const TRecentPriceSource& src, const QString& spCode,
                         const QString& unitCode, const QDate& today);

// --- add buttons ------------------------------------------------------------------

// Whether the main menu's item is enabled: the item of the main window when
// there is one; otherwise as the main window would set it: its target is
// part of the program, and the operator's rights row (when there is one)
// allows it.
bool MenuItemEnabled(const QString& itemName);
// The rights part alone: false only when CurUserCode has a main-menu rights
// row of the item with CanPop other than 1.
bool MenuRightAllows(TAdoConnection& con, const QString& userCode, const QString& itemName);

#pragma once
// The rules of goods records without widgets: checking and storing what the
// goods editor holds, the change of a goods code through every document
// line, the test before a goods record is deleted, the pinyin codes, and the
// queries of the goods list.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "framework/UnitBaseEditorRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TRecordSet;

// What the goods editor's boxes hold, as typed.
struct TGoodsInput {
    QString SpCode, SpSn, SpName, SpKg, SpPinPai, SpColor;
    QString ClassText; // MainID + ")" + ClsName, as the class box shows it
    QString SpDw, SpPrice, SpOutPrice, SpNote, SpState, SpLow, SpHi, IMCode;
};

// The states a goods record is given in the editor.
inline const QString kSpStateOn = QStringLiteral("启用");
inline const QString kSpStateOff = QStringLiteral("停用");

// The pinyin code of a goods name (initials, "?" for a character without a
// reading), cut to the width of ZlSpInfo.IMCode; "" for an empty name.
QString GoodsIMCode(const QString& name);

// The first fault of the editor's inputs, in the order they are checked.
enum TGoodsFault {
    gfNone,
    gfCodeBlank,      // "商品编码不能为空。"
    gfCodeNotPickable, // the code holds ")": the warning of CheckPickableCode
    gfNameBlank,      // "商品名称不能为空。"
    gfClassBlank,     // "该商品所属类别不能为空，请检查是否添加了商品分类信息。"
    gfStateBlank,     // "使用状态不能为空。"
    gfCodeTaken,      // adding only: another goods record has the code
};
struct TGoodsCheck {
    TGoodsFault fault = gfNone;
    QString message;          // the warning of the fault; "" for gfNone
    bool askSnRepeat = false; // adding, no fault: the barcode is held by another goods record
    bool askDisable = false;  // no fault: the state is "停用"
};
// Checks the inputs on the data module's connection; blank prices and
// limits are set to "0" (before the code test, as the editor shows them).
// With automatic codes (`autoCode`) the shown code is only a proposal that
// the save draws afresh, so a proposal taken meanwhile is no fault.
TGoodsCheck CheckGoodsInput(TGoodsInput& in, TOpType opt, bool autoCode);

// The values of the columns the editor writes, trimmed and converted (class
// number before the first ")", prices and limits as four-place values).
// A price, limit or class that is not a number raises EConvertError.
struct TGoodsValues {
    QString SpCode, SpSn, SpName, SpKg, SpPinPai, SpColor;
    qint64 SpClass = 0;
    QString SpDw;
    Money SpPrice, SpOutPrice;
    QString SpNote, SpState;
    Money SpLow, SpHi;
    QString IMCode;
};
TGoodsValues GoodsValuesOf(const TGoodsInput& in);

// Stores a new goods record: stock 0, creation and last change `now`, the
// operator `operMan`. One transaction that first reads the goods' class
// and, on the server, holds it (FOR SHARE) until the record is stored, so
// that a class deleted at the same time never leaves the goods without
// one. Raises EDatabaseError (a taken code; GoodsClassGoneText when the
// class is gone) or EConvertError.
void InsertGoods(TAdoConnection& con, const TGoodsValues& v, const QString& operMan, const QDateTime& now);
// Stores the inputs into the goods record of v.SpCode; creation time, stock
// and cost stay. The class is held as InsertGoods holds it. Raises as
// InsertGoods.
void UpdateGoods(TAdoConnection& con, const TGoodsValues& v, const QString& operMan, const QDateTime& now);
// The refusal of a goods record whose class no longer exists.
QString GoodsClassGoneText();
// Re-reads the goods record of the code into the shared goods record set
// (replacing its row or appending it) and makes it current; nothing while
// the record set is closed.
void RefreshGoodsRow(TRecordSet& rs, TAdoConnection& con, const QString& code);

// The code a new goods record is saved under: with automatic codes on, one
// drawn afresh (GetAutoCode has shown its message when that fails and the
// code is then ""); otherwise the trimmed typed code.
QString GoodsCodeForSave(const QString& typedCode);

// The document line tables that name goods by code, in the order the delete
// test and the code change walk them.
QStringList GoodsLineTables();       // CKJH_2 CKTH_2 SXCH_2 SXTH_2 SPRK_2 SPCK_2 KCPD_2
QStringList GoodsCodeChangeTables(); // CKJH_2 CKTH_2 SXCH_2 SXTH_2 KCPD_2 SPCK_2 SPRK_2 ZlSpInfo

// True when a goods record with the (trimmed) code exists.
bool GoodsCodeExists(TAdoConnection& con, const QString& code);
// Gives the goods record and every document line of `oldCode` the code
// `newCode`, all in one transaction: when any update fails, every one is
// rolled back and the error (EDatabaseError) is raised again.
void ChangeGoodsCode(TAdoConnection& con, const QString& oldCode, const QString& newCode);

// The first line table whose lines name the code, or "" when none does: a
// goods record may be deleted only then.
QString GoodsUsedIn(TAdoConnection& con, const QString& code);
// Deletes the goods record of the code; raises EDatabaseError when no
// record has it (another workstation deleted it meanwhile).
void DeleteGoods(TAdoConnection& con, const QString& code);

// Writes the pinyin code of each name into the goods record of its code, in
// order, without a transaction: a failure stops the walk (the records before
// it keep their new codes) and is raised.
struct TGoodsName {
    QString code;
    QString name;
};
void RebuildIMCodes(TAdoConnection& con, const QList<TGoodsName>& goods);

// The goods list's query pieces. The list opens
//   ListQueryText(design, where, GoodsListConditions(hide), GoodsListOrder())
// where `where` is a search clause (SearchClause.h) or a class filter.
QString GoodsListConditions(bool hideDisabled); // " AND SpState='启用' " or ""
QString GoodsListOrder();                       // "ORDER BY SpCode ASC"
// The class filter " WHERE SpClass IN(3,5,9,7)" of the given class numbers;
// " WHERE 1=0" for none.
QString GoodsClassWhere(const QList<int>& classIds);
// A derived table of each class (MainID) with the top-level class above it
// (TopID, its name ClsName), under the alias `alias`, to be joined on
// alias.MainID = the goods' SpClass. The tree is walked from its roots, so
// rows that form no tree are left out.
QString GoodsTopClassTable(const QString& alias);
// The class box text of a class number: MainID + ")" + ClsName; "" when
// there is no such class.
QString GoodsClassText(TAdoConnection& con, qint64 classId);

// The searchable columns of the goods list in the order of the field choice:
// column, caption.
struct TGoodsSearchField {
    QString column;
    QString caption;
};
QList<TGoodsSearchField> GoodsSearchFields();

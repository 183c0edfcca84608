/*
 * Imports the rows of a spreadsheet into the goods, partner or employee table, all or none. A
 * definition per kind lists the target columns, the rule for reading their cells, the values fixed
 * for the whole import and the messages. The dialog's choices are checked against that definition,
 * then one INSERT text is built and executed for each row with a code inside a single transaction.
 * A cell that breaks a rule throws ERowError, which ends the import and becomes the message the
 * operator sees.
 */
#include "basicinfo/SpreadsheetImport.h"

#include "core/OpLog.h"
#include "basicinfo/GoodsRules.h"
#include "core/db/EngineChecks.h"
#include "core/Common.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/db/Money.h"
#include "core/db/MoneyInput.h"
#include "core/db/Schema.h"
#include "core/db/TTransaction.h"
#include "framework/UnitBaseEditorRules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Unlike the other two kinds, one of its fixed values names a row of another table: the goods
// class, which the import holds until its commit.
TImportKindDef goodsDef()
{
    TImportKindDef d;
    d.kind = TImportKind::ikGoods;
    d.table = u"ZlSpInfo"_s;
    d.caption = u"商品资料导入"_s;
    d.groupCaption = u"请在下面选择EXCEL列字段与软件商品资料表字段对应关系，使EXCEL中的资料导入到商品表中对应的列中"_s;
    d.templateFile = u"商品资料模板.xlsx"_s;
    d.boldRequiredLabels = false;
    d.trimPath = false;
    // The code column must stay first and the name column second, here and in the other kinds:
    // RunSpreadsheetImport takes them by position. The order of the remaining columns is free, as
    // the INSERT text follows the list.
    d.columns = {
        {u"SpCode"_s, u"cbbSpCode"_s, u"商品编码"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"SpName"_s, u"cbbSpName"_s, u"商品名称"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"SpSn"_s, u"cbbSpSn"_s, u"商品条码"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"SpKg"_s, u"cbbSpKg"_s, u"规格型号"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"SpPinPai"_s, u"cbbSpPinPai"_s, u"商品品牌"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"SpColor"_s, u"cbbSpColor"_s, u"商品颜色"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"SpDw"_s, u"cbbSpDw"_s, u"计量单位"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"SpPrice"_s, u"cbbSpInPrice"_s, u"预设进价"_s, TCellRule::Amount, TUnchosen::Zero},
        {u"SpOutPrice"_s, u"cbbSpOutPrice"_s, u"预设售价"_s, TCellRule::Amount, TUnchosen::Zero},
        {u"SpHi"_s, u"cbbSpHi"_s, u"库存上限"_s, TCellRule::Amount, TUnchosen::Zero},
        {u"SpLow"_s, u"cbbSpLow"_s, u"库存下限"_s, TCellRule::Amount, TUnchosen::Zero},
        {u"SpNote"_s, u"cbbSpNote"_s, u"备注说明"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
    };
    d.codeWarning = u"请选择商品编码对应的EXCEL列。"_s;
    d.nameWarning = u"请选择商品名称对应的EXCEL列。"_s;
    // The class has no items of its own here, since they come from the database; GoodsClassItems
    // builds them in the "MainID)name" form that IdBeforeParen takes apart. The table, key and
    // text after the warning are what keepNamedRow uses.
    d.fixed = {
        {u"SpClass"_s, u"cbbSpClass"_s, u"所属类别"_s, {}, -1, TFixedRule::IdBeforeParen,
         u"请选择商品类别，如果没有商品类别请在商品资料中新增。"_s, u"ZlSpClass"_s, u"MainID"_s,
         GoodsClassGoneText()},
        {u"SpState"_s, u"cbbSpState"_s, u"使用状态"_s, {u"启用"_s, u"停用"_s}, 0, TFixedRule::Text,
         u"请选择商品的使用状态。"_s},
    };
    d.constants = {{u"SpCount"_s, QVariant::fromValue(Money())}};
    d.emptyNameText = u"EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"_s;
    d.emptyNameIsWarning = false;
    d.successText = u"导入商品资料成功。"_s;
    d.duplicateText = u"导入商品资料失败：编码有重复，请检查EXCLE中编码列是否有重复或EXCEL中编码列与"_s + u"\n"_s +
                      u"软件中已存在的商品资料表编码列有重复。"_s;
    d.helpLines = {u"点打开要导入的EXCEL文件按钮选择要导入的商品文件，"_s,
                   u"格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"_s,
                   u"查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。"_s,
                   u"请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。"_s};
    return d;
}

// The type items carry a number for the operator, but TextAfterParen stores only what follows the
// parenthesis: "2)供应商" becomes "供应商". A blank discount cell and an unchosen discount column both
// give 1, so such a partner does not end up with a discount of 0.
TImportKindDef partnersDef()
{
    TImportKindDef d;
    d.kind = TImportKind::ikPartners;
    d.table = u"ZlCustom"_s;
    d.caption = u"往来单位EXCEL文件导入"_s;
    d.groupCaption = u"请在下面选择EXCEL列字段与软件客户供应商资料表字段对应关系，使EXCEL中的资料导入到表中对应的列中"_s;
    d.templateFile = u"往来单位模板.xlsx"_s;
    d.boldRequiredLabels = true;
    d.trimPath = true;
    d.columns = {
        {u"CusCode"_s, u"cbbCode"_s, u"编码"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"CusName"_s, u"cbbName"_s, u"名称"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"CusMan"_s, u"cbbMan"_s, u"联系人"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusPrice"_s, u"cbbJK"_s, u"商品折扣"_s, TCellRule::AmountOrOne, TUnchosen::One},
        {u"CusPhone"_s, u"cbbPhone"_s, u"联系电话"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusAddr"_s, u"cbbAddr"_s, u"联系地址"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusEmail"_s, u"cbbEmail"_s, u"电子邮箱"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusFax"_s, u"cbbFax"_s, u"传真"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusUrl"_s, u"cbbURL"_s, u"网址"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"CusBank"_s, u"cbbBank"_s, u"开户行"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"CusTaxNo"_s, u"cbbTax"_s, u"税号"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"CusAccNo"_s, u"cbbBankNo"_s, u"帐号"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"CusNote"_s, u"cbbNote"_s, u"备注"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
    };
    d.codeWarning = u"请选择编码对应的EXCEL列。"_s;
    d.nameWarning = u"请选择名称对应的EXCEL列。"_s;
    d.fixed = {
        {u"CusType"_s, u"cbbClass"_s, u"类型"_s, {u"1)客户"_s, u"2)供应商"_s, u"3)其它"_s}, -1,
         TFixedRule::TextAfterParen, u"请选择类型。"_s},
        {u"CusState"_s, u"cbbState"_s, u"使用状态"_s, {u"启用"_s, u"停用"_s}, 0, TFixedRule::Text,
         u"请选择使用状态。"_s},
    };
    d.constants = {{u"YsMoney"_s, QVariant::fromValue(Money())}, {u"YfMoney"_s, QVariant::fromValue(Money())}};
    d.emptyNameText = u"EXCEL文件中的名称列有空值，不能导入。请填好EXCEL列。"_s;
    d.emptyNameIsWarning = false;
    d.successText = u"导入往来单位资料成功。"_s;
    d.duplicateText = u"导入往来单位资料失败：编码有重复，请检查EXCEL文件中的编码列"_s + u"\n"_s +
                      u"是否有重复值或EXCEL中的编码列与软件中已存在的客户，供应商编码列有重复。"_s;
    d.helpLines = {u"点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，"_s,
                   u"格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"_s,
                   u"查看模版，其中单位编码，单位名称，所属类别，使用状态为必选项。"_s,
                   u"请检查待导入的资料文件是否规范，单位编码具有唯一性，不能重复。"_s};
    return d;
}

// Sets no text for duplicates, so a repeated employee code is reported with the database's own
// message behind failurePrefix. It is the one kind with such a prefix; the other two leave it
// empty.
TImportKindDef employeesDef()
{
    TImportKindDef d;
    d.kind = TImportKind::ikEmployees;
    d.table = u"ZlEmployee"_s;
    d.caption = u"职员信息EXCEL文件导入"_s;
    d.groupCaption = u"请选择与系统商品表对应的字段"_s;
    d.templateFile = u"职员模板.xlsx"_s;
    d.boldRequiredLabels = true;
    d.trimPath = false;
    d.columns = {
        {u"EmpCode"_s, u"cbbCode"_s, u"工号"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"EmpName"_s, u"cbbName"_s, u"姓名"_s, TCellRule::TrimmedText, TUnchosen::EmptyText},
        {u"EmpPhone"_s, u"cbbPhone"_s, u"联系电话"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"EmpAddr"_s, u"cbbAddr"_s, u"联系地址"_s, TCellRule::Text, TUnchosen::EmptyText},
        {u"EmpInDate"_s, u"cbbDate"_s, u"入职日期"_s, TCellRule::DateTime, TUnchosen::Now},
        {u"EmpNote"_s, u"cbbNote"_s, u"备注"_s, TCellRule::Text, TUnchosen::EmptyText},
    };
    d.codeWarning = u"请选择工号对应的EXCEL列。"_s;
    d.nameWarning = u"请选择姓名对应的EXCEL列。"_s;
    d.fixed = {
        {u"EmpSex"_s, u"cbbSex"_s, u"姓别"_s, {u"男性"_s, u"女性"_s, u"未知"_s}, 0, TFixedRule::Text,
         u"请选择性别对应的EXCEL列。"_s},
        {u"EmpState"_s, u"cbbState"_s, u"使用状态"_s, {u"在职"_s, u"离职"_s}, 0, TFixedRule::Text,
         u"请选择职员的在职状态。"_s},
    };
    d.emptyNameText = u"EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。"_s;
    d.emptyNameIsWarning = true;
    d.successText = u"导入职员信息成功。"_s;
    d.failurePrefix = u"导入职员信息失败："_s;
    d.helpLines = {u"点打开要导入的EXCEL文件按钮选择要导入的商品文件，"_s,
                   u"格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"_s,
                   u"查看模版，其中工号，姓名，性别，所属类别，使用状态为必填项。"_s,
                   u"请检查待导入的资料文件是否规范，工号具有唯一性，不能重复。"_s};
    return d;
}

// A row that cannot be imported as the sheet has it (the message names the
// row and the column).
struct ERowError {
    QString message;
};

QString cellText(const TWorkbookCell& c)
{
    return c.IsEmpty() ? QString() : c.AsText();
}

// A null that still carries a type, so that a bound parameter is known as text or a date and not
// as an untyped NULL.
QVariant nullOf(TFieldKind kind)
{
    switch (kind) {
    case TFieldKind::Text:
        return QVariant(QMetaType::fromType<QString>());
    case TFieldKind::Date:
        return QVariant(QMetaType::fromType<QDateTime>());
    default:
        return QVariant(QMetaType::fromType<qlonglong>());
    }
}

// Dates typed as text: "2024-03-05", "2024/3/5", with an optional time.
QDateTime dateFromText(const QString& text)
{
    // The formats are tried from top to bottom and the first that fits the whole text wins.
    // "2024/3/5 9:30" fails the three forms with "-" and the one with seconds, then matches
    // "yyyy/M/d H:m". A text without a time gives midnight.
    static const QStringList formats = {u"yyyy-M-d H:m:s"_s, u"yyyy-M-d H:m"_s, u"yyyy-M-d"_s,
                                        u"yyyy/M/d H:m:s"_s, u"yyyy/M/d H:m"_s, u"yyyy/M/d"_s,
                                        u"yyyy.M.d"_s,       u"yyyy年M月d日"_s};
    const QString t = text.simplified();
    for (const QString& f : formats) {
        const QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return {};
}

// Turns cells into the values of the INSERT by the rule of their target column. It refers to the
// sheet without copying it, so the sheet must outlive the reader.
class RowReader {
public:
    RowReader(const TImportKindDef& def, const TSheetTable& sheet) : sheet_(sheet)
    {
        // Looked up once for all rows. When the schema does not know the table or a column, the
        // length check of the text rules is left out.
        table_ = Schema::Instance().Table(def.table, u"account"_s);
    }

    // The value of a column for data row `row` from the sheet column `col`.
    QVariant value(const TImportColumn& ic, int row, int col) const
    {
        const TWorkbookCell& c = sheet_.Cell(row, col);
        const TColumnDef* cd = table_ ? table_->Column(ic.column) : nullptr;
        switch (ic.rule) {
        case TCellRule::TrimmedText:
        case TCellRule::Text: {
            if (c.IsEmpty())
                return nullOf(TFieldKind::Text);
            const QString s = ic.rule == TCellRule::TrimmedText ? c.AsText().trimmed() : c.AsText();
            // Too long a text is refused, not cut, so nothing is lost unnoticed. With a width of
            // 20, 20 characters pass and 21 are refused. For TrimmedText the length is taken after
            // trimming, so outer blanks do not count.
            if (cd && cd->width > 0 && s.size() > cd->width)
                throw ERowError{u"EXCEL文件第%1行“%2”列的内容超过%3个字符，不能导入。"_s.arg(rowNumber(row))
                                    .arg(sheet_.columns[col])
                                    .arg(cd->width)};
            return s;
        }
        case TCellRule::Amount:
        case TCellRule::AmountOrOne: {
            // A text cell of nothing but blanks counts as empty, like one without content. It
            // gives 0 under Amount and 1 under AmountOrOne instead of failing as a text that is no
            // number.
            const bool blank = c.IsEmpty() || (c.type == TCellType::Text && c.text.trimmed().isEmpty());
            if (blank)
                return QVariant::fromValue(ic.rule == TCellRule::Amount ? Money() : Money::FromInt(1));
            std::optional<Money> m;
            // Number cells are converted and text cells parsed. A cell of another type, such as a
            // date, leaves `m` without a value and is refused below.
            if (c.type == TCellType::Number)
                m = Money::FromDouble(c.number);
            else if (c.type == TCellType::Text)
                m = Money::Parse(c.text);
            if (!m)
                throw ERowError{u"EXCEL文件第%1行“%2”列的值“%3”不是数字，不能导入。"_s.arg(rowNumber(row))
                                    .arg(sheet_.columns[col], c.AsText())};
            // An amount can be a proper number and still be too large for what the program accepts
            // as input; the message then gives that reason.
            if (!MoneyInput::WithinLimit(*m))
                throw ERowError{u"EXCEL文件第%1行“%2”列的值“%3”不能导入：%4"_s.arg(rowNumber(row))
                                    .arg(sheet_.columns[col], c.AsText(), MoneyTexts::InputTooLarge)};
            return QVariant::fromValue(*m);
        }
        case TCellRule::DateTime: {
            // A blank cell in a chosen date column stores NULL. That differs from a column left
            // unchosen, where TUnchosen::Now puts in the time of the import.
            if (c.IsEmpty() || (c.type == TCellType::Text && c.text.trimmed().isEmpty()))
                return nullOf(TFieldKind::Date);
            // Stays invalid for a plain number cell, so a number is refused and never taken as a
            // count of days.
            QDateTime d;
            if (c.type == TCellType::Date)
                d = c.date;
            else if (c.type == TCellType::Text)
                d = dateFromText(c.text);
            if (!d.isValid())
                throw ERowError{u"EXCEL文件第%1行“%2”列的值“%3”不是日期，不能导入。"_s.arg(rowNumber(row))
                                    .arg(sheet_.columns[col], c.AsText())};
            return d;
        }
        }
        return {};
    }

    // The sheet row shown to the operator. Without a recorded number, index 0 is taken as row 2,
    // directly below a heading row, so index 3 gives row 5.
    int rowNumber(int row) const { return sheet_.rowNumbers.value(row, row + 2); }

private:
    const TSheetTable& sheet_;
    const TTableDef* table_ = nullptr;
};

// The value for a target column to which the operator assigned no sheet column. `now` is handed
// in, so that all rows of one import get the same time.
QVariant unchosenValue(TUnchosen u, const QDateTime& now)
{
    switch (u) {
    case TUnchosen::EmptyText:
        return QString(u""_s);
    case TUnchosen::Zero:
        return QVariant::fromValue(Money());
    case TUnchosen::One:
        return QVariant::fromValue(Money::FromInt(1));
    case TUnchosen::Now:
        return now;
    }
    return {};
}

// Takes the stored value out of the item the operator picked. Under IdBeforeParen an item "12)A"
// gives the number 12; a part before the parenthesis that is not a number gives 0.
QVariant fixedValue(const TImportFixed& f, const QString& item)
{
    switch (f.rule) {
    case TFixedRule::IdBeforeParen:
        return qlonglong(StrBefore(item, u")"_s).trimmed().toLongLong());
    case TFixedRule::TextAfterParen:
        return StrAfter(item, u")"_s);
    case TFixedRule::Text:
        return item;
    }
    return {};
}

// Inside the import's transaction: reads the row a fixed value names and,
// on the server, holds it FOR SHARE until the commit, so that a delete of
// it elsewhere waits and then finds the imported rows; a row already gone
// refuses the import.
void keepNamedRow(TAdoConnection& con, const TImportFixed& f, const QVariant& value)
{
    const QString share = con.Dialect().ForShare();
    // The key and table names come from the import definition and are put into the text; the value
    // goes in as a parameter.
    QSqlQuery q = con.Exec(u"SELECT %1 FROM %2 WHERE %1 = :v"_s.arg(f.keptKey, f.keptTable) + share, {{u"v"_s, value}});
    if (q.next())
        return;
    // next() also returns false when reading fails, so the end of the read is checked before the
    // row is reported as gone.
    CheckReadEnd(con, q);
    throw ERowError{f.goneText};
}

// An import that ended before its commit, with what the operator is told.
TImportResult ended(TImportOutcome outcome, const QString& message)
{
    TImportResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// For failures that give a reason of their own. Messages that are complete by themselves, such as
// those for an empty name or a duplicate code, go through ended() and get no prefix.
TImportResult failed(const TImportKindDef& def, const QString& message)
{
    return ended(TImportOutcome::Failed, def.failurePrefix + message);
}

} // namespace

// The definitions are built once, on the first call, and live until the program ends, so callers
// may keep references and pointers into them.
const TImportKindDef& ImportKindDef(TImportKind kind)
{
    static const TImportKindDef goods = goodsDef();
    static const TImportKindDef partners = partnersDef();
    static const TImportKindDef employees = employeesDef();
    switch (kind) {
    case TImportKind::ikGoods:
        return goods;
    case TImportKind::ikPartners:
        return partners;
    case TImportKind::ikEmployees:
        break;
    }
    return employees;
}

// Asks for one choice at a time: code, name, then the fixed values in the order of the definition.
// Columns other than code and name may stay unchosen, as they have a value for that case.
std::optional<TMissingChoice> FirstMissingChoice(const TImportKindDef& def, const TImportChoices& choices)
{
    if (choices.columns.value(def.Code().column).isEmpty())
        return TMissingChoice{def.Code().box, def.codeWarning};
    if (choices.columns.value(def.Name().column).isEmpty())
        return TMissingChoice{def.Name().box, def.nameWarning};
    for (const TImportFixed& f : def.fixed)
        if (choices.fixed.value(f.column).isEmpty())
            return TMissingChoice{f.box, f.warning};
    return std::nullopt;
}

// One item per class, such as "12)A", ordered by the key. The number in front must stay, because
// fixedValue reads the class key back from it.
QStringList GoodsClassItems(TAdoConnection& con)
{
    QStringList items;
    QSqlQuery q = con.Exec(u"SELECT MainID, ClsName FROM ZlSpClass ORDER BY MainID"_s);
    while (q.next())
        items << q.value(0).toString() + u')' + q.value(1).toString();
    CheckReadEnd(con, q);
    return items;
}

// Expects choices that FirstMissingChoice has nothing to say about, since the code and name
// columns are read from the sheet in every row. The counts in the result are filled only when the
// import succeeds; the other ways out return a fresh result with just an outcome and a message.
TImportResult RunSpreadsheetImport(TAdoConnection& con, const TImportKindDef& def, const TSheetTable& sheet,
                                   const TImportChoices& choices, const QString& operMan, const QDateTime& now)
{
    // The sheet column of every chosen target column; a name the sheet does
    // not have (chosen on another sheet) refuses the import before anything
    // is written.
    QList<std::pair<const TImportColumn*, int>> mapped;
    for (const TImportColumn& ic : def.columns) {
        const QString chosen = choices.columns.value(ic.column);
        if (chosen.isEmpty()) {
            // -1 marks an unchosen column. It stays in the list and in the INSERT, where
            // unchosenValue supplies its value, so the statement has the same columns whatever was
            // chosen.
            mapped.append({&ic, -1});
            continue;
        }
        const int col = sheet.ColumnIndex(chosen);
        if (col < 0)
            return failed(def, u"EXCEL表中没有“%1”列，不能导入。请重新选择“%2”对应的EXCEL列。"_s.arg(chosen, ic.label));
        mapped.append({&ic, col});
    }

    // One statement for every row: the mapped columns, the fixed values,
    // the constants and the operator with the times.
    QStringList cols;
    TParams fixedParams;
    // The position of a name in `cols` is the number of its parameter, and the mapped columns come
    // first, so mapped[i] is always :p<i>. For goods, the 12 columns take p0 to p11, class and
    // state p12 and p13, SpCount p14, and the operator and the two times p15 to p17.
    for (const auto& [ic, col] : mapped)
        cols << ic->column;
    for (const TImportFixed& f : def.fixed) {
        cols << f.column;
        // The name was just appended, so size() - 1 is its own position. Inserting the parameter
        // before the name would shift every number by one.
        fixedParams.insert(u"p%1"_s.arg(cols.size() - 1), fixedValue(f, choices.fixed.value(f.column)));
    }
    for (const auto& [name, value] : def.constants) {
        cols << name;
        fixedParams.insert(u"p%1"_s.arg(cols.size() - 1), value);
    }
    for (const QString& c : {u"OperMan"_s, u"InputDate"_s, u"LastModDate"_s}) {
        cols << c;
        fixedParams.insert(u"p%1"_s.arg(cols.size() - 1), c == u"OperMan" ? QVariant(operMan) : QVariant(now));
    }
    QStringList holders;
    for (int i = 0; i < cols.size(); ++i)
        holders << u":p%1"_s.arg(i);
    // Contains only names from the definition and parameter holders. What the sheet holds and what
    // the operator chose reach the database as parameter values.
    const QString sql =
        u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(def.table, cols.join(u", "_s), holders.join(u", "_s));

    const RowReader reader(def, sheet);
    // Relies on the definition listing the code first and the name second.
    const int codeCol = mapped[0].second;
    const int nameCol = mapped[1].second;
    TImportResult result;
    // Null when no progress is being shown; the import then runs without reporting.
    TProgress* work = TProgress::Current();
    // Every way out of the block before its commit rolls the import back; a
    // transaction already open is not the import's to end (it refuses to
    // begin and leaves that one be).
    try {
        if (work)
            work->SetStage(u"正在检查并保存记录..."_s, sheet.rows.size());
        TTransaction tx(con);
        // Done after the transaction begins and before the first row, so the named row is held for
        // the whole import and a class already gone is found before anything is inserted.
        for (const TImportFixed& f : def.fixed)
            if (!f.keptTable.isEmpty())
                keepNamedRow(con, f, fixedValue(f, choices.fixed.value(f.column)));
        for (int row = 0; row < sheet.rows.size(); ++row) {
            if (work)
                work->SetDone(row);
            const QString code = cellText(sheet.Cell(row, codeCol)).trimmed();
            if (code.isEmpty()) {
                // A row without a code is passed over, but counted only if another cell holds
                // something. Blank rows between or after the data thus do not show up in the
                // closing message.
                if (!sheet.RowIsEmpty(row))
                    ++result.skipped;
                continue;
            }
            // Checked after the code, so an empty name matters only in a row that would be
            // imported. One such row ends the whole import: the return leaves before the commit,
            // and rows already inserted are rolled back.
            if (cellText(sheet.Cell(row, nameCol)).trimmed().isEmpty())
                return ended(TImportOutcome::EmptyName, def.emptyNameText);
            // Documents take a picked record as code ")" name: a code that
            // holds the separator would be stored cut at it.
            if (const QString refusal = CheckPickableCode(code); !refusal.isEmpty())
                throw ERowError{u"EXCEL文件第%1行的编码“%2”不能导入：%3"_s.arg(reader.rowNumber(row)).arg(code, refusal)};
            // Starts each row from the values common to all rows. The mapped columns below use the
            // numbers before those of fixedParams, so neither overwrites the other.
            TParams p = fixedParams;
            for (int i = 0; i < mapped.size(); ++i) {
                const auto& [ic, col] = mapped[i];
                p.insert(u"p%1"_s.arg(i), col < 0 ? unchosenValue(ic->unchosen, now) : reader.value(*ic, row, col));
            }
            con.Execute(sql, p);
            ++result.imported;
        }
        // Written over the same connection before the commit, so the log entry and the imported
        // rows are kept or undone together. The number logged leaves out skipped rows.
        oplog::Write(con, LogEvent(def.table, QString(), u"导入"_s,
                                   {TLogChange{u"文件"_s, QString(), choices.file},
                                    TLogChange{u"条数"_s, QString(), QString::number(result.imported)}}));
        tx.Commit();
    } catch (const ERowError& e) {
        return failed(def, e.message);
    } catch (const ECancelled& e) {
        // A cancel is an outcome of its own and not a failure, so its message gets no prefix.
        return ended(TImportOutcome::Cancelled, e.Message());
    } catch (const EDatabaseError& e) {
        // The usual cause is a code that occurs twice in the sheet or is already in the table, and
        // kinds with a text for this show it in place of the database's message.
        if (e.IsUniqueViolation() && !def.duplicateText.isEmpty()) {
            return ended(TImportOutcome::Failed, def.duplicateText);
        }
        return failed(def, e.Message());
    } catch (const std::exception& e) {
        return failed(def, ExceptionMessage(e));
    } catch (...) {
        return failed(def, u"导入时发生未知错误，已导入的记录全部撤消。"_s);
    }
    // Reached only after the commit, so Imported is never reported for rows that were not kept.
    result.outcome = TImportOutcome::Imported;
    result.message = def.successText + u"\r\n"_s + u"共导入%1条记录"_s.arg(result.imported);
    // With 120 rows imported and 3 skipped, the second line of the message reads
    // "共导入120条记录，跳过编码为空的3行。"; without skipped rows the middle part is left out.
    if (result.skipped > 0)
        result.message += u"，跳过编码为空的%1行"_s.arg(result.skipped);
    result.message += u'。';
    return result;
}

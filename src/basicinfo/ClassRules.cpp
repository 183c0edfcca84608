/*
 * Adds, renames and deletes names in six single-column tables and keeps the rows shown by a dialog
 * in step with them. A table type selects an entry of a fixed list, whose table and column names
 * are built into the SQL, while the names themselves travel as bound parameters. Each change and
 * its log entry run inside one oplog::InOneTransaction call. The shown rows are touched only after
 * that call returns, so an exception leaves them as they were.
 */
#include "basicinfo/ClassRules.h"

#include "core/OpLog.h"

#include "core/db/TRecordSet.h"

#include <array>

namespace {

const std::array<TNameListKind, 6>& kinds()
{
    // Built on the first call and kept until the program ends, so the pointers NameListKind hands
    // out stay valid.
    static const std::array<TNameListKind, 6> k{{
        {1, QStringLiteral("ZlSpColor"), QStringLiteral("SpColor"), QStringLiteral("商品颜色管理"),
         QStringLiteral("新增商品颜色"), QStringLiteral("输入新的商品颜色")},
        {2, QStringLiteral("ZlSpPinPai"), QStringLiteral("SpPinPai"), QStringLiteral("商品品牌管理"),
         QStringLiteral("新增商品品牌"), QStringLiteral("输入新的商品品牌")},
        {3, QStringLiteral("ZlSpKg"), QStringLiteral("SpKg"), QStringLiteral("商品规格管理"),
         QStringLiteral("新增商品规格"), QStringLiteral("输入新的商品规格")},
        {4, QStringLiteral("ZlInOutType"), QStringLiteral("ClassName"), QStringLiteral("出入库类型管理"),
         QStringLiteral("新增出入库类型"), QStringLiteral("输入新的出入库类型")},
        {5, QStringLiteral("ZlMoneyType"), QStringLiteral("MoneyType"), QStringLiteral("结算方式管理"),
         QStringLiteral("新增结算方式"), QStringLiteral("输入新的结算方式")},
        {6, QStringLiteral("ZlDW"), QStringLiteral("DWName"), QStringLiteral("计量单位管理"),
         QStringLiteral("新增计量单位"), QStringLiteral("输入新的计量单位")},
    }};
    return k;
}

// The name lists have no key column: a shown row stands for one table row
// holding exactly its text (letter case counts, although the engines
// compare the column without it). Rows with the same text are alike in
// every column, so touching any one of them is touching "that" row.
QString oneRowWithName(const TAdoConnection& con, const TNameListKind& kind, const QVariant& name)
{
    const TEngineDialect& dialect = con.Dialect();
    const QString rowKey = dialect.RowAddress();
    // In SQL "= NULL" matches nothing, so a null name needs IS NULL; that form has no :sOld, which
    // is why oldParam then binds none.
    const QString match = name.isNull() ? kind.column + QStringLiteral(" IS NULL")
                                        : dialect.ExactText(kind.column, QStringLiteral(":sOld"));
    // LIMIT 1 keeps a rename or delete to one row when several hold the same text. With no match
    // the subquery gives NULL, the comparison holds for no row, and the caller sees 0 rows
    // affected.
    return QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1)").arg(rowKey, kind.table, match);
}

TParams oldParam(const QVariant& name)
{
    return name.isNull() ? TParams() : TParams{{QStringLiteral("sOld"), name.toString()}};
}

void requireRow(const TRecordSet& rows)
{
    if (!rows.Active() || rows.CurrentRow() < 0)
        throw EDatabaseError(QStringLiteral("当前没有选中的记录。"));
}

// Thrown inside the transaction's lambda, before the log entry is written, so a change that hit no
// row is not logged.
[[noreturn]] void rowGone()
{
    throw EDatabaseError(QStringLiteral("该名称已被修改或删除，请关闭窗口后重新打开。"));
}

} // namespace

const TNameListKind* NameListKind(int tableType)
{
    for (const TNameListKind& k : kinds())
        if (k.tableType == tableType)
            return &k;
    return nullptr;
}

QString NameListQuery(const TNameListKind& kind)
{
    // For units this gives "SELECT DWName AS 名称 FROM ZlDW"; the alias lets the rest of the code
    // read one field name for every kind.
    return QStringLiteral("SELECT %1 AS %2 FROM %3").arg(kind.column, NameListField(), kind.table);
}

TNameAdd AddListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows, const QString& answer)
{
    const QString name = answer.trimmed();
    if (name.isEmpty())
        return TNameAdd::Blank;
    // The comparison is exact: with "Red" shown, "Red" is a duplicate but "red" goes on to the
    // INSERT.
    for (int r = 0; r < rows.RecordCount(); ++r)
        if (rows.FieldAt(r, NameListField()).AsString() == name)
            return TNameAdd::Duplicate;
    oplog::InOneTransaction(con, [&] {
        con.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (:sName)").arg(kind.table, kind.column),
                    {{QStringLiteral("sName"), name}});
        oplog::Write(con, LogEntry(kind.table, name, QStringLiteral("新增"), {TLogChange{kind.column, {}, name}}));
    });
    rows.AppendRow({{NameListField(), name}});
    return TNameAdd::Added;
}

bool RenameListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows, const QString& answer)
{
    const QString name = answer.trimmed();
    // Tested before the current row, so a blank answer returns false even when no row is selected.
    if (name.isEmpty())
        return false;
    requireRow(rows);
    const int row = rows.CurrentRow();
    // Kept as a QVariant, because oneRowWithName and oldParam must tell a null name from an empty
    // one.
    const QVariant old = rows.Value(row, NameListField());
    TParams p = oldParam(old);
    p.insert(QStringLiteral("sName"), name);
    oplog::InOneTransaction(con, [&] {
        if (con.Execute(QStringLiteral("UPDATE %1 SET %2 = :sName WHERE ").arg(kind.table, kind.column) +
                            oneRowWithName(con, kind, old),
                        p) == 0)
            rowGone();
        oplog::Write(con, LogEntry(kind.table, name, QStringLiteral("修改"),
                                   {TLogChange{kind.column, old.toString(), name}}));
    });
    rows.SetValue(row, NameListField(), name);
    return true;
}

void DeleteListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows)
{
    requireRow(rows);
    const QVariant old = rows.Value(rows.CurrentRow(), NameListField());
    oplog::InOneTransaction(con, [&] {
        if (con.Execute(QStringLiteral("DELETE FROM %1 WHERE ").arg(kind.table) + oneRowWithName(con, kind, old),
                        oldParam(old)) == 0)
            rowGone();
        oplog::Write(con, LogEntry(kind.table, old.toString(), QStringLiteral("删除"),
                                   {TLogChange{kind.column, old.toString(), {}}}));
    });
    // Removes the same row whose text was read above, as nothing in between moves the current row.
    rows.DeleteCurrent();
}

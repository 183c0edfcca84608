#include "core/ServerRights.h"

#include "core/db/TAdoConnection.h"

namespace server_rights {

bool Installed(TAdoConnection& con)
{
    if (con.DBType() != 929)
        return false;
    return con
        .Scalar(QStringLiteral(
            "SELECT to_regprocedure('public.jxc_move_stock(text, text, boolean, json)') IS NOT NULL"))
        .toBool();
}

int MoveStock(TAdoConnection& con, const QString& headerTable, const QString& billCode, bool movesCost,
              const QString& moves)
{
    return con
        .Scalar(QStringLiteral("SELECT public.jxc_move_stock(:sTable, :sCode, CAST(:iCost AS integer) <> 0, CAST(:sMoves AS json))"),
                {{QStringLiteral("sTable"), headerTable},
                 {QStringLiteral("sCode"), billCode},
                 {QStringLiteral("iCost"), movesCost ? 1 : 0},
                 {QStringLiteral("sMoves"), moves}})
        .toInt();
}

int MoveBank(TAdoConnection& con, const QString& headerTable, const QString& billCode, std::optional<int> billType,
             int bankId, Money delta)
{
    return con
        .Scalar(QStringLiteral("SELECT public.jxc_move_bank(:sTable, :sCode, CAST(:iType AS integer), :iID, "
                               "CAST(:d AS bigint))"),
                {{QStringLiteral("sTable"), headerTable},
                 {QStringLiteral("sCode"), billCode},
                 {QStringLiteral("iType"), billType ? QVariant(*billType) : QVariant(QMetaType::fromType<int>())},
                 {QStringLiteral("iID"), bankId},
                 {QStringLiteral("d"), delta.toVariant()}})
        .toInt();
}

int InitClear(TAdoConnection& con, const QString& table)
{
    return con.Scalar(QStringLiteral("SELECT public.jxc_init_clear(:sTable)"), {{QStringLiteral("sTable"), table}})
        .toInt();
}

} // namespace server_rights

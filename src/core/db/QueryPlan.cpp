/*
 * Hands a plan request to the dialect of the connection's engine.
 */
#include "core/db/QueryPlan.h"

QStringList QueryPlan(TAdoConnection& con, const QString& sql, const TParams& params, bool analyze)
{
    return con.Dialect().QueryPlan(con, sql, params, analyze);
}

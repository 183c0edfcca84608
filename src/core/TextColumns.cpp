/*
 * Finds a text column's width in the schema.
 */
#include "core/TextColumns.h"

#include "core/db/Schema.h"

#include <stdexcept>

int TextColumnWidth(const QString& table, const QString& column)
{
    const Schema& s = Schema::Instance();
    const TTableDef* t = s.Table(table, QStringLiteral("account"));
    // Tried only when the account schema lacks the table; a column missing from a table found
    // there throws.
    if (!t)
        t = s.Table(table, QStringLiteral("list"));
    const TColumnDef* c = t ? t->Column(column) : nullptr;
    if (!c || c->kind != TFieldKind::Text || c->width <= 0)
        throw std::logic_error(QStringLiteral("no text column %1.%2 in the schema").arg(table, column).toStdString());
    return c->width;
}

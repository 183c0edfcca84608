#pragma once
// The column titles a grid shows, for comparing a page's columns with the
// titles it is meant to have.
#include "ui/DataGrid.h"

#include <QStringList>

namespace testing_support {

// The titles of the grid's visible columns, in the order shown.
inline QStringList VisibleTitles(const DataGrid& g)
{
    QStringList out;
    for (int pos : g.VisibleColumns())
        out << g.ColumnTitle(pos);
    return out;
}

// The titles of all its columns, hidden ones included, in order.
inline QStringList ColumnTitles(const DataGrid& g)
{
    QStringList out;
    for (int pos = 0; pos < g.ColumnCount(); ++pos)
        out << g.ColumnTitle(pos);
    return out;
}

} // namespace testing_support

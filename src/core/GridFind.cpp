/*
 * Numbers the searched cells in reading order, row * width + place in the column list, and steps
 * through those numbers until one matches. The count of steps is capped at the number of cells, so
 * a wrapping search ends.
 */
#include "core/GridFind.h"

std::optional<TGridCell> FindInGrid(const QAbstractItemModel& model, const TGridFindRequest& request, TGridCell from)
{
    const QString text = request.text.trimmed();
    QList<int> cols;
    // A column listed twice would give one cell two numbers, and the search could return the
    // starting cell again.
    for (int c : request.columns)
        if (c >= 0 && c < model.columnCount() && !cols.contains(c))
            cols << c;
    const int rows = model.rowCount();
    if (text.isEmpty() || cols.isEmpty() || rows <= 0)
        return std::nullopt;
    const qsizetype width = cols.size();
    const qsizetype total = rows * width;

    // Cells numbered in reading order; the start is a position between cells.
    qsizetype start; // number of the first cell looked at
    if (from.row < 0 || from.row >= rows) {
        start = request.forward ? 0 : total - 1;
    } else {
        const qsizetype at = cols.indexOf(from.column);
        // With three searched columns, row 2 starts at 6 going forward and at 8 going up.
        if (at < 0)
            start = request.forward ? from.row * width : from.row * width + width - 1;
        else
            start = from.row * width + at + (request.forward ? 1 : -1);
    }
    const qsizetype step = request.forward ? 1 : -1;
    for (qsizetype n = 0, i = start; n < total; ++n, i += step) {
        // The start itself may already be -1 or total.
        if (i < 0 || i >= total) {
            if (!request.wrap)
                return std::nullopt;
            i = request.forward ? 0 : total - 1;
        }
        const int row = int(i / width);
        const int col = cols[i % width];
        const QString shown = model.data(model.index(row, col), Qt::DisplayRole).toString();
        if (shown.contains(text, Qt::CaseInsensitive))
            return TGridCell{row, col};
    }
    return std::nullopt;
}

#pragma once
// Finding a text in the cells of a grid: the rule behind the grid's find
// dialog, over any table model so that it can be checked without widgets.
#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <optional>

struct TGridCell {
    int row = -1;
    int column = -1; // a model column
    bool operator==(const TGridCell&) const = default;
};

struct TGridFindRequest {
    QString text;          // looked for anywhere in a cell's shown text, letter case ignored
    QList<int> columns;    // the model columns searched, in the order a row is read
    bool forward = true;   // down the grid (left to right in a row), or up (right to left)
    bool wrap = true;      // past the last cell go on from the first (the first cell when upwards)
};

// The next cell after `from` (not `from` itself, unless it is the only cell
// that holds the text and the search wraps back to it) whose shown text
// contains the text. `from` with a row outside the model starts the search
// before the first cell (forward) or after the last one (upwards); a column
// of `from` that is not searched counts as before the first searched column
// of its row (forward) or after the last (upwards). Nothing for a blank text
// (after trimming) or no columns.
std::optional<TGridCell> FindInGrid(const QAbstractItemModel& model, const TGridFindRequest& request, TGridCell from);

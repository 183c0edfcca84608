#pragma once
// Reading the stored layouts in GridDB without widgets, so that whatever a
// file holds (written by the program, edited by hand, cut short or damaged)
// gives a layout a form can apply:
//
// - GridDB/<page>.db, section "DBGridParams" (GetDBGridCol): per column
//   "position,width,sort marker,visible,..."; the position, width and
//   visibility are taken.
// - GridDB/<entry form>.ini (TfrmBaseBillInput::GetFormInfo): section
//   "FormXY" with the window's size X and Y, section "FormGrid" with
//   the width of each line-grid column by its title.
//
// A column value that is missing, not a number or out of range is passed
// over (the column keeps what it has); a window size or a line-grid width
// that is not a number or out of range reads as its default.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TIniFile;

// Widths beyond this are taken as this (a column wider than any screen).
constexpr int kMaxGridColumnWidth = 10000;
// Window sizes are accepted up to the largest size the window system keeps
// (16-bit sizes).
constexpr int kMaxStoredWindowSize = 32767;

struct TGridColumnLayout {
    std::optional<int> index;   // display position, >= 0
    std::optional<int> width;   // 1 .. kMaxGridColumnWidth
    std::optional<bool> visible;
};

// One column value "position,width,sort marker,visible,...".
TGridColumnLayout ParseGridColumnLayout(const QString& value);

// The display order of n columns from their stored layouts (one per present
// position; missing entries have none): result[target] is the present
// position of the column shown at `target`, a permutation of 0..n-1.
// Columns with a position take it in the order of those positions (a
// position beyond the end counts as the last; when the place is taken, the
// next free one after it, wrapping round); the others fill the free places
// in their own order.
QList<int> GridLayoutOrder(const QList<TGridColumnLayout>& byPosition, int n);

struct TFormLayout {
    int width = 862;  // window size, the default when nothing usable is stored
    int height = 530;
    // Per title asked for: none when the title has no key, else the stored
    // width (0 .. kMaxGridColumnWidth), 80 when it is not such a number.
    QList<std::optional<int>> columnWidths;
};

TFormLayout ReadFormLayout(const TIniFile& ini, const QStringList& columnTitles);

// Grid layouts and footer sums of the data module.
//
// Layout file: AppPath + "GridDB/" + the page's name + ".db", one section
// "DBGridParams": per column the key "<grid name>.<field name>" with nine
// integers "position,width,sort marker,visible,sort index,drop-down rows,
// drop-down width,line top,line height", and "(Default)" with the row height
// and the number of row lines. Restoring takes position, width and
// visibility; a file edited by hand with columns missing, columns the grid no
// longer has or values that are not numbers restores what it can.
#include "ui/DmWindows.h"
#include "core/GridLayout.h"
#include "core/IniFile.h"
#include "core/RunState.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kGridSection = QStringLiteral("DBGridParams");

QString layoutFile(const QString& name) { return AppPath + QStringLiteral("GridDB/") + name + QStringLiteral(".db"); }

QString columnKey(const DataGrid* grid, const QString& field) { return grid->objectName() + u'.' + field; }

} // namespace

void GetDBGridCol(const QString& AFileName, DataGrid* AGrid)
{
    if (!AGrid || !AGrid->RecordSetActive())
        return;
    const QString file = layoutFile(AFileName);
    const int n = AGrid->ColumnCount();
    if (!QFileInfo::exists(file)) {
        for (int pos = 0; pos < n; ++pos)
            AGrid->SetColumnWidth(pos, 100);
        return;
    }
    TIniFile ini(file);
    QList<DataGrid::LayoutItem> items(n);
    for (int pos = 0; pos < n; ++pos) {
        const QString field = AGrid->ColumnFieldName(pos);
        if (field.isEmpty())
            continue;
        const QString value = ini.ReadString(kGridSection, columnKey(AGrid, field), QString());
        if (value.isEmpty())
            continue;
        items[pos] = ParseGridColumnLayout(value);
    }
    AGrid->ApplyLayout(items);
}

void SaveDBGridCol(const QString& AFileName, DataGrid* AGrid)
{
    if (!AGrid || !AGrid->RecordSetActive())
        return;
    try {
        const QString file = layoutFile(AFileName);
        QDir().mkpath(QFileInfo(file).absolutePath());
        TIniFile ini(file);
        ini.BeginUpdate();
        ini.EraseSection(kGridSection);
        const int sortPos = AGrid->SortColumn();
        for (int pos = 0; pos < AGrid->ColumnCount(); ++pos) {
            const QString field = AGrid->ColumnFieldName(pos);
            if (field.isEmpty())
                continue;
            const int marker = pos != sortPos ? 0 : (AGrid->SortOrder() == Qt::AscendingOrder ? 1 : 2);
            const QList<int> values = {pos,
                                       AGrid->ColumnWidth(pos),
                                       marker,
                                       AGrid->ColumnVisible(pos) ? 1 : 0,
                                       pos == sortPos ? 1 : 0,
                                       7,
                                       0,
                                       0,
                                       1};
            QStringList text;
            for (int v : values)
                text << QString::number(v);
            ini.WriteString(kGridSection, columnKey(AGrid, field), text.join(u','));
        }
        ini.WriteString(kGridSection, QStringLiteral("(Default)"),
                        QStringLiteral("%1,%2").arg(AGrid->RowHeight()).arg(AGrid->RowLines()));
        ini.EndUpdate();
    } catch (...) {
        // A layout that cannot be stored must never keep a page from closing.
    }
}

void DBGridEhSum(DataGrid* gdGrid, const QString& AstrFieldNameList, TFooterValueType FvtType)
{
    if (!gdGrid)
        return;
    try {
        // Empty pieces are dropped, except the one after the last comma.
        const QStringList pieces = AstrFieldNameList.split(u',');
        QStringList names;
        for (int i = 0; i < pieces.size(); ++i)
            if (!pieces[i].isEmpty() || i == pieces.size() - 1)
                names << pieces[i];

        gdGrid->SetFooterVisible(true);
        // The title stands under the first column shown (a hidden first
        // column would hide it).
        if (gdGrid->ColumnCount() > 0)
            gdGrid->SetColumnFooter(gdGrid->VisibleColumns().value(0, 0), fvtStaticText, QStringLiteral("合计"));
        for (int pos = 0; pos < gdGrid->ColumnCount(); ++pos) {
            const QString title = gdGrid->ColumnTitle(pos);
            for (const QString& name : names) {
                if (title.compare(name, Qt::CaseInsensitive) == 0) {
                    gdGrid->SetColumnFooter(pos, FvtType);
                    break;
                }
            }
        }
    } catch (...) {
    }
}

/*
 * Writes a grid's visible columns, with every row of a record set, to an .xlsx workbook through
 * libxlsxwriter. The grid supplies only the columns, their order and titles; values, field kinds
 * and display texts come from the record set. ExportGridToWorkbook is the side that talks to the
 * user: it turns down an existing file, calls GridToExcel, reports failure or cancelling and
 * offers to open the result. GridToExcel shows no message box: it returns false on failure and
 * throws ECancelled when the run is cancelled, in both cases after removing its partial file and
 * restoring the current row.
 */
#include "ui/GridExport.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

// A cell holds at most this many characters.
constexpr int kMaxCellText = 32767;

QString sheetNameFrom(const QString& name)
{
    QString s = name.trimmed();
    // These characters are not allowed in a sheet name, so "A/B:C" becomes "A_B_C". Apostrophes
    // are refused only at either end, hence the separate loops; the trailing one runs after the
    // cut, which can leave a new apostrophe last.
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    // 31 characters as the spreadsheet counts them (no surrogate pair cut).
    int n = 0, cut = 0;
    // n counts characters and cut counts UTF-16 units. With 30 letters followed by a surrogate
    // pair, the last pass takes cut from 30 to 32 and n to 31, so the pair stays whole.
    while (cut < s.size() && n < 31) {
        cut += s[cut].isHighSurrogate() && cut + 1 < s.size() ? 2 : 1;
        ++n;
    }
    s.truncate(cut);
    while (s.endsWith(u'\''))
        s.chop(1);
    return s.trimmed().isEmpty() ? QStringLiteral("Sheet1") : s;
}

// The workbook's number format of a field: its display format, else the
// settings' format of its kind.
QString numberFormat(const TFieldDef& def)
{
    QString fmt = def.displayFormat;
    if (fmt.isEmpty())
        fmt = def.kind == TFieldKind::Money ? gMoneySet : def.kind == TFieldKind::Price ? gPriceSet : gCountSet;
    return WorkbookNumberFormat(fmt);
}

// Closes the workbook when an exception unwinds past its owner. That writes the partial file and
// frees the memory before the catch block runs, so the file is no longer open when it is removed.
struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

QString WorkbookNumberFormat(const QString& displayFormat)
{
    // "0." means no decimals there and would show a trailing point here.
    QString fmt = displayFormat.trimmed();
    // Only one trailing point goes: "#,##0." becomes "#,##0", "0.00" stays, and "." alone ends up
    // as "0".
    if (fmt.endsWith(u'.'))
        fmt.chop(1);
    return fmt.isEmpty() ? QStringLiteral("0") : fmt;
}

// Estimates the display width in narrow characters: units from 0x2E80 up, where the CJK blocks
// begin, count two. "单价A" gives 2 + 2 + 1 = 5. Unlike AnsiTextWidth it does not go by GBK bytes.
int WorkbookTextWidth(const QString& s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() < 0x2E80 ? 1 : 2;
    return w;
}

QString NormalizeExportFileName(const QString& fileName)
{
    QString f = fileName.trimmed();
    if (f.isEmpty())
        return {};
    // "a.XLSX" stays as it is and "a.xls" becomes "a.xls.xlsx". A name already normalised comes
    // back unchanged, so both export functions can call this on the same name.
    if (!f.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        f += QStringLiteral(".xlsx");
    return f;
}

bool GridToExcel(DataGrid* grid, TRecordSet* records, const QString& sheetName, const QString& filePath,
                 const TWorkbookAddition& addition)
{
    if (!grid || !records || !records->Active() || records->IsEmpty())
        return false;
    const QString file = NormalizeExportFileName(filePath);
    if (file.isEmpty())
        return false;

    TProgressRun work(QStringLiteral("导出数据"));
    const int keepRow = records->CurrentRow();
    const QString temp = file + QStringLiteral(".part");
    bool ok = false;
    bool cancelled = false;
    try {
        // Every row of the result, also those the grid has not read yet.
        if (records->CanFetchMore()) {
            work.SetStage(QStringLiteral("正在读取数据..."), records->TotalCount());
            records->FetchAll();
        }
        work.SetStage(QStringLiteral("正在导出数据..."), records->RecordCount());
        // Written beside the target and renamed over it once complete, so a
        // failure leaves an earlier file of that name as it was.
        const QByteArray path = QFile::encodeName(temp);
        std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new(path.constData()));
        if (!wb)
            throw std::runtime_error("workbook");
        const QString sheetText = sheetNameFrom(sheetName);
        const QByteArray sheet = sheetText.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheet.constData());
        // A name the library still refuses does not end the export: without a name it chooses its
        // own.
        if (!ws)
            ws = workbook_add_worksheet(wb.get(), nullptr);
        if (!ws)
            throw std::runtime_error("worksheet");

        lxw_format* titleFmt = workbook_add_format(wb.get());
        format_set_bold(titleFmt);
        lxw_format* wrapFmt = workbook_add_format(wb.get());
        format_set_text_wrap(wrapFmt);
        lxw_format* textFmt = workbook_add_format(wb.get());
        format_set_num_format(textFmt, "@");
        QHash<QString, lxw_format*> numberFormats;
        // One format object for each distinct format string, shared by its cells; otherwise every
        // number cell would add another to the workbook. The workbook owns them and frees them.
        auto formatFor = [&](const QString& f) {
            auto it = numberFormats.find(f);
            if (it != numberFormats.end())
                return *it;
            lxw_format* fmt = workbook_add_format(wb.get());
            format_set_num_format(fmt, f.toUtf8().constData());
            return *numberFormats.insert(f, fmt);
        };

        struct Col {
            int field;
            int width;
        };
        QList<Col> cols;
        for (int pos : grid->VisibleColumns()) {
            const QString title = grid->ColumnTitle(pos);
            const int c = int(cols.size());
            worksheet_write_string(ws, 0, lxw_col_t(c), title.left(kMaxCellText).toUtf8().constData(), titleFmt);
            // The sheet column is the index in cols, so hidden grid columns leave no gap: grid
            // positions 0, 2 and 5 land in 0, 1 and 2. A column without a field keeps index -1 and
            // gets only its title.
            cols.append({records->FieldIndex(grid->ColumnFieldName(pos)), WorkbookTextWidth(title)});
        }

        const int rows = records->RecordCount();
        for (int r = 0; r < rows; ++r) {
            // Reports progress, and so can be cancelled, once per 200 rows: first at r = 199, when
            // 199 rows are written.
            if (r % 200 == 199) {
                try {
                    work.SetDone(r);
                } catch (const ECancelled&) {
                    // Dropped without writing what it holds.
                    lxw_workbook_free(wb.release());
                    throw;
                }
            }
            // Sheet row 0 holds the titles.
            const lxw_row_t xr = lxw_row_t(r + 1);
            for (int c = 0; c < cols.size(); ++c) {
                const int f = cols[c].field;
                if (f < 0)
                    continue;
                const QVariant v = records->Value(r, f);
                // A null value leaves its cell empty instead of showing as zero.
                if (!v.isValid() || v.isNull())
                    continue;
                const TFieldDef& def = records->Field(f);
                const lxw_col_t xc = lxw_col_t(c);
                lxw_error err = LXW_NO_ERROR;
                int width = 0;
                switch (def.kind) {
                case TFieldKind::Money:
                case TFieldKind::Price:
                case TFieldKind::Count:
                    err = worksheet_write_number(ws, xr, xc, Money::fromVariant(v).toDouble(),
                                                 formatFor(numberFormat(def)));
                    width = WorkbookTextWidth(records->DisplayText(r, f));
                    break;
                case TFieldKind::Integer:
                case TFieldKind::AutoInc:
                    err = worksheet_write_number(ws, xr, xc, double(v.toLongLong()), nullptr);
                    width = WorkbookTextWidth(QString::number(v.toLongLong()));
                    break;
                case TFieldKind::Date: {
                    const QDateTime dt = v.toDateTime();
                    const QString shown = records->DisplayText(r, f);
                    // The spreadsheet's dates start in 1900, so an earlier or invalid one is
                    // written as its display text.
                    if (!dt.isValid() || dt.date().year() < 1900) {
                        err = worksheet_write_string(ws, xr, xc, shown.toUtf8().constData(), textFmt);
                    } else {
                        lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(),
                                       dt.time().hour(),  dt.time().minute(), double(dt.time().second())};
                        // Lower-casing turns a format such as "yyyy-MM-dd" into the workbook's
                        // "yyyy-mm-dd".
                        const QString fmt = def.displayFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd")
                                                                        : def.displayFormat.toLower();
                        err = worksheet_write_datetime(ws, xr, xc, &x, formatFor(fmt));
                    }
                    width = WorkbookTextWidth(shown);
                    break;
                }
                case TFieldKind::Boolean:
                case TFieldKind::Text: {
                    // The library rejects a longer string, and that error would abandon the whole
                    // export; the text is cut instead.
                    const QString s =
                        (def.kind == TFieldKind::Boolean ? records->DisplayText(r, f) : v.toString()).left(kMaxCellText);
                    const bool multiLine = s.contains(u'\n');
                    err = worksheet_write_string(ws, xr, xc, s.toUtf8().constData(), multiLine ? wrapFmt : textFmt);
                    // A wrapped cell needs only the width of its longest line.
                    for (const QString& line : s.split(u'\n'))
                        width = qMax(width, WorkbookTextWidth(line));
                    break;
                }
                }
                if (err != LXW_NO_ERROR)
                    throw std::runtime_error(lxw_strerror(err));
                cols[c].width = qMax(cols[c].width, width);
            }
        }
        // Two characters of padding, within 6 to 80: a width of 7 gives 9, 3 gives 6 and 100 gives
        // 80.
        for (int c = 0; c < cols.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qBound(6, cols[c].width + 2, 80), nullptr);
        worksheet_freeze_panes(ws, 1, 0);
        // Runs after the cells are written and before the workbook closes, so the pointers it
        // receives are valid only during the call. The field names follow the sheet's columns,
        // empty where a column has no field.
        if (addition) {
            TExportedSheet written;
            written.workbook = wb.get();
            written.sheet = ws;
            written.sheetName = sheetText;
            for (const Col& c : cols)
                written.fields << (c.field >= 0 ? records->Field(c.field).name : QString());
            written.records = records;
            addition(written);
        }

        // workbook_close frees the workbook, so ownership is released first to keep the closer
        // from closing it again. The rename happens only if closing succeeded.
        ok = workbook_close(wb.release()) == LXW_NO_ERROR &&
             std::rename(path.constData(), QFile::encodeName(file).constData()) == 0;
    } catch (const ECancelled&) {
        cancelled = true;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        QFile::remove(temp);
    if (keepRow >= 0 && keepRow < records->RecordCount() && records->CurrentRow() != keepRow)
        records->SetCurrentRow(keepRow);
    // Thrown only now, after the clean-up above, so that the caller can tell cancelling from
    // failure.
    if (cancelled)
        throw ECancelled();
    return ok;
}

bool ExportGridToWorkbook(DataGrid* grid, TRecordSet* records, const QString& sheetName, const QString& chosenFile,
                          const TWorkbookAddition& addition)
{
    const QString file = NormalizeExportFileName(chosenFile);
    if (file.isEmpty())
        return false;
    // Checked on the normalised name, the one that will be written, because GridToExcel itself
    // does not ask before replacing a file.
    if (QFileInfo::exists(file)) {
        ShowWarning(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return false;
    }
    try {
        // An empty or inactive record set also returns false and shows this same error.
        if (!GridToExcel(grid, records, sheetName, file, addition)) {
            ShowError(QStringLiteral("导出文件失败，请您重新试一下次。"));
            return false;
        }
    } catch (const ECancelled& e) {
        ShowInfo(e.Message());
        return false;
    }
    if (ShowQuestion(QStringLiteral("文件已经成功导出，是否现在打开该文件？")))
        OpenFileWithProgram(file);
    return true;
}


// The spreadsheet readers over any file content: an .xls (compound file and
// BIFF records) or an .xlsx (zip package and sheet XML), told apart by the
// first bytes as the import tells them. Whatever the file holds, reading
// ends in a workbook or a refusal with a message; every sheet read holds its
// cells once each, in order and within the bound, and its table has one row
// number per row, rising, and no row wider than its columns.
#include "FuzzSupport.h"
#include "basicinfo/Workbook.h"

namespace {

const FuzzScratch& scratch()
{
    static FuzzScratch s;
    return s;
}

void checkSheet(const TWorkbookSheet& sheet, const QString& name)
{
    FUZZ_CHECK(sheet.cells.size() <= kMaxSheetCells, "cells within the bound");
    for (qsizetype i = 0; i < sheet.cells.size(); ++i) {
        const auto& c = sheet.cells[i];
        FUZZ_CHECK(c.row >= 0 && c.column >= 0, "places are not negative");
        FUZZ_CHECK(!c.value.IsEmpty(), "only cells with a value");
        (void)c.value.AsText();
        if (i > 0) {
            const auto& p = sheet.cells[i - 1];
            FUZZ_CHECK(p.row < c.row || (p.row == c.row && p.column < c.column), "cells in order, once each");
        }
    }
    try {
        const TSheetTable t = SheetTable(sheet, name);
        FUZZ_CHECK(!t.columns.isEmpty(), "a table has columns");
        FUZZ_CHECK(t.rows.size() == t.rowNumbers.size(), "a row number per row");
        FUZZ_CHECK(t.rows.size() * t.columns.size() <= kMaxSheetCells, "table within the bound");
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            FUZZ_CHECK(t.rows[r].size() <= t.columns.size(), "rows no wider than the columns");
            FUZZ_CHECK(r == 0 || t.rowNumbers[r] > t.rowNumbers[r - 1], "row numbers rise");
            FUZZ_CHECK(!t.RowIsEmpty(int(r)), "rows with a value");
        }
        FUZZ_CHECK(!t.columns.value(0).isEmpty(), "columns are named");
    } catch (const EWorkbookError& e) {
        FUZZ_CHECK(!e.Message().isEmpty(), "a refusal says why");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = scratch().write(QStringLiteral("fuzz.xls"), bytes);
    try {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
        const QStringList names = wb->SheetNames();
        FUZZ_CHECK(!names.isEmpty(), "an open workbook has sheets");
        for (int i = 0; i < names.size() && i < 8; ++i) {
            try {
                checkSheet(wb->ReadSheet(i), names[i]);
            } catch (const EWorkbookError& e) {
                FUZZ_CHECK(!e.Message().isEmpty(), "a refusal says why");
            }
        }
    } catch (const EWorkbookError& e) {
        FUZZ_CHECK(!e.Message().isEmpty(), "a refusal says why");
    }
    return 0;
}

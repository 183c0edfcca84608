// Writes the spreadsheet import templates of the program folder.
//
//   jxc_mkexcel DIR
//       writes DIR/商品资料模板.xlsx, DIR/往来单位模板.xlsx and DIR/职员模板.xlsx:
//       one sheet each whose first row holds the titles of the import
//       dialog's column boxes (code and name first, in red), with the code
//       column kept as text so that leading zeros survive, and the date
//       column of the employees shown as a date.
#include "basicinfo/SpreadsheetImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include <xlsxwriter.h>

namespace {

bool writeTemplate(const TImportKindDef& def, const QString& dir)
{
    const QString target = QDir(dir).filePath(def.templateFile);
    const QString temp = target + QStringLiteral(".part");
    const QByteArray path = QFile::encodeName(temp);
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* required = workbook_add_format(wb);
    format_set_bold(required);
    format_set_align(required, LXW_ALIGN_CENTER);
    format_set_font_color(required, LXW_COLOR_RED);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");

    for (int c = 0; c < def.columns.size(); ++c) {
        const TImportColumn& ic = def.columns[c];
        const QByteArray label = ic.label.toUtf8();
        worksheet_write_string(ws, 0, lxw_col_t(c), label.constData(), c < 2 ? required : title);
        lxw_format* colFormat = nullptr;
        if (c == 0 || ic.rule == TCellRule::Text || ic.rule == TCellRule::TrimmedText)
            colFormat = text;
        else if (ic.rule == TCellRule::DateTime)
            colFormat = date;
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), c == 1 ? 24 : 14, colFormat);
    }
    worksheet_freeze_panes(ws, 1, 0);
    if (workbook_close(wb) != LXW_NO_ERROR) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(target);
    return QFile::rename(temp, target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: jxc_mkexcel DIR\n");
        return 2;
    }
    if (!QDir().mkpath(args[1])) {
        std::fprintf(stderr, "jxc_mkexcel: cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    for (TImportKind k : {TImportKind::ikGoods, TImportKind::ikPartners, TImportKind::ikEmployees}) {
        const TImportKindDef& def = ImportKindDef(k);
        if (!writeTemplate(def, args[1])) {
            std::fprintf(stderr, "jxc_mkexcel: cannot write %s\n", qPrintable(def.templateFile));
            return 1;
        }
    }
    return 0;
}

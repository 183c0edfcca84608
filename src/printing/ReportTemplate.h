#pragma once
// Report templates: the layout of one kind of printout, kept as a text file
// with the extension ".jxr" in the folder Reports beside the program.
//
// FORMAT
//
// One statement per line; "#" starts a comment line, blank lines are
// ignored, indentation only shows which objects belong to which band.
// Words are separated by blanks; a word with blanks is written in double
// quotes ("" inside quotes is one quote). Options are key=value words or
// single flag words. Every length is in millimetres, every font size in
// points.
//
//   jxr 1                          first statement: the format and its version
//   base 通用表格                  start from another template of the same folder
//                                  (".jxr" added): its page, fonts and bands, which
//                                  the statements after this one override; a band
//                                  given again replaces the inherited one whole
//   title 采购进货单               the variable ReportTitle (default: the name of
//                                  the template file that was asked for)
//   page A4 [portrait|landscape]   paper: A4, A5, B5, A3, or width and height as the paper
//                                  is fed: page 241 140 (continuous forms)
//   margins 10 8 10 8              left, top, right, bottom
//   font "Noto Sans CJK SC" 9      default font of the texts
//
//   band KIND [height=H] [rows=EXPR] [fill=EXPR]
//       starts a band; KIND is one of
//         title         once, at the top of the first page
//         pageheader    at the top of every page (below the title on the first)
//         master        once, after the page header of the first page; reads the
//                       header record "主表" (its current record only)
//         columnheader  above the detail rows on every page they reach
//         detail        once per record of "从表"
//         columnfooter  below the detail rows of every page
//         summary       once, after the last detail row (on a new page when it
//                       does not fit)
//         pagefooter    at the bottom of every page
//       rows=EXPR  (detail) at most this many detail rows on a page
//       fill=EXPR  (detail) blank filler lines after the last record: for i from
//                  RecordCount to EXPR - 1 one more detail band is printed whose
//                  line number (the variable Line) is i + 1 and whose fields are
//                  empty; "fill=SumRow-1" numbers a 3-line document's blank lines
//                  4 to 9
//
//   Objects of the current band (positions relative to the band's top left):
//   text X Y W H [options] "content"
//       options: align=left|center|right  valign=top|middle|bottom  size=PT
//                font="family"  bold  italic  color=#rrggbb  fill=#rrggbb
//                border=all|none|any of l,t,r,b ("lrb")  borderwidth=W
//                wrap (break into lines)  shrink (smaller font until it fits)
//                pad=W (inner left and right space, default 0.8)
//                hideblank (prints nothing when every expression in it is empty:
//                "统计期间：[qvBeginDate] 至 [qvEndDate]" on a page without a period)
//   line X1 Y1 X2 Y2 [width=W] [style=solid|dash|dot]
//   box X Y W H [width=W] [fill=#rrggbb]
//   barcode X Y W H [type=code128|code39|ean13|ean8|qr|auto] [text] "content"
//       the barcode of the evaluated content, drawn to the box; "text" prints
//       the content under the bars (smaller where it is wider than the box);
//       type=auto takes EAN-13 or EAN-8 for a valid EAN number and Code 128
//       for any other text (ChooseBarcode in ReportBarcode.h), and prints a
//       text no symbology takes without bars
//   columns X Y W H source=从表|主表 part=title|cells|sum [skip=Field,Field]
//           [text options]
//       one cell per field of the record set, in field order, widths shared out
//       by how wide the values are: the column titles (field captions), the
//       values of the row, or the sums of the amount and quantity fields with
//       "合计" in the first cell. For list and report printouts whose columns
//       the template does not know.
//
// CONTENT of texts and barcodes: literal text with expressions in brackets
// (ReportExpr.h): "供应商：[主表.TheUnit]", "[从表.金额|money]",
// "[主表.dDate|yyyy年M月d日]", "大写：[SmallToBig(主表.BillMoney)]";
// "[[" and "]]" are literal brackets.
//
// VARIABLES: SumRow (lines of a document page), RecordCount (records of
// "从表"), qvBeginDate, qvEndDate (the period of a report), CompanyName,
// CompanyPhone, CompanyFax, CompanyMan, CompanyEmail, CompanyAddress, and
// ReportTitle, Page, TotalPages, Line (the number of a detail line),
// PrintDate, PrintTime.
#include "printing/ReportExpr.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

enum class TBandKind { Title, PageHeader, Master, ColumnHeader, Detail, ColumnFooter, Summary, PageFooter };

struct TTextStyle {
    QString family;             // empty: the template's font
    double size = 0;            // 0: the template's size
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    QColor fill;                // invalid: none
    QString border;             // sides "ltrb"; empty: none
    double borderWidth = 0.2;
    bool wrap = false;
    bool shrink = false;
    bool hideBlank = false;     // nothing printed when every expression gives an empty text
    double pad = 0.8;
};

struct TReportObject {
    enum Kind { Text, Line, Box, Barcode, Columns };
    Kind kind = Text;
    QRectF rect;                // Line: from rect.topLeft() to rect.bottomRight()
    TReportText content;        // Text, Barcode
    TTextStyle style;           // Text, Columns
    double lineWidth = 0.25;    // Line, Box
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill;                // Box
    QString barcodeType = QStringLiteral("code128");
    bool barcodeText = false;
    QString source;             // Columns
    QString part;               // Columns: "title", "cells", "sum"
    QStringList skip;           // Columns
    int line = 0;               // where it stands in its file, for messages
    QString file;
};

struct TReportBand {
    TBandKind kind = TBandKind::Detail;
    double height = 0;
    TReportExprPtr rows;        // detail: rows per page
    TReportExprPtr fill;        // detail: fill up to this line count
    QList<TReportObject> objects;
};

struct TReportTemplate {
    QString fileName;           // full path of the file asked for
    QString title;
    QSizeF pageSize{210, 297};  // millimetres, as printed (landscape already applied)
    bool landscape = false;     // a named paper turned ("A4 landscape"); a size given as
                                // width and height is fed as it stands
    QMarginsF margins{10, 10, 10, 10};
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 9;
    QList<TReportBand> bands;

    const TReportBand* Band(TBandKind kind) const;
};

// Reads a template file (and the templates it is based on). A missing or
// unreadable file, a syntax fault or an unknown word raises EReportError
// with the file's name and the line.
TReportTemplate LoadReportTemplate(const QString& fileName);
// The same from a text; `fileName` names it in messages and locates "base".
TReportTemplate ParseReportTemplate(const QString& text, const QString& fileName);

// The template file's extension, with the dot.
inline const QString kReportTemplateSuffix = QStringLiteral(".jxr");

#pragma once
// Laying a report template out over its data, and painting the result.
//
// TReportDocument::Build checks every field, variable and function the
// template names against the data (a fault raises EReportError before
// anything is laid out), lays the bands out into pages and evaluates every
// text. The document it returns holds only what it paints, so a preview can
// repaint it and it can be printed, written as PDF or drawn into images any
// number of times.
#include "printing/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <optional>

class QPainter;
class QPrinter;
class QPagedPaintDevice;
class TRecordSet;

// A column of "从表" as a page shows it: the field, the title printed above
// it and whether the sum row adds it up.
struct TPrintColumn {
    QString field;
    QString title;
    bool summed = false;
};

// The record sets and variables of one printout.
struct TReportData {
    TRecordSet* master = nullptr; // "主表": only its current record is printed
    TRecordSet* detail = nullptr; // "从表": every record
    int sumRow = 10;              // SumRow: the lines a printed document page holds
    QDateTime beginDate;          // qvBeginDate, qvEndDate: a report's period (invalid: none)
    QDateTime endDate;
    QString companyName, companyPhone, companyFax, companyMan, companyEmail, companyAddress;
    // Further variables by name (letter case ignored).
    QHash<QString, TReportValue> variables;
    // Not empty: the `columns` elements over "从表" print these columns, in
    // this order, under these titles, summing the columns marked so (a
    // field the record set lacks is left out); empty: every field.
    QList<TPrintColumn> detailColumns;
    // Not null: a picture (the page's chart) printed under the last band,
    // across the space between the margins, on a page of its own when too
    // little of the last page is left: that page carries the report's title
    // and page header and its page footer and counts among the pages.
    QImage picture;

    // The company fields from the run-time copies of the own company's record.
    static TReportData FromRunState(TRecordSet* master, TRecordSet* detail);
};

// One thing to paint, in millimetres from the paper's top left corner.
struct TReportItem {
    enum Kind { Text, Line, Box, Barcode, Picture };
    Kind kind = Text;
    QRectF rect;
    QString text;                 // Text; Barcode: the data
    TTextStyle style;             // family and size resolved
    double lineWidth = 0.25;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill;
    QString barcodeType;
    bool barcodeText = false;
    QImage image;                 // Picture
};

// Where a band landed, for the pages' record of what they hold.
struct TPlacedBand {
    TBandKind kind = TBandKind::Detail;
    double y = 0;                 // millimetres from the paper's top
    int row = -1;                 // detail: the record of "从表", -1 for a filler line
    int line = 0;                 // detail: the line number (Line)
};

class TReportDocument {
public:
    TReportDocument() = default;

    static TReportDocument Build(const TReportTemplate& t, const TReportData& data);

    const QString& Title() const { return title_; }
    QSizeF PageSizeMm() const { return pageSize_; }
    int PageCount() const { return int(pages_.size()); }
    const QList<TPlacedBand>& Bands(int page) const { return pages_[page].bands; }
    const QList<TReportItem>& Items(int page) const { return pages_[page].items; }
    // The texts of a page's text objects in painting order (empty texts left out).
    QStringList PageTexts(int page) const;

    // Paints one page; the scale comes from the painter's device resolution,
    // its origin is the paper's top left corner.
    void PaintPage(QPainter& p, int page) const;
    // Gives the printer the page size (unless `setupPage` is false: a
    // preview sets it up before it asks for the pages) and paints the pages
    // of its range (all when it names none). Raises EReportError when the
    // printer cannot start or does not take the job once painted.
    void Print(QPrinter& printer, bool setupPage = true) const;
    // Sets a paged device (printer, PDF) to the paper of PageLayout(),
    // painted from the paper's corner.
    void SetupPage(QPagedPaintDevice& device) const;

    // The paper the pages are printed on: the template's page, borderless,
    // unless the page setup chose another paper, orientation or margins.
    // On another paper a page is printed inside the margins, at its own size
    // when it fits there, else made smaller to fit (never larger).
    QPageLayout TemplatePageLayout() const;
    QPageLayout PageLayout() const;
    void SetPageLayout(const QPageLayout& layout);
    void ResetPageLayout();
    // The part of the paper inside the margins (millimetres) and the scale
    // a page is printed at there.
    QRectF PaperArea() const;
    double PaperScale() const;
    // Paints a page onto the paper of PageLayout() (printers, PDF).
    void PaintOnPaper(QPainter& p, int page) const;
    // Raises EReportError when the file cannot be written.
    void ExportPdf(const QString& fileName) const;
    QImage PageImage(int page, int dpi = 150) const;
    // One image file per page: "name.png" for one page, else name_1.png,
    // name_2.png …; returns the files written.
    QStringList ExportImages(const QString& fileName, int dpi = 150) const;

private:
    struct Page {
        QList<TPlacedBand> bands;
        QList<TReportItem> items;
    };
    QString title_;
    QSizeF pageSize_;
    bool landscape_ = false;
    std::optional<QPageLayout> paper_;
    QList<Page> pages_;
};

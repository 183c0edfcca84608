#pragma once
// The preview window of a laid-out printout: page navigation, zoom, page
// setup, printing (through the print dialog) and export to PDF, PNG and
// JPEG images, a spreadsheet (.xlsx), HTML and CSV.
#include "printing/ReportEngine.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;
class QToolBar;

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportPreview(TReportDocument doc, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    const TReportDocument& Document() const { return doc_; }

    QToolBar* ToolBar1;
    QPrintPreviewWidget* Preview;
    QSpinBox* edtPage;
    QLabel* lbPages;
    QAction* actFirst;
    QAction* actPrior;
    QAction* actNext;
    QAction* actLast;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actFitWidth;
    QAction* actFitPage;
    QAction* actPageSetup;
    QAction* actPrint;
    QAction* actExportPdf;
    QAction* actExportImage; // PNG
    QAction* actExportJpeg;
    QAction* actExportXlsx;
    QAction* actExportHtml;
    QAction* actExportCsv;
    QAction* actClose;

Q_SIGNALS:
    // A printout made: printed ("打印", `file` empty) or exported ("导出")
    // to `file` (an image export: the pages' files, one a line). Not sent
    // when the operator cancels or the output fails.
    void Output(const QString& action, const QString& file);

public Q_SLOTS:
    void PageSetupClick();
    void PrintClick();
    void ExportPdfClick();
    void ExportImageClick();
    void ExportJpegClick();
    void ExportXlsxClick();
    void ExportHtmlClick();
    void ExportCsvClick();

protected:
    // The preview is nearly as high as a small screen: its frame (title bar
    // included) is kept on the screen, with room for a usual frame while the
    // desktop has not framed it yet, and with the real one once it has.
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void placeInside(const QMargins& frame);
    void goTo(int page);
    void updatePage();
    // A save dialog through ExecModal; empty when cancelled.
    QString askFile(const QString& caption, const QString& filter, const QString& suffix);
    void exportImages(const QString& caption, const QString& filter, const QString& suffix);
    // Asks for a file and writes it with `write`, saying where it went.
    void exportFile(const QString& caption, const QString& filter, const QString& suffix,
                    void (*write)(const TReportDocument&, const QString&));

    TReportDocument doc_;
    std::unique_ptr<QPrinter> printer_;
    bool framedPlaced_ = false; // placed again once the desktop framed it
};

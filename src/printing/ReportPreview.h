#pragma once
// The preview window of a laid-out printout: page navigation, zoom,
// printing (through the print dialog) and export to PDF and to images.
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
    QAction* actPrint;
    QAction* actExportPdf;
    QAction* actExportImage;
    QAction* actClose;

public Q_SLOTS:
    void PrintClick();
    void ExportPdfClick();
    void ExportImageClick();

private:
    void goTo(int page);
    void updatePage();
    // A save dialog through ExecModal; empty when cancelled.
    QString askFile(const QString& caption, const QString& filter, const QString& suffix);

    TReportDocument doc_;
    std::unique_ptr<QPrinter> printer_;
};

/*
 * Shows a report document page by page in a window and offers paging, zoom, page setup, printing
 * and export from its toolbar. The preview widget asks for its pages through paintRequested, and
 * the document draws them into the printer it is handed. Page moves from the toolbar go through
 * goTo, and updatePage brings the page box and buttons in line with the widget. Printing and the
 * exports work on the same document and emit Output only after success. The window also keeps
 * itself, frame included, within the screen's available area when shown.
 */
#include "printing/ReportPreview.h"

#include "core/Progress.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "ui/UnitMsgDialog.h"
#include "printing/ReportExport.h"
#include "printing/ReportPageSetup.h"
#include "printing/ReportPrinters.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmReportPreview::TfrmReportPreview(TReportDocument doc, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(u"frmReportPreview"_s);
    // The parameter has been moved from by now, so the title and all that follows must come from
    // doc_.
    setWindowTitle(u"打印预览 - %1"_s.arg(doc_.Title()));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(1000, 720);

    // Full page puts the painter's origin at the corner of the paper instead of the printable
    // area.
    printer_->setFullPage(true);
    doc_.SetupPage(*printer_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ToolBar1);
    Preview = new QPrintPreviewWidget(printer_.get(), this);
    Preview->setObjectName(u"Preview"_s);
    layout->addWidget(Preview, 1);

    // Adds to the toolbar at once, so the order of these calls is the order of the buttons.
    // Without a key the action gets no shortcut.
    auto action = [this](const QString& name, const QString& text, const QKeySequence& key = {}) {
        auto* a = ToolBar1->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    actFirst = action(u"actFirst"_s, u"首页"_s, QKeySequence(Qt::Key_Home));
    actPrior = action(u"actPrior"_s, u"上一页"_s, QKeySequence(Qt::Key_PageUp));
    edtPage = new QSpinBox(this);
    edtPage->setObjectName(u"edtPage"_s);
    // A document without pages still gets the range 1 to 1, as page numbers start at 1.
    edtPage->setRange(1, qMax(1, doc_.PageCount()));
    ToolBar1->addWidget(edtPage);
    lbPages = new QLabel(u" / %1 页 "_s.arg(doc_.PageCount()), this);
    lbPages->setObjectName(u"lbPages"_s);
    ToolBar1->addWidget(lbPages);
    actNext = action(u"actNext"_s, u"下一页"_s, QKeySequence(Qt::Key_PageDown));
    actLast = action(u"actLast"_s, u"末页"_s, QKeySequence(Qt::Key_End));
    ToolBar1->addSeparator();
    actZoomIn = action(u"actZoomIn"_s, u"放大"_s, QKeySequence::ZoomIn);
    actZoomOut = action(u"actZoomOut"_s, u"缩小"_s, QKeySequence::ZoomOut);
    actFitWidth = action(u"actFitWidth"_s, u"适合宽度"_s);
    actFitPage = action(u"actFitPage"_s, u"整页"_s);
    ToolBar1->addSeparator();
    actPageSetup = action(u"actPageSetup"_s, u"页面设置"_s);
    actPrint = action(u"actPrint"_s, u"打印"_s, QKeySequence::Print);
    actExportPdf = action(u"actExportPdf"_s, u"导出PDF"_s);
    // The other exports under one button with a menu.
    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(u"mnuExport"_s);
    auto item = [exportMenu](const QString& name, const QString& text) {
        auto* a = exportMenu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    actExportXlsx = item(u"actExportXlsx"_s, u"Excel 工作簿 (*.xlsx)"_s);
    actExportHtml = item(u"actExportHtml"_s, u"HTML 网页 (*.html)"_s);
    actExportCsv = item(u"actExportCsv"_s, u"CSV 文本 (*.csv)"_s);
    actExportImage = item(u"actExportImage"_s, u"PNG 图片 (*.png)"_s);
    actExportJpeg = item(u"actExportJpeg"_s, u"JPEG 图片 (*.jpg)"_s);
    auto* exportButton = new QToolButton(this);
    exportButton->setObjectName(u"btnExport"_s);
    exportButton->setText(u"导出其它格式"_s);
    // The button does not take ownership of the menu; the dialog does, as its parent.
    exportButton->setMenu(exportMenu);
    // The button has no action of its own, so a press opens the menu at once.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(exportButton);
    ToolBar1->addSeparator();
    actClose = action(u"actClose"_s, u"关闭(&C)"_s, QKeySequence(Qt::Key_Escape));

    // Runs whenever the widget builds its pages anew. The exceptions must end here, because Qt
    // does not support throwing out of a slot into its signal delivery.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        try {
            doc_.Print(*p, false);
        } catch (const ECancelled& e) {
            ShowInfo(e.Message());
        } catch (const EReportError& e) {
            ShowError(e.Message());
        }
    });
    // Scrolling in the widget changes the page without passing through goTo; this signal keeps the
    // toolbar in step.
    connect(Preview, &QPrintPreviewWidget::previewChanged, this, &TfrmReportPreview::updatePage);
    connect(actFirst, &QAction::triggered, this, [this] { goTo(1); });
    // May ask for page 0, as the next button may ask for one past the end; goTo brings both back
    // into range.
    connect(actPrior, &QAction::triggered, this, [this] { goTo(Preview->currentPage() - 1); });
    connect(actNext, &QAction::triggered, this, [this] { goTo(Preview->currentPage() + 1); });
    connect(actLast, &QAction::triggered, this, [this] { goTo(doc_.PageCount()); });
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != Preview->currentPage())
            goTo(v);
    });
    // The same factor both ways, so one step in and one step out cancel: 100 % to 125 % and back
    // to 100 %.
    connect(actZoomIn, &QAction::triggered, this, [this] { Preview->zoomIn(1.25); });
    connect(actZoomOut, &QAction::triggered, this, [this] { Preview->zoomOut(1.25); });
    connect(actFitWidth, &QAction::triggered, Preview, &QPrintPreviewWidget::fitToWidth);
    connect(actFitPage, &QAction::triggered, Preview, &QPrintPreviewWidget::fitInView);
    connect(actPageSetup, &QAction::triggered, this, &TfrmReportPreview::PageSetupClick);
    connect(actPrint, &QAction::triggered, this, &TfrmReportPreview::PrintClick);
    connect(actExportPdf, &QAction::triggered, this, &TfrmReportPreview::ExportPdfClick);
    connect(actExportImage, &QAction::triggered, this, &TfrmReportPreview::ExportImageClick);
    connect(actExportJpeg, &QAction::triggered, this, &TfrmReportPreview::ExportJpegClick);
    connect(actExportXlsx, &QAction::triggered, this, &TfrmReportPreview::ExportXlsxClick);
    connect(actExportHtml, &QAction::triggered, this, &TfrmReportPreview::ExportHtmlClick);
    connect(actExportCsv, &QAction::triggered, this, &TfrmReportPreview::ExportCsvClick);
    connect(actClose, &QAction::triggered, this, &QDialog::reject);

    Preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // Emits paintRequested straight away, so the connections above must be made before it.
    Preview->updatePreview();
}

namespace {

// The frame a desktop usually draws, the least room a window not framed yet
// is given on every side.
const QMargins kUsualFrame(4, 30, 4, 8);

// Until the window system has put a frame around the window, both rectangles are the same.
bool framed(const QWidget& w) { return w.frameGeometry() != w.geometry(); }

} // namespace

// Shrinks the window where it is too large, then shifts it by the least distance that brings it
// and its frame into the available screen area. A maximized or full screen window is left alone,
// and so is one without a known screen.
void TfrmReportPreview::placeInside(const QMargins& frame)
{
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    if (area.isEmpty() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // With an area of 1366 × 728 and the usual frame the room is 1358 × 690, so a window of 1000 ×
    // 720 becomes 1000 × 690. The minimum size has the last word.
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSize size = this->size().boundedTo(room).expandedTo(minimumSize());
    if (size != this->size())
        resize(size);
    // The window's own rectangle, its frame around it.
    const QRect g = geometry();
    // The + 1 is there because QRect::right() is left + width - 1. For an area from 0 to 1365, a
    // right frame of 4 and a width of 1000, the largest x is 362: the window ends at 1361 and its
    // frame at 1365.
    const int x = qBound(area.left() + frame.left(), g.x(), area.right() - frame.right() - g.width() + 1);
    const int y = qBound(area.top() + frame.top(), g.y(), area.bottom() - frame.bottom() - g.height() + 1);
    if (QPoint(x, y) != g.topLeft())
        // move() places the frame's corner where the frame is known, the
        // window's own corner where it is not yet.
        move(framed(*this) ? QPoint(x - frame.left(), y - frame.top()) : QPoint(x, y));
}

void TfrmReportPreview::showEvent(QShowEvent* e)
{
    // Centres the preview on its owner first.
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimized window; the
    // operator's placement is then kept.
    if (e->spontaneous())
        return;
    // Remembers whether this placement knows the real frame. If not, event() places the window
    // once more when the frame appears.
    framedPlaced_ = framed(*this);
    QMargins frame = WindowFrameMargins(*this);
    // Takes the larger value side by side, so a reported frame of zeros still reserves 4, 30, 4
    // and 8.
    if (!framedPlaced_)
        frame = QMargins(qMax(frame.left(), kUsualFrame.left()), qMax(frame.top(), kUsualFrame.top()),
                         qMax(frame.right(), kUsualFrame.right()), qMax(frame.bottom(), kUsualFrame.bottom()));
    placeInside(frame);
}

bool TfrmReportPreview::event(QEvent* e)
{
    // The base class goes first because it calls showEvent, which sets the framedPlaced_ tested
    // below.
    const bool done = QDialog::event(e);
    // The desktop frames the window after it is shown: then the real frame
    // is kept on the screen.
    if (!framedPlaced_ && isVisible() && framed(*this)) {
        // Set before the move is scheduled, so it happens once per show; the resize and move in
        // placeInside bring further events through here.
        framedPlaced_ = true;
        // Waits until the current event is finished and measures the frame only then. With `this`
        // as context the call is dropped if the dialog is gone.
        QTimer::singleShot(0, this, [this] { placeInside(WindowFrameMargins(*this)); });
    }
    return done;
}

// Stands where QPrinter is a complete type, which unique_ptr needs to delete it.
TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::goTo(int page)
{
    // With 12 pages, 13 becomes 12 and 0 becomes 1. The inner qMax keeps the upper bound from
    // falling below 1 in an empty document.
    const int p = qBound(1, page, qMax(1, doc_.PageCount()));
    Preview->setCurrentPage(p);
    // Called directly too, since a move to the page already shown need not raise previewChanged,
    // and the page box must still be set right.
    updatePage();
}

void TfrmReportPreview::updatePage()
{
    const int cur = qMax(1, Preview->currentPage());
    if (edtPage->value() != cur) {
        // Without the blocker, setValue would raise valueChanged and lead back into the page box's
        // handler.
        QSignalBlocker block(edtPage);
        edtPage->setValue(cur);
    }
    actFirst->setEnabled(cur > 1);
    actPrior->setEnabled(cur > 1);
    actNext->setEnabled(cur < doc_.PageCount());
    actLast->setEnabled(cur < doc_.PageCount());
}

void TfrmReportPreview::PrintClick()
{
    try {
        // A false result ends quietly, with neither a message nor a signal. Output carries an
        // empty file name, since printing leaves no file to name.
        if (PrinterPort().PrintWithDialog(doc_, this))
            Q_EMIT Output(u"打印"_s, QString());
    } catch (const ECancelled& e) {
        ShowInfo(e.Message());
    } catch (const EReportError& e) {
        ShowError(u"打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。"_s.arg(e.Message()));
    } catch (const std::exception& e) {
        // Must stay the last handler: EReportError derives from std::exception and would be caught
        // here without its QString message.
        ShowError(u"打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。"_s.arg(QString::fromUtf8(e.what())));
    }
}

QString TfrmReportPreview::askFile(const QString& caption, const QString& filter, const QString& suffix)
{
    QString name = doc_.Title();
    // Each character that Windows forbids in file names becomes an underscore, so the title A/B:C
    // is offered as A_B_C. A slash left in would also be read as a folder.
    name.replace(QRegularExpression(u"[\\\\/:*?\"<>|]"_s), u"_"_s);
    QFileDialog dlg(this, caption, QDir(QDir::homePath()).filePath(name + u'.' + suffix), filter);
    dlg.setObjectName(u"dlgExport"_s);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Added only to a name typed without a suffix: "bill" becomes "bill.pdf".
    dlg.setDefaultSuffix(suffix);
    // An empty result means the operator backed out; the export methods then stop without a
    // message.
    if (ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

void TfrmReportPreview::ExportPdfClick()
{
    const QString file = askFile(u"导出PDF"_s, u"PDF 文件 (*.pdf)"_s, u"pdf"_s);
    if (file.isEmpty())
        return;
    try {
        // A failure throws, so the signal and the success message are reached only after the
        // export has returned.
        doc_.ExportPdf(file);
        Q_EMIT Output(u"导出"_s, file);
        ShowInfo(u"已导出到 %1"_s.arg(QDir::toNativeSeparators(file)));
    } catch (const ECancelled& e) {
        ShowInfo(e.Message());
    } catch (const EReportError& e) {
        ShowError(u"导出失败：%1"_s.arg(e.Message()));
    }
}

void TfrmReportPreview::exportImages(const QString& caption, const QString& filter, const QString& suffix)
{
    const QString file = askFile(caption, filter, suffix);
    if (file.isEmpty())
        return;
    try {
        // One export may write several files. Output is emitted once with the paths joined by line
        // breaks, so a receiver must split them; the message gives their number and the folder.
        const QStringList files = doc_.ExportImages(file);
        Q_EMIT Output(u"导出"_s, files.join(u'\n'));
        ShowInfo(u"已导出 %1 个图片文件到 %2"_s.arg(files.size()).arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
    } catch (const EReportError& e) {
        ShowError(u"导出失败：%1"_s.arg(e.Message()));
    }
}

void TfrmReportPreview::ExportImageClick() { exportImages(u"导出图片"_s, u"PNG 图片 (*.png)"_s, u"png"_s); }

// Differs from the PNG export only in what the file dialog is given; the document receives nothing
// but the file name.
void TfrmReportPreview::ExportJpegClick() { exportImages(u"导出图片"_s, u"JPEG 图片 (*.jpg *.jpeg)"_s, u"jpg"_s); }

// Shared by the Excel, HTML and CSV exports. `write` is a plain function pointer, so a lambda with
// captures does not fit. It must report failure by throwing EReportError, because a normal return
// counts as success.
void TfrmReportPreview::exportFile(const QString& caption, const QString& filter, const QString& suffix,
                                   void (*write)(const TReportDocument&, const QString&))
{
    const QString file = askFile(caption, filter, suffix);
    if (file.isEmpty())
        return;
    try {
        write(doc_, file);
        Q_EMIT Output(u"导出"_s, file);
        ShowInfo(u"已导出到 %1"_s.arg(QDir::toNativeSeparators(file)));
    } catch (const EReportError& e) {
        ShowError(u"导出失败：%1"_s.arg(e.Message()));
    }
}

void TfrmReportPreview::ExportXlsxClick()
{
    exportFile(u"导出Excel"_s, u"Excel 工作簿 (*.xlsx)"_s, u"xlsx"_s, &ExportReportXlsx);
}

void TfrmReportPreview::ExportHtmlClick()
{
    exportFile(u"导出HTML"_s, u"HTML 网页 (*.html *.htm)"_s, u"html"_s, &ExportReportHtml);
}

void TfrmReportPreview::ExportCsvClick() { exportFile(u"导出CSV"_s, u"CSV 文本 (*.csv)"_s, u"csv"_s, &ExportReportCsv); }

void TfrmReportPreview::PageSetupClick()
{
    // The template's page stands behind the "own page" choice, while the document's present layout
    // fills the controls.
    TfrmPageSetup dlg(doc_.TemplatePageLayout(), doc_.PageLayout(), this);
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    // The dialog is accepted only after its layout passed PageLayoutProblem. The order matters:
    // the document takes the layout, then sets up the printer, and only then are the pages drawn
    // again through paintRequested.
    doc_.SetPageLayout(dlg.PageLayout());
    doc_.SetupPage(*printer_);
    Preview->updatePreview();
}

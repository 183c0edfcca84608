/*
 * Printing goes through a replaceable port: PrinterPort() returns the one last set, or else a
 * shared default that builds a fresh QPrinter per job and has the document print itself.
 */
#include "printing/ReportPrinters.h"

#include "ui/Dialogs.h"
#include "printing/ReportEngine.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace {
TPrinterPort*& installed()
{
    static TPrinterPort* p = nullptr;
    return p;
}
} // namespace

QStringList TPrinterPort::PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

void TPrinterPort::PrintOn(const TReportDocument& doc, const QString& printerName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    doc.Print(printer);
}

bool TPrinterPort::PrintWithDialog(const TReportDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Done before the dialog exists, so the operator's choices there come last.
    doc.SetupPage(printer);
    QPrintDialog dlg(&printer, parent);
    dlg.setObjectName(u"PrintDialog"_s);
    dlg.setMinMax(1, qMax(1, doc.PageCount()));
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    doc.Print(printer);
    return true;
}

TPrinterPort& PrinterPort()
{
    static TPrinterPort system;
    return installed() ? *installed() : system;
}

TPrinterPort* SetPrinterPort(TPrinterPort* port)
{
    TPrinterPort* old = installed();
    // Only the pointer is kept, so the caller must keep the port alive while it is installed.
    installed() = port;
    return old;
}

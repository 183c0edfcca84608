#pragma once
// The printers of the system and the act of printing on one of them, behind
// one small interface so that tests can name printers and see what was
// printed (a test session has no printers).
#include <QString>
#include <QStringList>

class QWidget;
class TReportDocument;

class TPrinterPort {
public:
    virtual ~TPrinterPort() = default;
    // The names of the installed printers; raises std::exception when the
    // system cannot list them.
    virtual QStringList PrinterNames();
    // Prints the document on the named printer without asking.
    virtual void PrintOn(const TReportDocument& doc, const QString& printerName);
    // Shows the print dialog (through ExecModal, object name "PrintDialog");
    // prints on the printer chosen there and returns true, or returns false
    // when the operator cancels.
    virtual bool PrintWithDialog(const TReportDocument& doc, QWidget* parent);
};

// The port in use: the system's unless a test installed its own.
TPrinterPort& PrinterPort();
// Installs a port (nullptr: the system's again); returns the one before.
TPrinterPort* SetPrinterPort(TPrinterPort* port);

#pragma once
// How a failure of the start becomes a message, for the data module and the
// start itself (ui/Startup.h).
#include <QString>
#include <exception>

// Raised by a step that has shown its failure already: the start ends as
// failed and shows nothing more.
class EStartupFailure : public std::exception {
public:
    const char* what() const noexcept override { return "start-up failed"; }
};

// The one place where a failure of the start becomes a message: the error
// box with `message`, also written to the standard error stream so that an
// unattended start leaves its reason.
void ReportStartupFailure(const QString& message);
// The text of an exception caught during the start: the message of a
// database or file error, what() of any other, "未知错误。" else.
QString ExceptionText(const std::exception_ptr& e);

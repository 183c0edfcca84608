#pragma once
// Common routines shared by every form: key-carrying texts, queries, number
// and date texts, the program's version, amounts in capital numerals.
#include "core/db/Money.h"

#include <QDate>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>

// True when the text is a dotted IPv4 address: split at ".", carriage
// return and line feed (empty pieces dropped), exactly four pieces, each the
// decimal text of 0..255 (leading blanks allowed, nothing after the digits),
// the first not 0. "192.168.1.10\r\n" is valid; "0.1.2.3", "1.2.3",
// "1.2.3.256" and "a.b.c.d" are not.
bool IsValidIP(const QString& text);

// A text that should have been a number and is not; the message is the text
// to show.
class EConvertError : public std::exception {
public:
    explicit EConvertError(QString message);
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString msg_;
    QByteArray utf8_;
};

// Key-carrying texts: a picked record travels as its code, ")" and its name
// ("S00012)钢笔"); a bank account as its identifier, ")", its name, ")", its
// code ("12)工商银行)6222").
//
// The text before the first ASep; "" when there is none.
QString StrBefore(const QString& AText, const QString& ASep);
// The text after the first ASep, skipping exactly one character whatever
// the separator's length; "" when there is none.
QString StrAfter(const QString& AText, const QString& ASep);
// The integer before the first ")"; -1 when there is no ")". Throws
// EConvertError when that text is not an integer.
int GetBankID(const QString& AItem);
// The text between the first and the second ")"; "" with fewer than two.
QString GetBankName(const QString& AItem);
// The text after the second ")"; "" with fewer than two.
QString GetBankCode(const QString& AItem);

// The query up to its first "WHERE" (found anywhere, also inside a longer
// word), upper-cased (ASCII letters); the text unchanged when it has none.
// Lists and reports append their own WHERE clause to the result.
QString CutWhere(const QString& ASQL);

// The trimmed text as a number written back in the shortest general form
// ("2.50" gives "2.5", "1e3" gives "1000"); "0" when blank or not a number
// ("." is the decimal point, no thousands separators: "1,5" gives "0").
QString FormatNumStr(const QString& AText);

// The trimmed text read as a date in the display format "yyyy-MM-dd" with the
// leniency of the date entry: one or two digits for month and day, a two-
// digit year within fifty years of this year, or month-day alone for this
// year. An invalid date when it is none.
QDate ParseDisplayDate(const QString& AText);
// True when ParseDisplayDate finds a date.
bool IsDate(const QString& AText);
// The last day of the date's month.
QDate LastDayOfMonth(const QDate& ADate);

// The version text of the program file ("FileVersion", four numbers such as
// "1.0.0.0"), "" for any other file.
QString GetFileVersionStr(const QString& AFileName);
// Major and minor number of the program file's version joined by "."
// ("1.0"), "" for any other file.
QString GetVersionNo(const QString& AFileName);

// The amount in Chinese capital numerals for printed documents: rounded to
// fen (halves away from zero), every digit written with its unit from the
// highest digit down to 分, zeros included and never merged, no closing "整";
// "负" in front of a negative amount. 1234.5 gives 壹仟贰佰叁拾肆元伍角零分,
// 100.05 gives 壹佰零拾零元零角伍分.
QString MoneyToUpper(Money amount);

// Opens a file (an exported workbook, an import template, the manual) with
// the desktop's program for its kind (asked first, see Common.cpp). When the
// desktop has none, a warning names the file: "没有找到可以打开该文件的程序："
// + its path. True when it opened.
bool OpenFileWithProgram(const QString& fileName);

// The hook OpenFileWithProgram goes through in place of the desktop (tests
// record the URL and answer for the desktop). An empty function restores
// the default. Returns the hook installed before.
using TOpenUrlHook = std::function<bool(const QUrl&)>;
TOpenUrlHook SetOpenUrlHook(TOpenUrlHook hook);
// What opens the file where the desktop's own tools (xdg-open, xdg-mime)
// are missing: the window layer installs the toolkit's opener at start-up.
// Without one the file does not open.
void SetDesktopFallback(TOpenUrlHook opener);

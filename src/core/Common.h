#pragma once
// Common routines shared by every form.
#include <QString>

// True when the text is a dotted IPv4 address: split at ".", carriage
// return and line feed (empty pieces dropped), exactly four pieces, each the
// decimal text of 0..255 (leading blanks allowed, nothing after the digits),
// the first not 0. "192.168.1.10\r\n" is valid; "0.1.2.3", "1.2.3",
// "1.2.3.256" and "a.b.c.d" are not.
bool IsValidIP(const QString& text);

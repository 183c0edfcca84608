#pragma once
// The text maps of PDF files that the painter writes. A CJK font draws a
// radical such as U+2FA6 and the ideograph 金 U+91D1 with one glyph, and the
// PDF writer maps that glyph back to the lowest of them, so that copying,
// searching and extracting the text of a printout would give radicals. The
// maps are plain text in the file; each four-digit code is replaced in place
// by the ideograph, which leaves every offset of the file as it was.
#include <QByteArray>

QByteArray FixPdfTextMaps(QByteArray pdf);

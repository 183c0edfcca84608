#pragma once
// Barcodes on printouts, drawn as vector bars through zint so that they stay
// sharp on paper and in PDF files.
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The symbology a goods barcode is printed in, chosen by its text (blanks
// around it left out) so that the bars always read back as the stored code:
//
// - exactly 13 or 8 digits whose last digit is the right check digit:
//   EAN-13 or EAN-8;
// - any other text Code 128 takes (letters, a wrong check digit, 12 or 7
//   digits, long codes): Code 128 of the whole text. Twelve or seven digits
//   are not made into an EAN by adding a check digit, since the label would
//   then carry a number that differs from the goods' code;
// - a text no symbology takes (Chinese characters, an empty code): no type,
//   and `error` says why; such a code is printed as text only, without bars.
struct TBarcodeChoice {
    QString type;   // "ean13", "ean8", "code128"; empty when none takes the text
    QString data;   // the text encoded (trimmed)
    QString error;  // when none takes it: the reason
    bool Ok() const { return !type.isEmpty(); }
};
TBarcodeChoice ChooseBarcode(const QString& text);

// True for 8 or 13 digits whose last digit is the EAN check digit of the others.
bool IsValidEan(const QString& digits);

// Draws the barcode of `data` into `rect` (device pixels): "code128",
// "code39", "ean13", "ean8" (the full number with its check digit), "qr",
// or "auto" (ChooseBarcode picks by the text). With `withText` the data is
// printed under the bars in `font`, made smaller where needed so that the
// whole text fits the width. Data the symbology cannot encode is printed as
// text in a frame instead, without bars; returns false then.
bool PaintBarcode(QPainter& p, const QRectF& rect, const QString& type, const QString& data, bool withText,
                  const QFont& font);

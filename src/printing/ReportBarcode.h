#pragma once
// Barcodes on printouts, drawn as vector bars through zint so that they stay
// sharp on paper and in PDF files.
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the barcode of `data` into `rect` (device pixels): "code128",
// "code39", "ean13" or "qr". With `withText` the data is printed under the
// bars in `font`. Data the symbology cannot encode is printed as text in a
// frame instead; returns false then.
bool PaintBarcode(QPainter& p, const QRectF& rect, const QString& type, const QString& data, bool withText,
                  const QFont& font);

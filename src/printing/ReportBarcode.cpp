/*
 * Encodes a text with zint and paints the resulting vector shapes into a rectangle, stretched to
 * fit. ChooseBarcode tries the encoding to find a symbology that takes the text; PaintBarcode uses
 * that choice for "auto" and otherwise maps the type name directly. Both go through encode, whose
 * return code decides between bars and the framed text that replaces them.
 */
#include "printing/ReportBarcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

using namespace Qt::StringLiterals;

namespace {

// A name not listed here falls to Code 128. "auto" does too, but PaintBarcode then replaces the
// result with its own choice.
int symbology(const QString& type)
{
    if (type == u"code39"_s)
        return BARCODE_CODE39;
    if (type == u"ean13"_s)
        return BARCODE_EANX;
    if (type == u"ean8"_s)
        return BARCODE_EANX_CHK; // the check digit is given and verified
    if (type == u"qr"_s)
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Encodes into vectors; rc is zint's return code (below ZINT_ERROR: done).
SymbolPtr encode(int symbology, const QString& data, int* rc)
{
    SymbolPtr sym(ZBarcode_Create());
    // A failed allocation is turned into an error code, so callers that test rc before touching
    // the symbol are covered.
    if (!sym) {
        *rc = ZINT_ERROR_MEMORY;
        return sym;
    }
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;
    // UNICODE_MODE expects UTF-8; the named array keeps the bytes alive while zint reads them.
    const QByteArray bytes = data.toUtf8();
    *rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                            int(bytes.size()), 0);
    return sym;
}

} // namespace

// For 12345670 the digits 7 6 5 4 3 2 1 are weighted 3 1 3 1 3 1 3, which sums to 60. 10 - 0 gives
// 10, and the outer % 10 turns that into the check digit 0.
bool IsValidEan(const QString& digits)
{
    if (digits.size() != 13 && digits.size() != 8)
        return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    // Weights 3 and 1 from the digit left of the check digit leftwards.
    int sum = 0;
    const int n = int(digits.size()) - 1;
    for (int i = 0; i < n; ++i)
        sum += (digits[n - 1 - i].unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == digits[n].unicode() - u'0';
}

TBarcodeChoice ChooseBarcode(const QString& text)
{
    TBarcodeChoice c;
    c.data = text.trimmed();
    if (c.data.isEmpty()) {
        c.error = u"条形码为空"_s;
        return c;
    }
    int rc = 0;
    // If zint refuses a valid EAN after all, the text goes on to Code 128 instead of failing here.
    if (IsValidEan(c.data)) {
        encode(BARCODE_EANX_CHK, c.data, &rc);
        if (rc < ZINT_ERROR) {
            c.type = c.data.size() == 13 ? u"ean13"_s : u"ean8"_s;
            return c;
        }
    }
    const SymbolPtr sym = encode(BARCODE_CODE128, c.data, &rc);
    if (rc < ZINT_ERROR) {
        c.type = u"code128"_s;
        return c;
    }
    // Reached only when Code 128 failed too, so the reason given is that of the Code 128 attempt.
    // Without a symbol there is no errtxt to read.
    c.error = rc == ZINT_ERROR_INVALID_DATA ? u"含有条码不能表示的字符"_s
              : rc == ZINT_ERROR_TOO_LONG  ? u"太长，条码容纳不下"_s
                                           : QString::fromUtf8(sym ? sym->errtxt : "");
    return c;
}

bool PaintBarcode(QPainter& p, const QRectF& rect, const QString& type, const QString& data, bool withText,
                  const QFont& font)
{
    QString shown = data;
    int symb = symbology(type);
    if (type == u"auto"_s) {
        const TBarcodeChoice choice = ChooseBarcode(data);
        shown = choice.data;
        // 0 means no symbology: encode is skipped, rc keeps ZINT_ERROR and the frame is drawn
        // below.
        symb = !choice.Ok() ? 0 : choice.type == u"code128"_s ? BARCODE_CODE128 : BARCODE_EANX_CHK;
    }
    int rc = ZINT_ERROR;
    SymbolPtr sym;
    if (symb != 0)
        sym = encode(symb, shown, &rc);
    p.save();
    QFont f = font;
    if (withText) {
        // The whole text, never cut: a smaller font where it is wider than the bars.
        for (int i = 0; i < 40 && f.pointSizeF() > 3; ++i) {
            // Measured for the target device, since the same font has other widths on screen and
            // printer. Each step takes 8 percent off until the text fits or the size is down to 3
            // points.
            if (QFontMetricsF(f, p.device()).horizontalAdvance(shown) <= rect.width())
                break;
            f.setPointSizeF(f.pointSizeF() * 0.92);
        }
    }
    QFontMetricsF fm(f, p.device());
    const double textHeight = withText ? fm.height() : 0;
    const bool ok = sym && rc < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0;
    if (ok) {
        QRectF area = rect.adjusted(0, 0, 0, -textHeight);
        const zint_vector* v = sym->vector;
        if (sym->symbology == BARCODE_QRCODE) {
            // Square symbols keep their shape, centred in the box.
            const double side = qMin(area.width(), area.height());
            area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        }
        // The two directions are scaled separately, so linear bars fill the whole box; for a QR
        // code the area is already square.
        const double sx = area.width() / v->width;
        const double sy = area.height() / v->height;
        // An outline would widen each bar by the pen and narrow the gaps between them.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
            if (r->colour > 0 && r->colour == 8)
                continue; // white
            p.drawRect(QRectF(area.left() + r->x * sx, area.top() + r->y * sy, r->width * sx, r->height * sy));
        }
        for (const zint_vector_circle* c = v->circles; c; c = c->next) {
            const double d = c->diameter;
            p.drawEllipse(QRectF(area.left() + (c->x - d / 2) * sx, area.top() + (c->y - d / 2) * sy, d * sx, d * sy));
        }
    } else {
        QPen pen(Qt::black);
        pen.setWidthF(qMax(1.0, rect.height() / 60));
        p.setPen(pen);
        p.drawRect(rect);
    }
    if (withText || !ok) {
        p.setPen(Qt::black);
        p.setFont(f);
        // Without bars the text takes the middle of the whole frame, and it is printed even when
        // withText is false.
        const QRectF textRect = ok ? QRectF(rect.left(), rect.bottom() - textHeight, rect.width(), textHeight) : rect;
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    p.restore();
    return ok;
}

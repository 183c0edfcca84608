#include "printing/ReportBarcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

using namespace Qt::StringLiterals;

namespace {

int symbology(const QString& type)
{
    if (type == u"code39"_s)
        return BARCODE_CODE39;
    if (type == u"ean13"_s)
        return BARCODE_EANX;
    if (type == u"qr"_s)
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

bool PaintBarcode(QPainter& p, const QRectF& rect, const QString& type, const QString& data, bool withText,
                  const QFont& font)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym)
        return false;
    sym->symbology = symbology(type);
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
    p.save();
    QFont f = font;
    QFontMetricsF fm(f, p.device());
    const double textHeight = withText ? fm.height() : 0;
    const bool ok = rc < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0;
    if (ok) {
        QRectF area = rect.adjusted(0, 0, 0, -textHeight);
        const zint_vector* v = sym->vector;
        if (sym->symbology == BARCODE_QRCODE) {
            // Square symbols keep their shape, centred in the box.
            const double side = qMin(area.width(), area.height());
            area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        }
        const double sx = area.width() / v->width;
        const double sy = area.height() / v->height;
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
        const QRectF textRect = ok ? QRectF(rect.left(), rect.bottom() - textHeight, rect.width(), textHeight) : rect;
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, data);
    }
    p.restore();
    return ok;
}

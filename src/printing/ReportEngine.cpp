/*
 * Turns a report template and its record sets into pages of positioned items, and paints those
 * pages to a printer, a PDF file or images. TReportDocument::Build runs a Builder in a fixed
 * order: validate checks the references, layout spreads the bands over pages, and evaluate fills
 * in texts while the page count is known. Positions are in millimetres until PaintPage scales them
 * to the device. Printing and PDF export go through PaintOnPaper, which fits the page into the
 * chosen paper; images are painted straight from the template's page size.
 */
#include "printing/ReportEngine.h"

#include "core/Progress.h"
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "printing/ReportBarcode.h"
#include "printing/ReportPdfText.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kMaster = u"主表"_s;
const QString kDetail = u"从表"_s;

// Names are in lower case because checkExpr looks them up that way. The set has to match the names
// VariableValue answers: one missing here is refused by validate unless the caller supplies it,
// and one found only here would print as empty.
const QSet<QString>& builtInVariables()
{
    static const QSet<QString> v = {
        u"sumrow"_s,      u"recordcount"_s,  u"qvbegindate"_s,  u"qvenddate"_s,    u"companyname"_s,
        u"companyphone"_s, u"companyfax"_s,  u"companyman"_s,   u"companyemail"_s, u"companyaddress"_s,
        u"reporttitle"_s, u"page"_s,         u"totalpages"_s,   u"line"_s,         u"printdate"_s,
        u"printtime"_s,
    };
    return v;
}

// Narrower than isNumeric: prices and plain integers are right-aligned, but the sum row adds them
// only when a projected column asks for it.
bool isSummable(TFieldKind k) { return k == TFieldKind::Money || k == TFieldKind::Count; }
bool isNumeric(TFieldKind k)
{
    return k == TFieldKind::Money || k == TFieldKind::Price || k == TFieldKind::Count ||
           k == TFieldKind::Integer || k == TFieldKind::AutoInc;
}

// Roughly how wide a text prints, in half-width characters.
int textUnits(const QString& s)
{
    // Characters from U+2E80 up, where the CJK blocks begin, count double: "单价A" gives 2 + 2 + 1 =
    // 5.
    int n = 0;
    for (QChar c : s)
        n += c.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}

// One printed column of a Columns object, with x and width in millimetres inside the band.
// `summed` has a value only for columns projected through detailColumns, and emitColumns uses that
// to tell where the title comes from.
struct Column {
    int field = -1;
    QString title;                 // projected: the printed title
    std::optional<bool> summed;    // projected: whether the sum row adds it
    double x = 0;
    double width = 0;
};

// Call validate, layout and evaluate in this order: layout and evaluate use record sets and fields
// without checking them again, and evaluate needs the finished pages. As a TReportScope it answers
// expressions from the page, row and line state that evaluate sets for each band. It keeps
// references, so the template and the data must outlive it.
class Builder : public TReportScope {
public:
    Builder(const TReportTemplate& t, const TReportData& d) : t_(t), d_(d) {}

    // Throws EReportError at the first reference that cannot be resolved, before anything is laid
    // out. The band expressions `rows` and `fill` belong to no object, so their errors name only
    // the template file.
    void validate()
    {
        for (const TReportBand& b : t_.bands) {
            if (b.rows)
                checkExpr(*b.rows, nullptr);
            if (b.fill)
                checkExpr(*b.fill, nullptr);
            for (const TReportObject& o : b.objects) {
                for (const TReportText::Part& p : o.content.parts)
                    if (p.expr)
                        checkExpr(*p.expr, &o);
                // A Columns object reads its record set directly and not through an expression, so
                // checkExpr would miss it; columnsOf and emitColumns rely on the set being there.
                if (o.kind == TReportObject::Columns && !sourceSet(o.source))
                    fail(&o, o.source == kMaster || o.source == kDetail
                                 ? u"没有提供数据集“%1”"_s.arg(o.source)
                                 : u"引用了未知的数据集“%1”（应为“主表”或“从表”）"_s.arg(o.source));
            }
        }
    }

    struct LaidPage {
        QList<TPlacedBand> bands;
    };

    // Moves y down the page from the top margin and starts a new page when the next line would
    // pass `limit`, the bottom margin less the page footer. On a page 297 high with margins of 10
    // and a footer of 8, bands run from 10 to 279.
    QList<LaidPage> layout()
    {
        QList<LaidPage> pages;
        const double top = t_.margins.top();
        const double bottom = t_.pageSize.height() - t_.margins.bottom();
        const TReportBand* pageFooter = t_.Band(TBandKind::PageFooter);
        const double limit = bottom - (pageFooter ? pageFooter->height : 0);
        double y = top;

        // A band the template lacks is skipped without moving y, so the callers need not test for
        // optional bands.
        auto place = [&](const TReportBand* b, int row = -1, int line = 0) {
            if (!b)
                return;
            TPlacedBand pb;
            pb.kind = b->kind;
            pb.y = y;
            pb.row = row;
            pb.line = line;
            pages.last().bands.append(pb);
            y += b->height;
        };
        // The title and the master band appear on the first page only, around the page header,
        // which is repeated on later pages.
        auto newPage = [&](bool first) {
            pages.append(LaidPage());
            y = top;
            if (first)
                place(t_.Band(TBandKind::Title));
            place(t_.Band(TBandKind::PageHeader));
            if (first)
                place(t_.Band(TBandKind::Master));
        };

        newPage(true);
        if (const TReportBand* detail = t_.Band(TBandKind::Detail)) {
            const TReportBand* colHeader = t_.Band(TBandKind::ColumnHeader);
            const TReportBand* colFooter = t_.Band(TBandKind::ColumnFooter);
            const double footerHeight = colFooter ? colFooter->height : 0;
            const int records = d_.detail ? d_.detail->RecordCount() : 0;
            const int fillTo = detail->fill ? int(intValue(*detail->fill)) : 0;
            const qint64 perPage = detail->rows ? intValue(*detail->rows) : 0;
            const int lines = qMax(records, fillTo);

            place(colHeader);
            int onPage = 0;
            for (int i = 0; i < lines; ++i) {
                // Room for the column footer is kept at each line, since any line may turn out to
                // be the last on its page. A perPage of 0 or less sets no line limit, and 1e-6
                // absorbs rounding in the added heights.
                const bool full = (perPage > 0 && onPage >= perPage) || y + detail->height + footerHeight > limit + 1e-6;
                // The test of onPage places at least one line on each page; without it, a detail
                // band taller than the space would leave a page behind that has headings and no
                // lines.
                if (full && onPage > 0) {
                    place(colFooter);
                    newPage(false);
                    place(colHeader);
                    onPage = 0;
                }
                place(detail, i < records ? i : -1, i + 1);
                ++onPage;
            }
            place(colFooter);
        }
        if (const TReportBand* summary = t_.Band(TBandKind::Summary)) {
            // The summary is not split: when it does not fit it moves as a whole to a new page,
            // which gets the page header but no column header.
            if (y + summary->height > limit + 1e-6)
                newPage(false);
            place(summary);
        }
        // Taken before the picture is placed, so a page added for the picture does not change
        // where the bands are said to end.
        end_ = y;
        limit_ = limit;
        placePicture(pages, y, limit, [&] {
            pages.append(LaidPage());
            y = top;
            place(t_.Band(TBandKind::Title));
            place(t_.Band(TBandKind::PageHeader));
        });
        // Footers come last, when the number of pages is settled, so the page added for a picture
        // gets one as well.
        if (pageFooter) {
            for (LaidPage& p : pages) {
                TPlacedBand pb;
                pb.kind = TBandKind::PageFooter;
                pb.y = limit;
                p.bands.append(pb);
            }
        }
        return pages;
    }

    // Where the last band ends on the last page, and how far down bands may go.
    double End() const { return end_; }
    double Limit() const { return limit_; }
    // The picture under the report: the page it is on (-1: none) and where.
    int PicturePage() const { return picturePage_; }
    QRectF PictureRect() const { return pictureRect_; }

    // The picture across the space between the margins, below the last
    // band when it fits there, else on a page of its own (`chartPage`
    // starts it under the report's heading), made smaller to fit that page.
    template <class NewPage>
    void placePicture(QList<LaidPage>& pages, double& y, double limit, NewPage chartPage)
    {
        const QImage& pic = d_.picture;
        if (pic.isNull() || pic.width() <= 0)
            return;
        const double gap = 4;
        const double width = t_.pageSize.width() - t_.margins.left() - t_.margins.right();
        // The height follows from the picture's proportions: 1000 by 500 pixels across 190 mm
        // gives 95 mm.
        double w = width, h = width * pic.height() / pic.width();
        double at = y + gap;
        if (at + h > limit + 1e-6) {
            chartPage();
            // chartPage has moved y through the captured reference. The gap is left out when the
            // template has neither title nor page header and the picture starts at the margin.
            at = y + (y > t_.margins.top() + 1e-6 ? gap : 0);
            const double room = limit - at;
            // Both sides shrink by the same factor: a picture of 190 by 300 with 240 of room
            // becomes 152 by 240, and is then centred.
            if (h > room && room > 0) {
                w *= room / h;
                h = room;
            }
        }
        picturePage_ = int(pages.size()) - 1;
        pictureRect_ = QRectF(t_.margins.left() + (width - w) / 2, at, w, h);
    }

    // Evaluates the objects of every placed band into the items to paint.
    QList<QList<TReportItem>> evaluate(const QList<LaidPage>& pages)
    {
        QList<QList<TReportItem>> out;
        // The page count is final only after layout, so a text such as "page 1 of 3" in an early
        // header can be filled in correctly here.
        totalPages_ = int(pages.size());
        for (int pi = 0; pi < pages.size(); ++pi) {
            page_ = pi;
            // The page's bands are walked twice. This first walk finds the detail rows on the
            // page, because a pagesum may stand in a header that is evaluated before those rows
            // are reached. Blank fill lines have row -1 and do not count.
            pageFirst_ = -1;
            pageLast_ = -1;
            for (const TPlacedBand& pb : pages[pi].bands) {
                if (pb.kind == TBandKind::Detail && pb.row >= 0) {
                    if (pageFirst_ < 0)
                        pageFirst_ = pb.row;
                    pageLast_ = pb.row;
                }
            }
            QList<TReportItem> items;
            for (const TPlacedBand& pb : pages[pi].bands) {
                // Not null: layout places only bands that the template returned for the same kind.
                const TReportBand* band = t_.Band(pb.kind);
                inDetail_ = pb.kind == TBandKind::Detail;
                row_ = pb.row;
                line_ = pb.line;
                const QPointF origin(t_.margins.left(), pb.y);
                for (const TReportObject& o : band->objects)
                    emitObject(o, origin, items);
            }
            out.append(items);
        }
        return out;
    }

    // --- TReportScope ---------------------------------------------------------
    TReportValue FieldValue(const QString& source, const QString& field) const override
    {
        TRecordSet* rs = sourceSet(source);
        const int f = rs ? fieldIndex(rs, field) : -1;
        if (f < 0)
            return {};
        // Outside a detail band, and for the master set, the record set's current row is read.
        // Inside a detail band it is the row being printed. The source name is compared as well,
        // so that one record set serving as both master and detail still gives its current row as
        // master. A fill line has row -1 and yields an empty value.
        int row = rs->CurrentRow();
        if (rs == d_.detail && source == kDetail && inDetail_)
            row = row_;
        if (row < 0 || row >= rs->RecordCount())
            return {};
        TReportValue v;
        v.value = rs->Value(row, f);
        v.kind = rs->Field(f).kind;
        v.display = rs->DisplayText(row, f);
        v.hasDisplay = true;
        return v;
    }

    TReportValue VariableValue(const QString& name) const override
    {
        const QString n = name.toLower();
        auto date = [](const QDateTime& dt) {
            return dt.isValid() ? TReportValue{QVariant(dt), TFieldKind::Date} : TReportValue{};
        };
        if (n == u"sumrow"_s)
            return TReportValue::Integer(d_.sumRow);
        if (n == u"recordcount"_s)
            return TReportValue::Integer(d_.detail ? d_.detail->RecordCount() : 0);
        if (n == u"qvbegindate"_s)
            return date(d_.beginDate);
        if (n == u"qvenddate"_s)
            return date(d_.endDate);
        static const std::pair<QString, QString TReportData::*> company[] = {
            {u"companyname"_s, &TReportData::companyName},   {u"companyphone"_s, &TReportData::companyPhone},
            {u"companyfax"_s, &TReportData::companyFax},     {u"companyman"_s, &TReportData::companyMan},
            {u"companyemail"_s, &TReportData::companyEmail}, {u"companyaddress"_s, &TReportData::companyAddress}};
        for (const auto& [variable, field] : company)
            if (n == variable)
                return TReportValue::Text(d_.*field);
        if (n == u"reporttitle"_s)
            return TReportValue::Text(t_.title);
        if (n == u"page"_s)
            return TReportValue::Integer(page_ + 1);
        if (n == u"totalpages"_s)
            return TReportValue::Integer(totalPages_);
        if (n == u"line"_s)
            return line_ > 0 ? TReportValue::Integer(line_) : TReportValue{};
        if (n == u"printdate"_s)
            return date(QDateTime(QDate::currentDate(), QTime(0, 0)));
        if (n == u"printtime"_s)
            return TReportValue::Text(QTime::currentTime().toString(u"hh:mm:ss"_s));
        // The caller's variables come after the built-in ones, so one that bears a built-in name
        // is not reached. The walk over all keys is needed because names match without regard to
        // case.
        for (auto it = d_.variables.constBegin(); it != d_.variables.constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return {};
    }

    TReportValue Aggregate(const QString& function, const QString& source, const QString& field) const override
    {
        TRecordSet* rs = sourceSet(source);
        const int f = rs ? fieldIndex(rs, field) : -1;
        if (f < 0)
            return {};
        int first = 0, last = rs->RecordCount() - 1;
        if (function.compare(u"pagesum"_s, Qt::CaseInsensitive) == 0) {
            // On a page without detail rows the range becomes 0 to -1 and the sum stays zero.
            // Otherwise the rows between the two bounds all stand on this page, as layout places
            // them in order.
            first = pageFirst_;
            last = pageFirst_ < 0 ? -1 : pageLast_;
        }
        const TFieldKind kind = rs->Field(f).kind;
        Money sum;
        for (int r = qMax(0, first); r <= last; ++r) {
            TReportValue v{rs->Value(r, f), kind};
            sum += v.AsMoney();
        }
        // Money counts in units of 1/Scale, so the division brings the sum back to a whole number.
        if (kind == TFieldKind::Integer || kind == TFieldKind::AutoInc)
            return TReportValue::Integer(sum.raw() / Money::Scale);
        // A field that is not numeric has no number format of its own, so its sum is shown as
        // money.
        return TReportValue::Number(sum, isNumeric(kind) ? kind : TFieldKind::Money);
    }

private:
    double end_ = 0, limit_ = 0;
    int picturePage_ = -1;
    QRectF pictureRect_;
    // With an object the message names that object's own file and line; without one it names the
    // template's file.
    [[noreturn]] void fail(const TReportObject* o, const QString& what) const
    {
        const QString file = QFileInfo(o ? o->file : t_.fileName).fileName();
        if (o)
            throw EReportError(u"报表模板“%1”第 %2 行：%3"_s.arg(file).arg(o->line).arg(what));
        throw EReportError(u"报表模板“%1”：%2"_s.arg(file, what));
    }

    // Null stands for two cases, a known set that was not supplied and an unknown name; the
    // callers in validate tell them apart for the message.
    TRecordSet* sourceSet(const QString& source) const
    {
        if (source == kMaster)
            return d_.master;
        if (source == kDetail)
            return d_.detail;
        return nullptr;
    }

    // Tries the field name first and then the caption, where the first match wins. The cache key
    // holds the record set's address, since both sets may have a field of the same name. Misses
    // are cached as -1 too. The cache is mutable because the const scope methods come through
    // here.
    int fieldIndex(TRecordSet* rs, const QString& name) const
    {
        const QString key = QString::number(quintptr(rs)) + u'/' + name.toLower();
        auto it = fieldCache_.constFind(key);
        if (it != fieldCache_.constEnd())
            return *it;
        int f = rs->FieldIndex(name);
        if (f < 0) {
            for (int i = 0; i < rs->FieldCount(); ++i) {
                if (rs->Field(i).caption.compare(name, Qt::CaseInsensitive) == 0) {
                    f = i;
                    break;
                }
            }
        }
        fieldCache_.insert(key, f);
        return f;
    }

    // Visits the whole expression tree, so a wrong name nested inside a call is found as well.
    void checkExpr(const TReportExpr& root, const TReportObject* o) const
    {
        VisitReportExpr(root, [&](const TReportExpr& e) {
            switch (e.op) {
            case TReportExpr::Field: {
                TRecordSet* rs = sourceSet(e.source);
                if (!rs) {
                    if (e.source == kMaster || e.source == kDetail)
                        fail(o, u"没有提供数据集“%1”"_s.arg(e.source));
                    fail(o, u"引用了未知的数据集“%1”（应为“主表”或“从表”）"_s.arg(e.source));
                }
                if (fieldIndex(rs, e.name) < 0)
                    fail(o, u"引用了不存在的字段“%1.%2”"_s.arg(e.source, e.name));
                break;
            }
            case TReportExpr::Variable:
                if (!builtInVariables().contains(e.name.toLower())) {
                    bool found = false;
                    for (auto it = d_.variables.constBegin(); it != d_.variables.constEnd() && !found; ++it)
                        found = it.key().compare(e.name, Qt::CaseInsensitive) == 0;
                    if (!found)
                        fail(o, u"引用了未知的变量“%1”"_s.arg(e.name));
                }
                break;
            case TReportExpr::Call: {
                const QString fn = e.name.toLower();
                if (fn == u"smalltobig"_s) {
                    if (e.args.size() != 1)
                        fail(o, u"SmallToBig 需要一个参数"_s);
                } else if (fn == u"sum"_s || fn == u"pagesum"_s) {
                    // Aggregate receives a set and a field by name and loops over the rows itself,
                    // so the argument has to be a plain field and not a computed expression.
                    if (e.args.size() != 1 || e.args[0]->op != TReportExpr::Field || e.args[0]->source != kDetail)
                        fail(o, u"%1 的参数应为“从表”的一个字段"_s.arg(e.name));
                } else {
                    fail(o, u"引用了未知的函数“%1”"_s.arg(e.name));
                }
                break;
            }
            default:
                break;
            }
        });
    }

    // Drops the fraction: a value of 12.7 gives 12 lines.
    qint64 intValue(const TReportExpr& e) const
    {
        const TReportValue v = EvalReportExpr(e, *this);
        const Money m = v.AsMoney();
        return m.raw() / Money::Scale;
    }

    // Fills an empty family and a size of zero or less from the template's defaults.
    TTextStyle resolved(TTextStyle s) const
    {
        if (s.family.isEmpty())
            s.family = t_.fontFamily;
        if (s.size <= 0)
            s.size = t_.fontSize;
        return s;
    }

    // Shares the object's width among its columns by the longest text found in each: weights 6, 20
    // and 14 over 160 mm give 24, 80 and 56. The title, cells and sum parts are laid out
    // separately and line up when their source, skipped fields, left edge and width agree. The
    // result is cached by the object's address, so the template must not change meanwhile.
    const QList<Column>& columnsOf(const TReportObject& o)
    {
        auto it = columns_.find(&o);
        if (it != columns_.end())
            return *it;
        TRecordSet* rs = sourceSet(o.source);
        QList<Column> cols;
        QList<int> weights;
        // Only the first 200 rows are measured. A wider text further down is met by the shrinking
        // that emitColumns turns on.
        const int sample = qMin(rs->RecordCount(), 200);
        if (o.source == kDetail && rs == d_.detail && !d_.detailColumns.isEmpty()) {
            for (const TPrintColumn& pc : d_.detailColumns) {
                const int f = rs->FieldIndex(pc.field);
                // A projected column whose field is absent is left out without an error, and the
                // others share its width.
                if (f < 0)
                    continue;
                int w = textUnits(pc.title);
                for (int r = 0; r < sample; ++r)
                    w = qMax(w, textUnits(rs->DisplayText(r, f)));
                Column c;
                c.field = f;
                c.title = pc.title;
                c.summed = pc.summed;
                cols.append(c);
                // The limits stop one column from vanishing or taking everything: a width of 2
                // counts as 4, a note of 80 as 36.
                weights.append(qBound(4, w, 36));
            }
        } else {
            for (int f = 0; f < rs->FieldCount(); ++f) {
                const TFieldDef& def = rs->Field(f);
                bool skipped = false;
                // Skipped columns are matched by field name, not by caption as fieldIndex would
                // also allow.
                for (const QString& s : o.skip)
                    skipped = skipped || s.trimmed().compare(def.name, Qt::CaseInsensitive) == 0;
                if (skipped)
                    continue;
                int w = textUnits(def.caption);
                for (int r = 0; r < sample; ++r)
                    w = qMax(w, textUnits(rs->DisplayText(r, f)));
                Column c;
                c.field = f;
                cols.append(c);
                weights.append(qBound(4, w, 36));
            }
        }
        double total = 0;
        for (int w : weights)
            total += w;
        // The total is zero only when no column is left; this returns before the division.
        if (total <= 0)
            return *columns_.insert(&o, cols);
        double x = o.rect.x();
        for (int i = 0; i < cols.size(); ++i) {
            cols[i].x = x;
            cols[i].width = o.rect.width() * weights[i] / total;
            x += cols[i].width;
        }
        return *columns_.insert(&o, cols);
    }

    // Turns one template object into no item, one item, or one item per column. The band's origin
    // is added here, so item positions count from the page corner.
    void emitObject(const TReportObject& o, const QPointF& origin, QList<TReportItem>& items)
    {
        TReportItem it;
        it.rect = o.rect.translated(origin);
        it.style = resolved(o.style);
        switch (o.kind) {
        case TReportObject::Text:
            if (o.style.hideBlank && allBlank(o.content))
                break;
            it.kind = TReportItem::Text;
            it.text = o.content.Evaluate(*this);
            items.append(it);
            break;
        case TReportObject::Line:
        case TReportObject::Box:
            it.kind = o.kind == TReportObject::Box ? TReportItem::Box : TReportItem::Line;
            it.lineWidth = o.lineWidth;
            it.penStyle = o.penStyle;
            if (o.kind == TReportObject::Box)
                it.fill = o.fill;
            items.append(it);
            break;
        case TReportObject::Barcode:
            it.kind = TReportItem::Barcode;
            it.text = o.content.Evaluate(*this);
            it.barcodeType = o.barcodeType;
            it.barcodeText = o.barcodeText;
            // An empty code is dropped here, because PaintBarcode would draw an empty frame for
            // it.
            if (!it.text.isEmpty())
                items.append(it);
            break;
        case TReportObject::Columns:
            emitColumns(o, origin, items);
            break;
        }
    }

    // Looks at the expressions only, so under hideBlank a label disappears together with the empty
    // field beside it. Fixed text does not count, and a text without any expression is blank too.
    bool allBlank(const TReportText& text) const
    {
        for (const TReportText::Part& p : text.parts)
            if (p.expr && !FormatReportValue(EvalReportExpr(*p.expr, *this), p.format).isEmpty())
                return false;
        return true;
    }

    void emitColumns(const TReportObject& o, const QPointF& origin, QList<TReportItem>& items)
    {
        TRecordSet* rs = sourceSet(o.source);
        const QList<Column>& cols = columnsOf(o);
        // The row is chosen by the same rule as in FieldValue.
        int row = rs->CurrentRow();
        if (rs == d_.detail && o.source == kDetail && inDetail_)
            row = row_;
        for (int i = 0; i < cols.size(); ++i) {
            const TFieldDef& def = rs->Field(cols[i].field);
            TReportItem it;
            it.kind = TReportItem::Text;
            it.rect = QRectF(cols[i].x, o.rect.y(), cols[i].width, o.rect.height()).translated(origin);
            it.style = resolved(o.style);
            // Set whatever the template says, because the column widths are estimates from
            // character counts.
            it.style.shrink = true;
            if (o.part == u"title"_s) {
                it.text = cols[i].summed.has_value() ? cols[i].title : def.caption;
                it.style.align = Qt::AlignCenter;
            } else if (o.part == u"cells"_s) {
                // On a fill line the text stays empty but the item is still added, so the borders
                // of the blank cells are drawn.
                if (row >= 0 && row < rs->RecordCount())
                    it.text = rs->DisplayText(row, cols[i].field);
                if (isNumeric(def.kind))
                    it.style.align = Qt::AlignRight | Qt::AlignVCenter;
            } else {
                // Any other part is the sum row. Its first column carries the word 合计, so a total
                // of that column is not shown.
                if (i == 0) {
                    it.text = u"合计"_s;
                    it.style.align = Qt::AlignCenter;
                } else if (cols[i].summed.value_or(isSummable(def.kind))) {
                    // The projected column decides when it has a say, otherwise the field kind
                    // does. The sum runs over the whole record set, not just the rows on this
                    // page.
                    Money sum;
                    for (int r = 0; r < rs->RecordCount(); ++r)
                        sum += Money::fromVariant(rs->Value(r, cols[i].field));
                    // Formatting with the column's own definition gives the total the same look as
                    // the cells above it.
                    TFieldDef shown = def;
                    it.text = RecordDisplayText(QVariant::fromValue(sum), shown);
                    it.style.align = Qt::AlignRight | Qt::AlignVCenter;
                }
            }
            items.append(it);
        }
    }

    const TReportTemplate& t_;
    const TReportData& d_;
    mutable QHash<QString, int> fieldCache_;
    QHash<const TReportObject*, QList<Column>> columns_;
    int page_ = 0;
    int totalPages_ = 1;
    // Detail rows on the page being evaluated, first and last; -1 when it has none.
    int pageFirst_ = -1;
    int pageLast_ = -1;
    bool inDetail_ = false;
    int row_ = -1;
    int line_ = 0;
};

// --- painting -----------------------------------------------------------------

QFont fontOf(const TTextStyle& s)
{
    QFont f(s.family);
    // The size stays in points, which the device converts by its own resolution; only rectangles
    // and line widths are multiplied by k.
    f.setPointSizeF(s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    return f;
}

// Paints the background, the text and the border in that order, so the border lies on top. `r` is
// in device units and k is device units per millimetre.
void paintText(QPainter& p, const TReportItem& it, const QRectF& r, double k)
{
    const TTextStyle& s = it.style;
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (!it.text.isEmpty()) {
        QFont f = fontOf(s);
        const QRectF inner = r.adjusted(s.pad * k, 0, -s.pad * k, 0);
        const int flags = int(s.align) | (s.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        if (s.shrink) {
            double size = s.size;
            // Each step takes 8 percent off, 9 points going to 8.28 and 7.62, until the text fits
            // or the size reaches about 4. A single line is judged by width alone, a wrapped one
            // by height too, since wrapping hides an excess in width.
            for (int i = 0; i < 30 && size > 4; ++i) {
                QFontMetricsF fm(f, p.device());
                const QRectF need = fm.boundingRect(inner, flags, it.text);
                if (need.width() <= inner.width() + 0.5 && (need.height() <= inner.height() + 0.5 || !s.wrap))
                    break;
                size *= 0.92;
                f.setPointSizeF(size);
            }
        }
        // The saved state confines the clip to the text; borders drawn under it would lose part of
        // a wide pen.
        p.save();
        p.setClipRect(r.adjusted(-0.3 * k, -0.3 * k, 0.3 * k, 0.3 * k));
        p.setFont(f);
        p.setPen(s.color);
        p.drawText(inner, flags, it.text);
        p.restore();
    }
    if (!s.border.isEmpty()) {
        p.save();
        QPen pen(Qt::black);
        pen.setWidthF(s.borderWidth * k);
        p.setPen(pen);
        if (s.border.contains(u'l'))
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (s.border.contains(u't'))
            p.drawLine(r.topLeft(), r.topRight());
        if (s.border.contains(u'r'))
            p.drawLine(r.topRight(), r.bottomRight());
        if (s.border.contains(u'b'))
            p.drawLine(r.bottomLeft(), r.bottomRight());
        p.restore();
    }
}

} // namespace

// ---------------------------------------------------------------------------

TReportData TReportData::FromRunState(TRecordSet* master, TRecordSet* detail)
{
    // Takes the company details as they stand at this moment. Dates, sum row, variables, detail
    // columns and picture are left for the caller to set.
    TReportData d;
    d.master = master;
    d.detail = detail;
    d.companyName = gCompanyName;
    d.companyPhone = gCompanyPhone;
    d.companyFax = gCompanyFax;
    d.companyMan = gCompanyMan;
    d.companyEmail = gCompanyEmail;
    d.companyAddress = gCompanyAddr;
    return d;
}

// Items hold finished texts, so once this returns, painting no longer reads the record sets. An
// EReportError from validate passes through before a document exists.
TReportDocument TReportDocument::Build(const TReportTemplate& t, const TReportData& data)
{
    Builder b(t, data);
    b.validate();
    const auto laid = b.layout();
    const auto items = b.evaluate(laid);
    TReportDocument doc;
    doc.title_ = t.title;
    doc.pageSize_ = t.pageSize;
    doc.landscape_ = t.landscape;
    // evaluate returns one item list per laid page, in the same order, so both are joined by
    // index.
    for (int i = 0; i < laid.size(); ++i)
        doc.pages_.append(Page{laid[i].bands, items[i]});
    // Added after the page's other items, so it is painted over them where they meet.
    if (b.PicturePage() >= 0) {
        TReportItem it;
        it.kind = TReportItem::Picture;
        it.rect = b.PictureRect();
        it.image = data.picture;
        doc.pages_[b.PicturePage()].items.append(it);
    }
    return doc;
}

// Gives texts in the order they are painted. The text of a barcode is not included.
QStringList TReportDocument::PageTexts(int page) const
{
    QStringList out;
    for (const TReportItem& it : pages_[page].items)
        if (it.kind == TReportItem::Text && !it.text.isEmpty())
            out << it.text;
    return out;
}

// Paints at the painter's current origin in the template's own size, knowing nothing of the paper.
// The painter's state is restored at the end.
void TReportDocument::PaintPage(QPainter& p, int page) const
{
    // Device units per millimetre: 600 dpi gives about 23.6. The horizontal resolution is used in
    // both directions.
    const double k = p.device()->logicalDpiX() / 25.4;
    auto px = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const TReportItem& it : pages_[page].items) {
        switch (it.kind) {
        case TReportItem::Text:
            paintText(p, it, px(it.rect), k);
            break;
        case TReportItem::Line: {
            QPen pen(Qt::black, it.lineWidth * k, it.penStyle);
            p.setPen(pen);
            // Runs from the top left to the bottom right corner, so a rectangle without height
            // gives a horizontal line and one without width a vertical line.
            p.drawLine(QPointF(it.rect.left() * k, it.rect.top() * k), QPointF(it.rect.right() * k, it.rect.bottom() * k));
            break;
        }
        case TReportItem::Box: {
            QPen pen(Qt::black, it.lineWidth * k, it.penStyle);
            // Qt draws a pen of width 0 as a line one pixel wide, so a box without a frame needs
            // NoPen.
            p.setPen(it.lineWidth > 0 ? pen : QPen(Qt::NoPen));
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(px(it.rect));
            // Otherwise the fill would carry over into the frame that PaintBarcode draws when it
            // has no bars.
            p.setBrush(Qt::NoBrush);
            break;
        }
        case TReportItem::Barcode:
            PaintBarcode(p, px(it.rect), it.barcodeType, it.text, it.barcodeText, fontOf(it.style));
            break;
        case TReportItem::Picture:
            p.drawImage(px(it.rect), it.image);
            break;
        }
    }
    p.restore();
}

// A landscape page of 297 by 210 becomes paper of 210 by 297 with the orientation set to
// landscape, the form in which QPageLayout expects it. The margins are zero because layout has
// already worked the template's margins into the item positions.
QPageLayout TReportDocument::TemplatePageLayout() const
{
    // Named paper turned sideways prints as that paper in landscape; a size
    // given as width and height is the paper as the printer feeds it.
    const QSizeF fed = landscape_ ? pageSize_.transposed() : pageSize_;
    QPageSize size(fed, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The paper set by SetPageLayout wins; without one the template's own page is used.
QPageLayout TReportDocument::PageLayout() const { return paper_ ? *paper_ : TemplatePageLayout(); }

// An invalid layout is ignored and the previous choice stays in force; ResetPageLayout goes back
// to the template's page.
void TReportDocument::SetPageLayout(const QPageLayout& layout)
{
    if (layout.isValid())
        paper_ = layout;
}

void TReportDocument::ResetPageLayout() { paper_.reset(); }

void TReportDocument::SetupPage(QPagedPaintDevice& device) const
{
    // The device paints from the paper's corner; the margins are kept out
    // of by PaintOnPaper.
    QPageLayout l = PageLayout();
    l.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(l);
}

// StandardMode makes paintRect leave out the layout's margins, while SetupPage puts the device in
// full page mode. PaintOnPaper makes up the difference by moving to this area's corner.
QRectF TReportDocument::PaperArea() const
{
    QPageLayout l = PageLayout();
    l.setMode(QPageLayout::StandardMode);
    return l.paintRect(QPageLayout::Millimeter);
}

// Shrinks but does not enlarge. A page of 210 by 297 on paper of 148 by 210 without margins gives
// the smaller of 0.705 and 0.707, so both directions fit. An empty size gives 1 and avoids a
// division by zero.
double TReportDocument::PaperScale() const
{
    const QRectF area = PaperArea();
    if (pageSize_.isEmpty() || area.isEmpty())
        return 1.0;
    return qMin(1.0, qMin(area.width() / pageSize_.width(), area.height() / pageSize_.height()));
}

void TReportDocument::PaintOnPaper(QPainter& p, int page) const
{
    const double k = p.device()->logicalDpiX() / 25.4;
    const QRectF area = PaperArea();
    const double s = PaperScale();
    p.save();
    // Moving comes before scaling, so the offset is in unscaled device units and the page's corner
    // lands on the area's corner.
    p.translate(area.left() * k, area.top() * k);
    p.scale(s, s);
    PaintPage(p, page);
    p.restore();
}

// Prints the page range chosen in the printer. With setupPage false the printer keeps the layout
// it has, though PaintOnPaper still places the page by PageLayout. Cancelling passes on as
// ECancelled, other failures as EReportError.
void TReportDocument::Print(QPrinter& printer, bool setupPage) const
{
    if (setupPage) {
        printer.setFullPage(true);
        SetupPage(printer);
    }
    printer.setDocName(title_);
    // The printer counts pages from 1 and uses 0 for no choice. Pages 2 to 9 of a report of 5
    // become the indexes 1 to 4.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? qMin(printer.toPage(), PageCount()) - 1 : PageCount() - 1;
    QPainter p;
    if (!p.begin(&printer))
        throw EReportError(u"打印机“%1”不能开始打印"_s.arg(printer.printerName()));
    // Many pages (labels, long lists) show how far the printing is; 取消
    // drops the job, so that no part of it is printed.
    TProgress work(u"打印"_s);
    work.SetStage(u"正在打印..."_s, to - from + 1);
    try {
        for (int i = from; i <= to; ++i) {
            // Starting the painter has already opened the first page; a newPage before it would
            // print a blank sheet.
            if (i > from)
                printer.newPage();
            PaintOnPaper(p, i);
            work.SetDone(i - from + 1);
        }
    } catch (const ECancelled&) {
        // abort has to come before end, which would otherwise complete the job with the pages
        // painted so far.
        printer.abort();
        p.end();
        throw;
    }
    // A printer that takes the pages and then refuses the job (spooler gone,
    // output file not written) says so only here.
    if (!p.end())
        throw EReportError(u"打印机“%1”没有接受打印任务"_s.arg(printer.printerName()));
}

// Builds the whole PDF in memory and writes it out in one go, so a cancelled or failed export
// leaves an existing file of that name as it was.
void TReportDocument::ExportPdf(const QString& fileName) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer and painter before the buffer is read, when the PDF
        // is complete.
        QPdfWriter w(&buffer);
        w.setResolution(600);
        w.setTitle(title_);
        w.setCreator(u"jxc"_s);
        SetupPage(w);
        QPainter p;
        if (!p.begin(&w))
            throw EReportError(u"不能生成 PDF 文件“%1”"_s.arg(fileName));
        // 取消 ends here: the file is written only once it is complete.
        TProgress work(u"导出PDF"_s);
        work.SetStage(u"正在导出..."_s, PageCount());
        try {
            for (int i = 0; i < PageCount(); ++i) {
                if (i > 0)
                    w.newPage();
                PaintOnPaper(p, i);
                work.SetDone(i + 1);
            }
        } catch (const ECancelled&) {
            p.end();
            throw;
        }
        if (!p.end())
            throw EReportError(u"不能生成 PDF 文件“%1”"_s.arg(fileName));
    }
    // Works on the finished bytes, so it cannot be done page by page while the writer runs.
    const QByteArray pdf = FixPdfTextMaps(buffer.data());
    // QSaveFile writes to a temporary file and puts it in place only on commit; a short write or a
    // failed commit leaves the old file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
        throw EReportError(u"不能写入文件“%1”：%2"_s.arg(fileName, f.errorString()));
}

// Renders the template's page and takes no account of a paper set by SetPageLayout. A width of 210
// mm at 96 dpi gives 794 pixels.
QImage TReportDocument::PageImage(int page, int dpi) const
{
    const QSize size(qRound(pageSize_.width() * dpi / 25.4), qRound(pageSize_.height() * dpi / 25.4));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Dots per metre, 3780 for 96 dpi. It has to be set before the painter starts, because
    // PaintPage takes its scale from the image's resolution.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter p(&img);
    PaintPage(p, page);
    p.end();
    return img;
}

// Writes one file per page and returns their names. A single page keeps the given name, while
// several turn list.png into list_1.png, list_2.png and so on. The suffix selects the image
// format, png when there is none. Files are written in turn, so a failure leaves the earlier pages
// on disk.
QStringList TReportDocument::ExportImages(const QString& fileName, int dpi) const
{
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix().isEmpty() ? u"png"_s : fi.suffix();
    QStringList files;
    for (int i = 0; i < PageCount(); ++i) {
        const QString name = PageCount() == 1
                                 ? fi.dir().filePath(fi.completeBaseName() + u'.' + suffix)
                                 : fi.dir().filePath(u"%1_%2.%3"_s.arg(fi.completeBaseName()).arg(i + 1).arg(suffix));
        if (!PageImage(i, dpi).save(name))
            throw EReportError(u"不能写入文件“%1”"_s.arg(name));
        files << name;
    }
    return files;
}

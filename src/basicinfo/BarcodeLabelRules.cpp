/*
 * Turns chosen goods into a list of labels to print, and that list into one record per printed
 * label. CreateLabelSets gives both record sets their fields, AddGoodsToLabelList fills the list
 * with a quantity of 1 per row, and ExpandLabels repeats each row by its quantity. LabelCopies is
 * the one place a quantity becomes a number of copies, so the limit check and the expansion agree.
 * Barcodes that cannot be drawn are reported separately and do not stop the expansion.
 */
#include "basicinfo/BarcodeLabelRules.h"

#include "core/AnsiText.h"
#include "core/Common.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "printing/ReportBarcode.h"


using namespace Qt::StringLiterals;

namespace {

// The fields copied from the list into each label, in the list's spelling
// (the label set's SpKg and SpSN are the same fields, letter case ignored).
const QStringList& copiedFields()
{
    static const QStringList f = {u"SpCode"_s, u"SpName"_s,     u"SpKg"_s,    u"SpDW"_s,
                                  u"SpPinPai"_s, u"IMCode"_s,   u"SpNote"_s,  u"SpOutPrice"_s,
                                  u"SpColor"_s, u"SpSn"_s,      u"SpPrintQty"_s};
    return f;
}

} // namespace

// Cuts text to at most the given number of GBK bytes without splitting a character. With a limit
// of 3, "商品A" gives "商": the second character would bring the count to 4. A limit of 0 or less
// gives an empty text.
QString AnsiLeft(const QString& text, int bytes)
{
    // The text converted once; each UTF-16 unit took one byte (ASCII, or
    // "?" for what GBK lacks) or two (a lead byte from 0x81 on), so the
    // bytes are walked beside the units. A high surrogate goes with the
    // unit after it, whatever that is: a pair is not cut.
    const QByteArray gbk = EncodeGbk(text);
    int used = 0;
    qsizetype end = 0;
    qsizetype at = 0; // in gbk
    while (end < text.size()) {
        const qsizetype step = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        int width = 0;
        for (qsizetype u = 0; u < step && at + width < gbk.size(); ++u)
            width += uchar(gbk[at + width]) >= 0x81 ? 2 : 1;
        if (used + width > bytes)
            break;
        used += width;
        at += width;
        end += step;
    }
    return text.left(end);
}

// The barcode is left uncut, since a shortened one would be a different code. Price and quantity
// keep their own type for later arithmetic; other fields become text within kLabelTextBytes.
QVariant LabelFieldValue(const QString& field, const QVariant& value)
{
    if (field.compare(u"SpSn"_s, Qt::CaseInsensitive) == 0)
        return value.toString();
    if (field.compare(u"SpOutPrice"_s, Qt::CaseInsensitive) == 0 ||
        field.compare(u"SpPrintQty"_s, Qt::CaseInsensitive) == 0)
        return value;
    return AnsiLeft(value.toString(), kLabelTextBytes);
}

void CreateLabelSets(TRecordSet& list, TRecordSet& labels)
{
    list.Close();
    list.CreateDataSet(Tdm::BarCodeFields());
    labels.Close();
    labels.CreateDataSet(Tdm::PrintBarCodeFields());
}

// Appends to a list that already has its fields. Rows out of range or with a blank barcode are
// skipped, so the result can be less than the number of rows asked for. Goods already in the list
// are added again, not merged.
int AddGoodsToLabelList(TRecordSet& list, const TRecordSet& goods, const QList<int>& rows)
{
    static const QStringList fromGoods = {u"SpCode"_s, u"SpName"_s,  u"SpDW"_s,   u"Spkg"_s,       u"SpPinPai"_s,
                                          u"IMCode"_s, u"SpNote"_s,  u"SpColor"_s, u"SpSn"_s};
    int added = 0;
    for (int r : rows) {
        if (r < 0 || r >= goods.RecordCount())
            continue;
        if (goods.FieldAt(r, u"SpSn"_s).AsString().trimmed().isEmpty())
            continue;
        QVariantMap v;
        for (const QString& f : fromGoods)
            v.insert(f, LabelFieldValue(f, goods.FieldAt(r, f).AsString()));
        v.insert(u"SpOutPrice"_s, QVariant::fromValue(goods.FieldAt(r, u"SpOutPrice"_s).AsMoney()));
        v.insert(u"SpPrintQty"_s, QVariant::fromValue(Money::FromInt(1)));
        list.AppendRow(v);
        ++added;
    }
    return added;
}

qint64 LabelCopies(Money count)
{
    if (count.raw() <= 0)
        return 0;
    // Rounds to whole copies: a quantity of 0.4 gives 0, and ExpandLabels then leaves the row out.
    return RoundHalfEvenDiv(count.raw(), Money::Scale);
}

// An empty result means every row is within the limit; otherwise the message names all rows over
// it, so they can be corrected in one go.
QString LabelCountRefusal(const TRecordSet& list)
{
    QStringList rows;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const qint64 n = LabelCopies(list.FieldAt(r, u"SpPrintQty"_s).AsMoney());
        if (n > kMaxLabelCopies)
            rows << u"%1 %2：%3份"_s.arg(list.FieldAt(r, u"SpCode"_s).AsString(), list.FieldAt(r, u"SpName"_s).AsString())
                        .arg(n);
    }
    if (rows.isEmpty())
        return {};
    return u"每种商品最多打印%1份标签，下列商品的打印份数超过了%1份，请改小后再打印：\n"_s.arg(kMaxLabelCopies) +
           rows.join(u'\n');
}

int ExpandLabels(const TRecordSet& list, TRecordSet& labels)
{
    labels.Close();
    labels.CreateDataSet(Tdm::PrintBarCodeFields());
    // Checked before the first label is appended, so a refused list leaves the label set empty,
    // not half filled, and a huge quantity never reaches the loop below.
    if (const QString refusal = LabelCountRefusal(list); !refusal.isEmpty())
        throw EConvertError(refusal);
    for (int r = 0; r < list.RecordCount(); ++r) {
        const qint64 n = LabelCopies(list.FieldAt(r, u"SpPrintQty"_s).AsMoney());
        if (n <= 0)
            continue;
        QVariantMap v;
        for (const QString& f : copiedFields()) {
            const int to = labels.FieldIndex(f);
            if (to < 0 || !list.HasField(f))
                continue;
            // Stored under the label set's own spelling of the field name, which may differ from
            // the list's in letter case.
            v.insert(labels.Field(to).name, list.Value(r, f));
        }
        // Quantities of 2, 0 and 3 give five labels, with the copies of one item next to each
        // other.
        for (qint64 i = 0; i < n; ++i)
            labels.AppendRow(v);
    }
    labels.First();
    return labels.RecordCount();
}

QStringList UnprintableBarcodes(const TRecordSet& list)
{
    QStringList out;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const QString sn = list.FieldAt(r, u"SpSn"_s).AsString();
        const TBarcodeChoice c = ChooseBarcode(sn);
        if (c.Ok())
            continue;
        // All four values go into one arg call, so a "%1" inside a goods name is not taken for a
        // place to fill.
        out << u"%1 %2：%3（%4）"_s.arg(list.FieldAt(r, u"SpCode"_s).AsString(), list.FieldAt(r, u"SpName"_s).AsString(),
                                       sn.trimmed(), c.error);
    }
    return out;
}

QString UnprintableBarcodeWarning(const QStringList& rows)
{
    if (rows.isEmpty())
        return {};
    return u"下列商品的条形码不能印成条码，其标签只印条形码文字，不印条码：\n"_s + rows.join(u'\n');
}

// ".xls" workbooks: the stream "Workbook" (BIFF8) or "Book" (BIFF5) of a
// compound file, a sequence of records (type, length, data). The workbook
// globals come first: the date system (DATEMODE), the text encoding of BIFF5
// (CODEPAGE), the number formats (FORMAT) and the cell formats (XF) that
// refer to them, the sheets and where each begins (BOUNDSHEET), and in BIFF8
// the shared strings (SST, continued in CONTINUE records). Each worksheet's
// records hold its cells: LABELSST, LABEL, RSTRING, NUMBER, RK, MULRK,
// BOOLERR and FORMULA with its cached result (a text result in the STRING
// record after it). A number is a date when its cell format's number format
// is one. The sheet's stated dimensions are not used: only the cells found.
//
// Every length and index comes from the file and is checked before use.
#include "basicinfo/Workbook.h"

#include "core/AnsiText.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

enum : quint16 {
    rFormula = 0x0006,
    rEof = 0x000A,
    rFilePass = 0x002F,
    rDateMode = 0x0022,
    rContinue = 0x003C,
    rCodePage = 0x0042,
    rBoundSheet = 0x0085,
    rMulRk = 0x00BD,
    rRString = 0x00D6,
    rXf = 0x00E0,
    rSst = 0x00FC,
    rLabelSst = 0x00FD,
    rNumber = 0x0203,
    rLabel = 0x0204,
    rBoolErr = 0x0205,
    rString = 0x0207,
    rRk = 0x027E,
    rFormat = 0x041E,
    rBof = 0x0809,
};

// The file is read whole before its cells are counted, so its size is the
// bound of what a refused sheet costs: 64 MiB, far more than a workbook
// whose sheets are within kMaxSheetCells takes (a cell record and its
// shared text are some tens of bytes), and the format holds at most 65,536
// rows a sheet.
constexpr qint64 kMaxFile = qint64(64) << 20;

struct Record {
    quint16 type = 0;
    QByteArrayView data;
    qsizetype next = 0; // where the record after it begins
};

// Record data that may run on in CONTINUE records: read across their
// boundaries, where a string's characters start again with a flags byte.
class Pieces {
public:
    explicit Pieces(QList<QByteArrayView> pieces) : pieces_(std::move(pieces)) {}

    bool atEnd()
    {
        settle();
        return piece_ >= pieces_.size();
    }
    bool u8(quint8& v)
    {
        settle();
        if (piece_ >= pieces_.size())
            return false;
        v = quint8(pieces_[piece_][at_++]);
        return true;
    }
    bool u16(quint16& v)
    {
        quint8 a, b;
        if (!u8(a) || !u8(b))
            return false;
        v = quint16(a | (b << 8));
        return true;
    }
    bool u32(quint32& v)
    {
        quint16 a, b;
        if (!u16(a) || !u16(b))
            return false;
        v = quint32(a) | (quint32(b) << 16);
        return true;
    }
    bool skip(quint64 n)
    {
        while (n > 0) {
            settle();
            if (piece_ >= pieces_.size())
                return false;
            const qsizetype take = qsizetype(qMin<quint64>(n, quint64(pieces_[piece_].size() - at_)));
            at_ += take;
            n -= quint64(take);
        }
        return true;
    }
    // `count` characters, one or two bytes each by `wide`; a new piece
    // begins with a flags byte that says again how wide they are.
    bool chars(quint32 count, bool wide, QString& out)
    {
        out.reserve(qsizetype(qMin<quint32>(count, 65536)));
        while (count > 0) {
            if (at_ >= pieces_.value(piece_).size()) {
                ++piece_;
                at_ = 0;
                quint8 flags;
                if (!u8(flags))
                    return false;
                wide = flags & 1;
                continue;
            }
            const QByteArrayView p = pieces_[piece_];
            const qsizetype width = wide ? 2 : 1;
            const qsizetype n = qMin<qsizetype>(count, (p.size() - at_) / width);
            if (n == 0)
                return false; // half a character at the end of a piece
            if (wide)
                out.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(p.data() + at_), n));
            else
                out.append(QString::fromLatin1(p.data() + at_, n));
            at_ += n * width;
            count -= quint32(n);
        }
        return true;
    }

private:
    void settle()
    {
        while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
    }
    QList<QByteArrayView> pieces_;
    qsizetype piece_ = 0;
    qsizetype at_ = 0;
};

quint16 u16(QByteArrayView d, qsizetype at) { return qFromLittleEndian<quint16>(d.data() + at); }
quint32 u32(QByteArrayView d, qsizetype at) { return qFromLittleEndian<quint32>(d.data() + at); }
double f64(QByteArrayView d, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(d.data() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK number: a 30-bit integer or the top 30 bits of a double, perhaps
// divided by 100.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

class XlsWorkbook final : public TWorkbook {
public:
    explicit XlsWorkbook(const QString& path) : name_(QFileInfo(path).fileName())
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw EWorkbookError(u"无法打开文件“%1”。"_s.arg(name_));
        if (f.size() > kMaxFile)
            throw EWorkbookError(u"工作簿“%1”太大（超过%2MB），不能读取。请只把要导入的工作表另存为一个工作簿后再导入。"_s
                                     .arg(name_)
                                     .arg(kMaxFile >> 20));
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw EWorkbookError(u"无法读取文件“%1”。"_s.arg(name_));
        f.close();
        open(bytes);
    }

    QStringList SheetNames() const override
    {
        QStringList names;
        for (const Sheet& s : sheets_)
            names << s.name;
        return names;
    }

protected:
    TWorkbookSheet readSheet(int index) override
    {
        TWorkbookSheet sheet = NewSheet(sheets_[index].name);
        qsizetype pos = sheets_[index].offset;
        Record r;
        if (!next(pos, r) || r.type != rBof)
            damaged();
        pos = r.next;
        // Charts inside the sheet are substreams of their own, BOF to EOF.
        int depth = 1;
        while (depth > 0 && next(pos, r)) {
            pos = r.next;
            if (r.type == rBof) {
                ++depth;
                continue;
            }
            if (r.type == rEof) {
                --depth;
                continue;
            }
            if (depth == 1)
                cellRecord(r, pos, sheet);
        }
        sheet.Finish();
        return sheet;
    }

private:
    struct Sheet {
        QString name;
        qsizetype offset;
    };

    [[noreturn]] void damaged() const
    {
        throw EWorkbookError(u"文件“%1”已损坏或不是EXCEL工作簿，不能读取。"_s.arg(name_));
    }

    void open(const QByteArray& bytes)
    {
        const TCompoundFile file(bytes, name_);
        if (file.HasStream(u"Workbook"_s)) {
            stream_ = file.Stream(u"Workbook"_s);
        } else if (file.HasStream(u"Book"_s)) {
            stream_ = file.Stream(u"Book"_s);
        } else if (file.HasStream(u"EncryptedPackage"_s)) {
            throw EWorkbookError(u"工作簿“%1”设置了密码保护，不能读取。请在EXCEL中取消密码后再导入。"_s.arg(name_));
        } else {
            throw EWorkbookError(u"文件“%1”不是EXCEL工作簿，或者已加密，不能读取。"_s.arg(name_));
        }

        qsizetype pos = 0;
        Record r;
        if (!next(pos, r) || r.type != rBof || r.data.size() < 4)
            damaged();
        const quint16 version = u16(r.data, 0);
        if (version == 0x0600)
            biff8_ = true;
        else if (version != 0x0500)
            throw EWorkbookError(u"工作簿“%1”的格式太旧，不能读取。请在EXCEL中另存为新的格式后再导入。"_s.arg(name_));
        pos = r.next;
        QHash<int, QString> formats;
        QList<int> xfFormats;
        while (next(pos, r)) {
            pos = r.next;
            const QByteArrayView d = r.data;
            switch (r.type) {
            case rEof:
                pos = stream_.size();
                break;
            case rFilePass:
                throw EWorkbookError(u"工作簿“%1”设置了密码保护，不能读取。请在EXCEL中取消密码后再导入。"_s.arg(name_));
            case rDateMode:
                if (d.size() >= 2)
                    date1904_ = u16(d, 0) == 1;
                break;
            case rCodePage:
                if (d.size() >= 2)
                    codePage_ = u16(d, 0);
                break;
            case rFormat:
                if (d.size() >= 2)
                    formats.insert(u16(d, 0), string(d.sliced(2), biff8_));
                break;
            case rXf:
                if (d.size() >= 4)
                    xfFormats << u16(d, 2);
                break;
            case rBoundSheet:
                boundSheet(d);
                break;
            case rSst:
                pos = sharedStrings(r);
                break;
            default:
                break;
            }
        }
        for (int id : std::as_const(xfFormats)) {
            const auto code = formats.constFind(id);
            xfIsDate_ << WorkbookFormatIsDate(id, code == formats.cend() ? nullptr : &*code);
        }
        if (sheets_.isEmpty())
            throw EWorkbookError(u"工作簿“%1”中没有工作表。"_s.arg(name_));
    }

    // The record at `pos`; false at the end of the stream.
    bool next(qsizetype pos, Record& r) const
    {
        if (pos < 0 || pos + 4 > stream_.size())
            return false;
        const QByteArrayView s(stream_);
        const qsizetype len = u16(s, pos + 2);
        if (pos + 4 + len > stream_.size())
            damaged();
        r.type = u16(s, pos);
        r.data = s.sliced(pos + 4, len);
        r.next = pos + 4 + len;
        return true;
    }

    // A record's data with the CONTINUE records after it; `pos` moves past them.
    QList<QByteArrayView> continued(const Record& first, qsizetype& pos) const
    {
        QList<QByteArrayView> pieces{first.data};
        Record r;
        while (next(pos, r) && r.type == rContinue) {
            pieces << r.data;
            pos = r.next;
        }
        return pieces;
    }

    // Text in the workbook's encoding (BIFF5): GBK for the Chinese code page.
    QString ansi(QByteArrayView b) const
    {
        const QByteArray bytes = b.toByteArray();
        if (codePage_ == 936)
            if (auto s = DecodeGbk(bytes))
                return *s;
        if (codePage_ == 65001)
            return QString::fromUtf8(bytes);
        return QString::fromLatin1(bytes);
    }

    // A string with a 16-bit length (`wideLength`) or an 8-bit one at the
    // start of `d`: BIFF8 with a flags byte and characters of one or two
    // bytes, BIFF5 bytes in the code page. Empty when it does not fit.
    QString string(QByteArrayView d, bool wideLength) const
    {
        const qsizetype lenBytes = wideLength ? 2 : 1;
        if (d.size() < lenBytes)
            return {};
        const qsizetype count = wideLength ? u16(d, 0) : quint8(d[0]);
        if (!biff8_)
            return ansi(d.sliced(lenBytes, qMin(count, d.size() - lenBytes)));
        if (d.size() < lenBytes + 1)
            return {};
        const quint8 flags = quint8(d[lenBytes]);
        qsizetype at = lenBytes + 1;
        if (flags & 0x08)
            at += 2; // rich text runs
        if (flags & 0x04)
            at += 4; // phonetic data
        const qsizetype width = (flags & 1) ? 2 : 1;
        const qsizetype n = qMin(count, qMax<qsizetype>(0, d.size() - at) / width);
        if (width == 2)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(d.data() + at), n);
        return QString::fromLatin1(d.data() + at, n);
    }

    void boundSheet(QByteArrayView d)
    {
        if (d.size() < 7)
            damaged();
        const quint32 offset = u32(d, 0);
        const quint8 kind = quint8(d[5]);
        if (kind != 0) // charts, macro sheets and modules hold no rows
            return;
        QString name = string(d.sliced(6), false);
        if (name.isEmpty() || offset >= quint32(stream_.size()))
            damaged();
        sheets_.append({name, qsizetype(offset)});
    }

    // The shared strings; returns where the record after them begins.
    qsizetype sharedStrings(const Record& sst)
    {
        qsizetype pos = sst.next;
        Pieces p(continued(sst, pos));
        quint32 total, unique;
        if (!p.u32(total) || !p.u32(unique))
            damaged();
        // As many as are present, whatever the count says.
        while (quint32(strings_.size()) < unique && !p.atEnd()) {
            quint16 count;
            quint8 flags;
            if (!p.u16(count) || !p.u8(flags))
                damaged();
            quint16 runs = 0;
            quint32 phonetic = 0;
            if ((flags & 0x08) && !p.u16(runs))
                damaged();
            if ((flags & 0x04) && !p.u32(phonetic))
                damaged();
            QString s;
            if (!p.chars(count, flags & 1, s) || !p.skip(quint64(runs) * 4) || !p.skip(phonetic))
                damaged();
            strings_ << s;
        }
        return pos;
    }

    TWorkbookCell number(double v, int xf) const
    {
        if (xf >= 0 && xf < xfIsDate_.size() && xfIsDate_[xf]) {
            const QDateTime d = WorkbookSerialToDateTime(v, date1904_);
            if (d.isValid())
                return TWorkbookCell::Date(d);
        }
        return TWorkbookCell::Number(v);
    }

    // A cell record of a worksheet; `pos` is where the next record begins
    // (a formula's text result follows in a STRING record).
    void cellRecord(const Record& r, qsizetype& pos, TWorkbookSheet& sheet) const
    {
        const QByteArrayView d = r.data;
        if (d.size() < 6)
            return;
        const int row = u16(d, 0);
        const int col = u16(d, 2);
        const int xf = u16(d, 4);
        switch (r.type) {
        case rLabelSst: {
            if (d.size() < 10)
                damaged();
            const quint32 i = u32(d, 6);
            if (i >= quint32(strings_.size()))
                throw EWorkbookError(u"工作簿“%1”的文字表已损坏，不能读取。"_s.arg(name_));
            sheet.Add(row, col, TWorkbookCell::Text(strings_[qsizetype(i)]));
            break;
        }
        case rLabel:
        case rRString:
            sheet.Add(row, col, TWorkbookCell::Text(string(d.sliced(6), true)));
            break;
        case rNumber:
            if (d.size() < 14)
                damaged();
            sheet.Add(row, col, number(f64(d, 6), xf));
            break;
        case rRk:
            if (d.size() < 10)
                damaged();
            sheet.Add(row, col, number(rkValue(u32(d, 6)), xf));
            break;
        case rMulRk: {
            // row, first column, (cell format, RK) per cell, last column
            const qsizetype cells = (d.size() - 6) / 6;
            for (qsizetype i = 0; i < cells; ++i)
                sheet.Add(row, col + int(i), number(rkValue(u32(d, 6 + 6 * i)), u16(d, 4 + 6 * i)));
            break;
        }
        case rBoolErr:
            if (d.size() >= 8 && d[7] == 0) // a boolean; an error has no value
                sheet.Add(row, col, TWorkbookCell::Number(quint8(d[6]) ? 1 : 0));
            break;
        case rFormula: {
            if (d.size() < 14)
                damaged();
            if (u16(d, 12) != 0xFFFF) {
                sheet.Add(row, col, number(f64(d, 6), xf));
                break;
            }
            switch (quint8(d[6])) {
            case 0: { // text, in the STRING record that follows (after any shared formula)
                Record s;
                qsizetype at = pos;
                while (next(at, s) && s.type != rString && s.type != rEof && s.type != rFormula &&
                       s.type != rLabelSst && s.type != rNumber && s.type != rRk && s.type != rMulRk)
                    at = s.next;
                if (s.type != rString || at >= stream_.size())
                    break;
                at = s.next;
                const QList<QByteArrayView> pieces = continued(s, at);
                pos = at;
                sheet.Add(row, col, TWorkbookCell::Text(formulaText(pieces)));
                break;
            }
            case 1: // a boolean
                sheet.Add(row, col, TWorkbookCell::Number(quint8(d[8]) ? 1 : 0));
                break;
            default: // an error or an empty text: no value
                break;
            }
            break;
        }
        default:
            break;
        }
    }

    QString formulaText(const QList<QByteArrayView>& pieces) const
    {
        if (!biff8_)
            return string(pieces.value(0), true);
        Pieces p(pieces);
        quint16 count;
        quint8 flags;
        QString s;
        if (!p.u16(count) || !p.u8(flags) || !p.chars(count, flags & 1, s))
            damaged();
        return s;
    }

    QString name_;
    QByteArray stream_;
    bool biff8_ = false;
    bool date1904_ = false;
    int codePage_ = 1252;
    QList<Sheet> sheets_;
    QStringList strings_;
    QList<bool> xfIsDate_;
};

} // namespace

std::unique_ptr<TWorkbook> OpenXlsWorkbook(const QString& path) { return std::make_unique<XlsWorkbook>(path); }

/*
 * Turns the text of a report template into a TReportTemplate, one statement per line.
 * LoadReportTemplate reads and decodes the file; ParseReportTemplate runs a Reader over the text
 * and then checks the result as a whole. The Reader splits each line into words and dispatches on
 * the first one; objects go to the band opened last. A base statement runs a nested Reader on the
 * same template object, so whatever follows it overwrites what the base has set. A syntax fault
 * leaves by EReportError, so no half-read template is returned.
 */
#include "printing/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

// Null when the template has no such band. readBand keeps at most one band of a kind, so the first
// match is the only one. The pointer goes into `bands` and lasts until that list changes.
const TReportBand* TReportTemplate::Band(TBandKind kind) const
{
    for (const TReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

namespace {

// Also what ends a template that names itself as base, directly or in a circle. The file asked for
// has depth 0, so eight nested bases are read and a base statement in the eighth fails.
constexpr int kMaxBaseDepth = 8;

struct Word {
    QString text;
    // True only when the word begins with a quote: "Total" is quoted, font="Noto Sans" is not.
    // readObject tells the content from the options by this.
    bool quoted = false;
};

// Reads one file; each base gets a Reader of its own, so messages carry the name and line of the
// file that holds the fault. The template itself is handed along by reference.
class Reader {
public:
    Reader(QString fileName, int depth) : file_(std::move(fileName)), depth_(depth) {}

    void read(const QString& text, TReportTemplate& t)
    {
        const QStringList lines = text.split(u'\n');
        bool sawHeader = false;
        // Points into t.bands, so it must be set anew after anything that may change that list.
        TReportBand* band = nullptr;
        for (int n = 0; n < lines.size(); ++n) {
            line_ = n + 1;
            QString raw = lines[n];
            if (raw.endsWith(u'\r'))
                raw.chop(1);
            const QString trimmed = raw.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            // The line is not blank, so there is at least one word to take. What stays in `w` are
            // the arguments alone, and the counts given to need() leave out the statement word.
            QList<Word> w = split(trimmed);
            const QString cmd = w.takeFirst().text.toLower();
            if (!sawHeader) {
                if (cmd != u"jxr"_s || w.size() != 1 || w[0].text != u"1"_s)
                    fail(u"不是报表模板文件（第一行应为“jxr 1”）"_s);
                sawHeader = true;
                continue;
            }
            if (cmd == u"base"_s) {
                need(w, 1, 1);
                readBase(w[0].text, t);
                // The base may have replaced bands or made the list grow, which would leave the
                // old pointer dangling. An object after a base statement therefore needs a new
                // band statement first.
                band = nullptr;
            } else if (cmd == u"title"_s) {
                QStringList parts;
                for (const Word& x : w)
                    parts << x.text;
                // Unquoted words are joined by one blank, however many stood between them; quotes
                // keep a run of blanks. A bare title statement gives an empty title, which
                // ParseReportTemplate fills with the file name.
                t.title = parts.join(u' ');
            } else if (cmd == u"page"_s) {
                readPage(w, t);
            } else if (cmd == u"margins"_s) {
                need(w, 4, 4);
                t.margins = QMarginsF(length(w[0]), length(w[1]), length(w[2]), length(w[3]));
            } else if (cmd == u"font"_s) {
                need(w, 2, 2);
                t.fontFamily = w[0].text;
                t.fontSize = positive(w[1]);
            } else if (cmd == u"band"_s) {
                band = readBand(w, t);
            } else if (cmd == u"text"_s || cmd == u"line"_s || cmd == u"box"_s || cmd == u"barcode"_s ||
                       cmd == u"columns"_s) {
                if (!band)
                    fail(u"“%1”必须写在某个 band 之后"_s.arg(cmd));
                band->objects.append(readObject(cmd, w));
            } else {
                fail(u"不认识的语句“%1”"_s.arg(cmd));
            }
        }
        // Reached with no header when the text holds nothing but blank lines and comments.
        if (!sawHeader)
            fail(u"不是报表模板文件（第一行应为“jxr 1”）"_s);
    }

private:
    // Names the file without its folder. Being noreturn, it lets functions with a result, such as
    // expr() and penStyle(), end in a call to it.
    [[noreturn]] void fail(const QString& what) const
    {
        throw EReportError(u"报表模板“%1”第 %2 行：%3"_s.arg(QFileInfo(file_).fileName()).arg(line_).arg(what));
    }

    // Quotes may open in the middle of a word and are dropped from the text: font="A ""B"" C"
    // becomes the single word font=A "B" C. A lone "" gives an empty word that still counts as an
    // argument.
    QList<Word> split(const QString& s) const
    {
        QList<Word> out;
        qsizetype i = 0;
        while (i < s.size()) {
            while (i < s.size() && s[i].isSpace())
                ++i;
            if (i >= s.size())
                break;
            Word w;
            w.quoted = s[i] == u'"';
            // A word, possibly key="quoted value", or a quoted word.
            while (i < s.size() && !s[i].isSpace()) {
                if (s[i] == u'"') {
                    ++i;
                    for (;;) {
                        if (i >= s.size())
                            fail(u"引号没有结束"_s);
                        if (s[i] == u'"') {
                            // Looks ahead for a doubled quote, which stands for one quote
                            // character and does not end the quoted part.
                            if (i + 1 < s.size() && s[i + 1] == u'"') {
                                w.text += u'"';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        w.text += s[i++];
                    }
                } else {
                    w.text += s[i++];
                }
            }
            out.append(w);
        }
        return out;
    }

    void need(const QList<Word>& w, int min, int max) const
    {
        if (w.size() < min || w.size() > max)
            fail(u"参数个数不对"_s);
    }

    // The whole word has to be a number, so 12mm fails. The decimal sign is a point whatever the
    // system's locale.
    double number(const QString& s) const
    {
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            fail(u"“%1”不是数字"_s.arg(s));
        return v;
    }
    double length(const Word& w) const { return number(w.text); }
    double positive(const Word& w) const
    {
        const double v = number(w.text);
        if (v <= 0)
            fail(u"“%1”应大于 0"_s.arg(w.text));
        return v;
    }

    QColor colour(const QString& s) const
    {
        QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(u"“%1”不是颜色（应为 #rrggbb）"_s.arg(s));
        return c;
    }

    // The expression parser knows neither file nor line, so its message is raised again through
    // fail(), which adds both.
    TReportExprPtr expr(const QString& s) const
    {
        try {
            return ParseReportExpr(s);
        } catch (const EReportError& e) {
            fail(e.Message());
        }
    }

    TReportText content(const QString& s) const
    {
        try {
            return ParseReportText(s);
        } catch (const EReportError& e) {
            fail(e.Message());
        }
    }

    // The base is read at the place of its statement: settings made before it are overwritten by
    // those the base makes, except the title.
    void readBase(const QString& name, TReportTemplate& t)
    {
        if (depth_ >= kMaxBaseDepth)
            fail(u"base 嵌套过深"_s);
        QString baseName = name;
        if (!baseName.endsWith(kReportTemplateSuffix, Qt::CaseInsensitive))
            baseName += kReportTemplateSuffix;
        // Relative to the folder of the file being read, not to the working directory, so a base
        // of a base is looked for beside that base.
        const QString path = QFileInfo(file_).dir().filePath(baseName);
        QFile f(path);
        if (!f.exists())
            fail(u"找不到基础模板“%1”"_s.arg(baseName));
        if (!f.open(QIODevice::ReadOnly))
            fail(u"不能读取基础模板“%1”"_s.arg(baseName));
        // A title given before the base statement is put back afterwards. Without one the base's
        // title stays until a later title statement replaces it.
        const QString keepTitle = t.title;
        Reader(path, depth_ + 1).read(QString::fromUtf8(f.readAll()), t);
        if (!keepTitle.isEmpty())
            t.title = keepTitle;
    }

    void readPage(const QList<Word>& w, TReportTemplate& t) const
    {
        if (w.isEmpty())
            fail(u"page 缺少纸张"_s);
        static const QHash<QString, QSizeF> named = {
            {u"a4"_s, {210, 297}}, {u"a5"_s, {148, 210}}, {u"b5"_s, {176, 250}}, {u"a3"_s, {297, 420}}};
        // Index of the first word after the paper: 1 after a name, 2 after a width and height.
        int next = 0;
        QSizeF size;
        if (auto it = named.constFind(w[0].text.toLower()); it != named.constEnd()) {
            size = *it;
            next = 1;
        } else {
            if (w.size() < 2)
                fail(u"page 应写纸张名称或宽和高"_s);
            size = QSizeF(positive(w[0]), positive(w[1]));
            next = 2;
        }
        bool landscape = false;
        if (next < w.size()) {
            const QString o = w[next].text.toLower();
            if (o == u"landscape"_s)
                landscape = true;
            else if (o != u"portrait"_s)
                fail(u"不认识的纸张方向“%1”"_s.arg(w[next].text));
            // The short side goes first, so the result does not depend on the order of the
            // numbers. A4 landscape goes from 210 x 297 to 297 x 210; 241 140 portrait becomes 140
            // x 241. Without a direction word this is skipped and 241 140 stays as written, with
            // landscape false.
            size = QSizeF(qMin(size.width(), size.height()), qMax(size.width(), size.height()));
            if (landscape)
                size.transpose();
            ++next;
        }
        if (next != w.size())
            fail(u"page 参数过多"_s);
        t.pageSize = size;
        t.landscape = landscape;
    }

    static std::optional<TBandKind> bandKind(const QString& s)
    {
        static const QHash<QString, TBandKind> kinds = {
            {u"title"_s, TBandKind::Title},
            {u"pageheader"_s, TBandKind::PageHeader},
            {u"master"_s, TBandKind::Master},
            {u"columnheader"_s, TBandKind::ColumnHeader},
            {u"detail"_s, TBandKind::Detail},
            {u"columnfooter"_s, TBandKind::ColumnFooter},
            {u"summary"_s, TBandKind::Summary},
            {u"pagefooter"_s, TBandKind::PageFooter},
        };
        auto it = kinds.constFind(s.toLower());
        if (it == kinds.constEnd())
            return std::nullopt;
        return *it;
    }

    // The returned pointer goes into t.bands and is good until the next band or base statement;
    // read() renews or clears it at both.
    TReportBand* readBand(const QList<Word>& w, TReportTemplate& t) const
    {
        if (w.isEmpty())
            fail(u"band 缺少种类"_s);
        auto kind = bandKind(w[0].text);
        if (!kind)
            fail(u"不认识的 band 种类“%1”"_s.arg(w[0].text));
        TReportBand b;
        b.kind = *kind;
        for (int i = 1; i < w.size(); ++i) {
            const auto [key, value] = option(w[i]);
            if (key == u"height"_s)
                b.height = number(value);
            else if (key == u"rows"_s && b.kind == TBandKind::Detail)
                b.rows = expr(value);
            else if (key == u"fill"_s && b.kind == TBandKind::Detail)
                b.fill = expr(value);
            else
                fail(u"band 不认识的选项“%1”"_s.arg(w[i].text));
        }
        if (b.height < 0)
            fail(u"band 的高度不能为负"_s);
        // A band given again (here or in a base) is replaced whole.
        for (int i = 0; i < t.bands.size(); ++i) {
            if (t.bands[i].kind == b.kind) {
                // Overwritten in its place, which keeps each kind unique for Band(). The new band
                // starts without objects.
                t.bands[i] = b;
                return &t.bands[i];
            }
        }
        t.bands.append(b);
        return &t.bands.last();
    }

    // Cuts at the first equals sign, so a value may contain more of them. The key is lowered, the
    // value keeps its letter case for family and field names. A flag word such as bold gives an
    // empty value.
    std::pair<QString, QString> option(const Word& w) const
    {
        const qsizetype eq = w.text.indexOf(u'=');
        if (eq < 0)
            return {w.text.toLower(), QString()};
        return {w.text.left(eq).toLower(), w.text.mid(eq + 1)};
    }

    // One direction of the alignment (`mask`): the named flag of `names`
    // (letter case ignored) in place of the one there.
    void alignOption(const QString& value, Qt::Alignment mask,
                     std::initializer_list<std::pair<QString, Qt::AlignmentFlag>> names, TTextStyle& s) const
    {
        const QString v = value.toLower();
        for (const auto& [name, flag] : names) {
            if (v == name) {
                // Only the bits of this direction are cleared: align=right on the default turns
                // left and vertically centred into right and vertically centred.
                s.align = (s.align & ~mask) | flag;
                return;
            }
        }
        fail(u"不认识的对齐方式“%1”"_s.arg(value));
    }

    // Shared by text, barcode and columns. An unknown key returns false, so that the caller can
    // name its own statement in the message; a bad value for a known key fails right here.
    bool textOption(const QString& key, const QString& value, TTextStyle& s) const
    {
        if (key == u"align"_s) {
            alignOption(value, Qt::AlignHorizontal_Mask,
                        {{u"left"_s, Qt::AlignLeft}, {u"center"_s, Qt::AlignHCenter}, {u"right"_s, Qt::AlignRight}},
                        s);
        } else if (key == u"valign"_s) {
            alignOption(value, Qt::AlignVertical_Mask,
                        {{u"top"_s, Qt::AlignTop}, {u"middle"_s, Qt::AlignVCenter}, {u"bottom"_s, Qt::AlignBottom}},
                        s);
        } else if (key == u"size"_s) {
            s.size = number(value);
            if (s.size <= 0)
                fail(u"字号应大于 0"_s);
        } else if (key == u"font"_s) {
            s.family = value;
        } else if (key == u"bold"_s) {
            s.bold = true;
        } else if (key == u"italic"_s) {
            s.italic = true;
        } else if (key == u"color"_s) {
            s.color = colour(value);
        } else if (key == u"fill"_s) {
            s.fill = colour(value);
        } else if (key == u"border"_s) {
            const QString v = value.toLower();
            if (v == u"all"_s)
                s.border = u"ltrb"_s;
            else if (v == u"none"_s)
                s.border.clear();
            else {
                // The sides may come in any order, and an empty value passes as no border.
                for (QChar c : v)
                    if (!QStringView(u"ltrb").contains(c))
                        fail(u"不认识的边框“%1”"_s.arg(value));
                s.border = v;
            }
        } else if (key == u"borderwidth"_s) {
            s.borderWidth = number(value);
        } else if (key == u"wrap"_s) {
            s.wrap = true;
        } else if (key == u"shrink"_s) {
            s.shrink = true;
        } else if (key == u"hideblank"_s) {
            s.hideBlank = true;
        } else if (key == u"pad"_s) {
            s.pad = number(value);
        } else {
            return false;
        }
        return true;
    }

    TReportObject readObject(const QString& cmd, QList<Word> w) const
    {
        TReportObject o;
        // Kept with the object because messages about it can arise after the Reader is gone.
        o.line = line_;
        o.file = file_;
        if (w.size() < 4)
            fail(u"“%1”需要位置和大小（四个数）"_s.arg(cmd));
        const double a = length(w[0]), b = length(w[1]), c = length(w[2]), d = length(w[3]);
        w = w.mid(4);
        // The content: the last word written in quotes (texts and barcodes).
        QString text;
        bool hasText = false;
        // Taken off before the options are read, or it would be taken for one. In text 0 0 40 5
        // bold "Total" the content is Total and bold remains. Only the last word qualifies; a
        // quoted word further left is treated as an option.
        if ((cmd == u"text"_s || cmd == u"barcode"_s) && !w.isEmpty() && w.last().quoted) {
            text = w.takeLast().text;
            hasText = true;
        }
        if (cmd == u"text"_s) {
            o.kind = TReportObject::Text;
            o.rect = QRectF(a, b, c, d);
            for (const Word& x : w) {
                const auto [key, value] = option(x);
                if (!textOption(key, value, o.style))
                    fail(u"text 不认识的选项“%1”"_s.arg(x.text));
            }
            if (!hasText)
                fail(u"text 缺少引号中的内容"_s);
            o.content = content(text);
        } else if (cmd == u"line"_s || cmd == u"box"_s) {
            // A line from (a, b) to (c, d); a box at (a, b), c wide and d
            // high, which may also be filled.
            const bool box = cmd == u"box"_s;
            o.kind = box ? TReportObject::Box : TReportObject::Line;
            // A line running left or up gives a negative width or height. The rectangle must not
            // be normalized: from (10, 0) to (4, 8) it would become (4, 0) to (10, 8), which
            // slopes the other way.
            o.rect = box ? QRectF(a, b, c, d) : QRectF(QPointF(a, b), QPointF(c, d));
            for (const Word& x : w) {
                const auto [key, value] = option(x);
                if (key == u"width"_s)
                    o.lineWidth = number(value);
                else if (key == u"style"_s)
                    o.penStyle = penStyle(value);
                else if (box && key == u"fill"_s)
                    o.fill = colour(value);
                else
                    fail(u"%1 不认识的选项“%2”"_s.arg(cmd, x.text));
            }
        } else if (cmd == u"barcode"_s) {
            o.kind = TReportObject::Barcode;
            o.rect = QRectF(a, b, c, d);
            for (const Word& x : w) {
                const auto [key, value] = option(x);
                if (key == u"type"_s) {
                    static const QStringList types = {u"code128"_s, u"code39"_s, u"ean13"_s, u"ean8"_s, u"qr"_s, u"auto"_s};
                    if (!types.contains(value.toLower()))
                        fail(u"不认识的条码类型“%1”"_s.arg(value));
                    // Stored in lower case; auto is stored as such, since the content is still an
                    // unevaluated expression here.
                    o.barcodeType = value.toLower();
                } else if (key == u"text"_s) {
                    o.barcodeText = true;
                } else if (!textOption(key, value, o.style)) {
                    fail(u"barcode 不认识的选项“%1”"_s.arg(x.text));
                }
            }
            if (!hasText)
                fail(u"barcode 缺少引号中的内容"_s);
            o.content = content(text);
        } else {
            // Only columns is left, as read() passes no other statement on.
            o.kind = TReportObject::Columns;
            o.rect = QRectF(a, b, c, d);
            for (const Word& x : w) {
                const auto [key, value] = option(x);
                if (key == u"source"_s)
                    o.source = value;
                else if (key == u"part"_s)
                    o.part = value.toLower();
                else if (key == u"skip"_s)
                    o.skip = value.split(u',', Qt::SkipEmptyParts);
                else if (!textOption(key, value, o.style))
                    fail(u"columns 不认识的选项“%1”"_s.arg(x.text));
            }
            // Checked after the loop because options may come in any order. Neither source nor
            // part has a default that would pass.
            if (o.source.isEmpty())
                fail(u"columns 缺少 source="_s);
            if (o.part != u"title"_s && o.part != u"cells"_s && o.part != u"sum"_s)
                fail(u"columns 的 part 应为 title、cells 或 sum"_s);
        }
        return o;
    }

    Qt::PenStyle penStyle(const QString& v) const
    {
        const QString s = v.toLower();
        if (s == u"solid"_s)
            return Qt::SolidLine;
        if (s == u"dash"_s)
            return Qt::DashLine;
        if (s == u"dot"_s)
            return Qt::DotLine;
        fail(u"不认识的线型“%1”"_s.arg(v));
    }

    QString file_;
    // 0 for the file asked for, one more for each base below it.
    int depth_ = 0;
    // Counted from 1; set before a line is looked at, so that fail() can name it.
    int line_ = 0;
};

} // namespace

TReportTemplate ParseReportTemplate(const QString& text, const QString& fileName)
{
    TReportTemplate t;
    t.fileName = fileName;
    Reader(fileName, 0).read(text, t);
    // Waits until all bases are read, since any of them may supply the title. The fallback is the
    // name of the file asked for, not of a base.
    if (t.title.isEmpty())
        t.title = QFileInfo(fileName).completeBaseName();
    // Checked at the end because page and margins may come in either order and from different
    // files. Equality fails too: on paper 210 wide, margins of 100 and 110 leave no width to print
    // on.
    if (t.margins.left() + t.margins.right() >= t.pageSize.width() ||
        t.margins.top() + t.margins.bottom() >= t.pageSize.height())
        throw EReportError(u"报表模板“%1”：页边距超过了纸张"_s.arg(QFileInfo(fileName).fileName()));
    return t;
}

TReportTemplate LoadReportTemplate(const QString& fileName)
{
    QFile f(fileName);
    if (!f.exists())
        throw EReportError(u"报表文件“%1”不存在"_s.arg(QFileInfo(fileName).fileName()));
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(u"不能读取报表文件“%1”：%2"_s.arg(QFileInfo(fileName).fileName(), f.errorString()));
    const QByteArray bytes = f.readAll();
    // A decoder object is used because it records invalid bytes; QString::fromUtf8 would replace
    // them silently. hasError() has its answer only after decode().
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw EReportError(u"报表文件“%1”不是 UTF-8 文本"_s.arg(QFileInfo(fileName).fileName()));
    // A byte order mark still in the text would stick to the first word, as trimmed() does not
    // remove it, and the header would not be recognized.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseReportTemplate(text, fileName);
}

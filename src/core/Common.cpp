/*
 * A set of small, mostly independent helpers: checks and parsers for typed text (addresses,
 * numbers, dates, delimited bank items), conversion of money to Chinese capital numerals, version
 * strings of the running program, and opening a file with the desktop's program. Most are pure
 * functions that report unusable input through an empty, invalid or fallback result. The only
 * state kept between calls is two replaceable openers. OpenFileWithProgram gives the whole job to
 * the first when it is set, and otherwise asks the desktop's tools, falling back on the second
 * when those are not installed.
 */
#include "core/Common.h"

#include "core/UserNotice.h"
#include "core/Version.h" // generated

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <optional>

// Expects four decimal parts; empty ones are skipped, so a trailing line break does no harm.
// Leading spaces in a part are dropped, but a space after the digits is refused. The first part
// must be 1 to 255, the others 0 to 255.
bool IsValidIP(const QString& text)
{
    static const QRegularExpression sep(QStringLiteral("[.\\r\\n]"));
    const QStringList parts = text.split(sep, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        QString p = parts[i];
        int k = 0;
        while (k < p.size() && p[k] == u' ')
            ++k;
        p = p.mid(k);
        if (p.isEmpty() || p.size() > 3)
            return false;
        int v = 0;
        for (QChar c : p) {
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        if (v > 255 || (i == 0 && v == 0))
            return false;
    }
    return true;
}

// The message has been moved from by the time the UTF-8 text is made, so that text comes from
// msg_, which must stay declared before utf8_ in the class.
EConvertError::EConvertError(QString message) : msg_(std::move(message)), utf8_(msg_.toUtf8()) {}

QString StrBefore(const QString& AText, const QString& ASep)
{
    const qsizetype p = ASep.isEmpty() ? -1 : AText.indexOf(ASep);
    return p < 0 ? QString() : AText.left(p);
}

QString StrAfter(const QString& AText, const QString& ASep)
{
    const qsizetype p = ASep.isEmpty() ? -1 : AText.indexOf(ASep);
    return p < 0 ? QString() : AText.mid(p + 1);
}

// Items have the shape "id)name)code": "3)ABC)102" gives 3 here, "ABC" from GetBankName and "102"
// from GetBankCode. Without a ")" the result is -1; a head that is not an integer, even an empty
// one, raises EConvertError.
int GetBankID(const QString& AItem)
{
    const qsizetype p = AItem.indexOf(u')');
    if (p < 0)
        return -1;
    const QString head = AItem.left(p);
    bool ok = false;
    const int id = head.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(head));
    return id;
}

QString GetBankName(const QString& AItem)
{
    const qsizetype p1 = AItem.indexOf(u')');
    const qsizetype p2 = p1 < 0 ? -1 : AItem.indexOf(u')', p1 + 1);
    return p2 < 0 ? QString() : AItem.mid(p1 + 1, p2 - p1 - 1);
}

// Needs two ")" as GetBankName does; any further ")" stays part of the code.
QString GetBankCode(const QString& AItem)
{
    const qsizetype p1 = AItem.indexOf(u')');
    const qsizetype p2 = p1 < 0 ? -1 : AItem.indexOf(u')', p1 + 1);
    return p2 < 0 ? QString() : AItem.mid(p2 + 1);
}

// Without a WHERE the text comes back unchanged; with one, the part before it comes back with its
// ASCII letters in upper case.
QString CutWhere(const QString& ASQL)
{
    QString upper = ASQL;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    const qsizetype p = upper.indexOf(QLatin1String("WHERE"));
    return p < 0 ? ASQL : upper.left(p);
}

QString FormatNumStr(const QString& AText)
{
    const QString s = AText.trimmed();
    if (s.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d == 0)
        return QStringLiteral("0");
    // Fifteen significant digits; fixed notation from 0.00001 up to fifteen
    // digits before the point, else scientific ("1E20", "1.5E-6").
    const QString sci = QString::number(d, 'e', 14);
    // The exponent is read after rounding to fifteen digits, so 999999999999999.9 counts as 1E15
    // and takes the scientific form.
    const qsizetype e = sci.indexOf(u'e');
    const int exp = sci.mid(e + 1).toInt();
    auto stripZeros = [](QString t) {
        // Only zeros behind a point may go; without this test "100" would shrink to "1".
        if (t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        return t;
    };
    // 14 - exp decimals keep fifteen significant digits: 1234.5 has exponent 3, is written with
    // eleven decimals and stripped back to "1234.5".
    if (std::fabs(d) >= 0.00001 && exp < 15)
        return stripZeros(QString::number(d, 'f', qMax(0, 14 - exp)));
    return stripZeros(sci.left(e)) + u'E' + QString::number(exp);
}

// Takes year-month-day, or month-day in the current year. Parts are one to four ASCII digits, so
// toInt cannot overflow; anything else gives an invalid date.
QDate ParseDisplayDate(const QString& AText)
{
    const QStringList parts = AText.trimmed().split(u'-');
    if (parts.size() != 2 && parts.size() != 3)
        return {};
    QList<int> n;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 4)
            return {};
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return {};
        n << p.toInt();
    }
    const int thisYear = QDate::currentDate().year();
    int y = thisYear, m = n[0], d = n[1];
    if (n.size() == 3) {
        y = n[0];
        m = n[1];
        d = n[2];
        // A year typed with one or two digits falls in the hundred years that start fifty years
        // ago. In 2025 the base is 1975: 80 becomes 1980, while 30 first becomes 1930, lies before
        // the base and moves to 2030.
        if (parts[0].size() <= 2) {
            const int base = thisYear - 50;
            y += base / 100 * 100;
            if (y < base)
                y += 100;
        }
    }
    if (y < 1 || y > 9999)
        return {};
    return QDate(y, m, d); // invalid when the day does not exist
}

bool IsDate(const QString& AText) { return ParseDisplayDate(AText).isValid(); }

QDate LastDayOfMonth(const QDate& ADate)
{
    if (!ADate.isValid())
        return {};
    // Going through the first of the month makes leap years come out right: 2024-02-10 leads to
    // 2024-03-01, and a day back is 2024-02-29.
    return QDate(ADate.year(), ADate.month(), 1).addMonths(1).addDays(-1);
}

namespace {
bool isProgramFile(const QString& fileName)
{
    if (fileName.trimmed().isEmpty() || !QCoreApplication::instance())
        return false;
    // Canonical paths make a symbolic link to the program count as the program; a file that does
    // not exist has an empty one and never matches.
    const QString a = QFileInfo(fileName).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}
} // namespace

QString GetFileVersionStr(const QString& AFileName)
{
    return isProgramFile(AFileName) ? QStringLiteral(JXC_VERSION) : QString();
}

QString GetVersionNo(const QString& AFileName)
{
    if (!isProgramFile(AFileName))
        return QString();
    const QStringList v = QStringLiteral(JXC_VERSION).split(u'.');
    return v.size() >= 2 ? v[0] + u'.' + v[1] : QString();
}

// Writes every place, zeros included: a raw value of 1234500 (123.45) is 12345 分 and reads
// 壹佰贰拾叁元肆角伍分.
QString MoneyToUpper(Money amount)
{
    static const char16_t* const digits[] = {u"零", u"壹", u"贰", u"叁", u"肆",
                                             u"伍", u"陆", u"柒", u"捌", u"玖"};
    // By the digit's place counted from 分; beyond 仟亿 the places go on as
    // 万亿, 拾万亿 ... (a Money value has at most fifteen digits before the
    // point).
    static const char16_t* const units[] = {u"分", u"角", u"元", u"拾", u"佰", u"仟",
                                            u"万", u"拾", u"佰", u"仟", u"亿", u"拾",
                                            u"佰", u"仟", u"万", u"拾", u"佰", u"仟"};
    const int64_t raw = amount.raw();
    // Negating in unsigned arithmetic keeps the smallest int64_t value from overflowing.
    const uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    // Raw values have four decimals; the last two are rounded half up on the magnitude, so
    // negative amounts round away from zero.
    const uint64_t fen = mag / 100 + (mag % 100 >= 50 ? 1 : 0);
    QString num = QString::number(fen);
    // At least three digits are needed to reach 元: 5 becomes "005", 零元零角伍分.
    if (num.size() < 3)
        num = QString(3 - num.size(), u'0') + num;
    QString out;
    if (raw < 0)
        out += u"负";
    const qsizetype len = num.size();
    for (qsizetype i = 0; i < len; ++i) {
        const qsizetype k = len - 1 - i; // places walked from 分
        out += QStringView(digits[num[i].unicode() - u'0']);
        out += QStringView(units[k]);
    }
    return out;
}

namespace {
TOpenUrlHook& openHook()
{
    static TOpenUrlHook h;
    return h;
}
TOpenUrlHook& desktopFallback()
{
    static TOpenUrlHook h;
    return h;
}
} // namespace

namespace {

// The desktop's program for files of `mimeType` as `xdgMime` names it (its
// desktop entry); "" when the desktop has none; nullopt when the tool gave
// no answer.
std::optional<QString> desktopHandler(const QString& xdgMime, const QString& mimeType)
{
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A tool that cannot be started also ends up here, as no answer rather than as "no program".
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Opens `path` with the desktop's launcher xdg-open. The launcher starts
// whether or not the desktop has a program for the file, and then fails
// where nobody sees it: the desktop is asked first (xdg-mime query default)
// for a program for the file's type or a type it is a kind of, and false is
// returned when it has none. Without those tools, the window layer's opener
// (SetDesktopFallback), if any.
bool openOnDesktop(const QString& path, const QUrl& url)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (launcher.isEmpty() || xdgMime.isEmpty())
        return desktopFallback() && desktopFallback()(url);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types;
    // The default type says nothing about the content, so it is not asked about.
    if (type.isValid() && !type.isDefault())
        types << type.name() << type.allAncestors();
    types.removeAll(QStringLiteral("application/octet-stream"));
    bool known = !types.isEmpty();
    bool found = false;
    for (const QString& t : std::as_const(types)) {
        const std::optional<QString> handler = desktopHandler(xdgMime, t);
        if (!handler) {
            known = false;
            break;
        }
        if (!handler->isEmpty()) {
            found = true;
            break;
        }
    }
    // Refuses only when every type was asked and none has a program. With an unknown type or an
    // unanswered query the launcher gets its try, and true then means only that it started.
    if (known && !found)
        return false;
    return QProcess::startDetached(launcher, {path});
}

} // namespace

bool OpenFileWithProgram(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = openHook() ? openHook()(url) : openOnDesktop(path, url);
    if (!opened)
        ShowWarning(QStringLiteral("没有找到可以打开该文件的程序：") + QDir::toNativeSeparators(path));
    return opened;
}

void SetDesktopFallback(TOpenUrlHook opener) { desktopFallback() = std::move(opener); }

// Hands back the previous hook so that the caller can put it back later; an empty hook restores
// opening through the desktop.
TOpenUrlHook SetOpenUrlHook(TOpenUrlHook hook)
{
    TOpenUrlHook old = std::move(openHook());
    openHook() = std::move(hook);
    return old;
}

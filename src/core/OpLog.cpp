/*
 * Records changes as SysLog rows and reads a record's rows back. TRecordLog and TColumnLog take
 * the old values when built and the new ones in Write, so they must be built before the change is
 * stored; the differences become TLogChange items, then JSON, then one row. On a file account set
 * the program inserts that row itself; on a server only entries marked as events are sent, through
 * a server function. TLogOff clears a flag that Write checks first on either path.
 */
#include "core/OpLog.h"

#include "core/RunState.h"
#include "core/db/Money.h"
#include "core/db/Schema.h"
#include "core/db/SqlDialect.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QSet>
#include <QSysInfo>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One switch for the whole program, not one per connection; TLogOff clears and restores it.
bool gLogOn = true;

constexpr int kNoteWidth = 50;
constexpr int kDetailWidth = 20000;

QString hostName()
{
    static const QString host = QSysInfo::machineHostName().left(100);
    return host;
}

// Whether the server's account set has its log's function (a server set
// up before the log had it has none: its events go unlogged), asked once
// per database.
bool serverHas(TAdoConnection& con, const QString& function)
{
    // Answers are kept until the program ends, so a function added to the server meanwhile is
    // noticed only after a restart. The key holds host, port, database and function, so two
    // account sets on one server do not share an answer.
    static QHash<QString, bool> known;
    const TConnectionParams& p = con.Params();
    const QString key = u"%1:%2/%3 %4"_s.arg(p.host).arg(p.port).arg(p.database, function);
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    const bool has = con.Scalar(u"SELECT COUNT(*) FROM pg_proc WHERE proname = :sName"_s, {{u"sName"_s, function}})
                         .toLongLong() > 0;
    known.insert(key, has);
    return has;
}

bool serverTakesEvents(TAdoConnection& con) { return serverHas(con, u"jxc_log_event"_s); }

} // namespace

// A plain entry describes a change of rows. Write drops it on a server account set, where only
// entries from LogEvent go through.
TLogEntry LogEntry(const QString& kind, const QString& key, const QString& action, QList<TLogChange> details)
{
    TLogEntry e;
    e.kind = kind;
    e.key = key.trimmed();
    e.action = action;
    e.details = std::move(details);
    return e;
}

// The marker stands in for the new value and the old one stays empty, so neither secret reaches
// the log.
TLogChange SecretChanged(const QString& column) { return {column, QString(), QStringLiteral("（已修改）")}; }

TLogEntry LogEvent(const QString& kind, const QString& key, const QString& action, QList<TLogChange> details)
{
    TLogEntry e = LogEntry(kind, key, action, std::move(details));
    e.event = true;
    return e;
}

namespace oplog {

QString KindName(const QString& kind)
{
    static const QHash<QString, QString> names{
        {u"ckjh"_s, u"采购入库单"_s},      {u"ckth"_s, u"采购退货单"_s},      {u"sxch"_s, u"销售出库单"_s},
        {u"sxth"_s, u"销售退货单"_s},      {u"sprk"_s, u"其它入库单"_s},      {u"spck"_s, u"其它出库单"_s},
        {u"kcpd"_s, u"库存盘点单"_s},      {u"sxsk"_s, u"销售收款单"_s},      {u"jhfk"_s, u"采购付款单"_s},
        {u"srdj"_s, u"收入登记单"_s},      {u"zcdj"_s, u"支出登记单"_s},      {u"ysyfmoney"_s, u"预收预付款"_s},
        {u"zlinitmoney"_s, u"期初应收应付"_s}, {u"zlspinfo"_s, u"商品"_s},      {u"zlspclass"_s, u"商品类别"_s},
        {u"zlspcolor"_s, u"颜色"_s},       {u"zlsppinpai"_s, u"品牌"_s},      {u"zlspkg"_s, u"规格型号"_s},
        {u"zldw"_s, u"单位"_s},            {u"zlinouttype"_s, u"出入库类型"_s}, {u"zlmoneytype"_s, u"结算方式"_s},
        {u"zlcustom"_s, u"往来单位"_s},    {u"zlemployee"_s, u"职员"_s},      {u"zlbank"_s, u"银行帐户"_s},
        {u"zlfeeclass"_s, u"收支项目"_s},  {u"zlcompany"_s, u"公司信息"_s},   {u"zluserinfo"_s, u"操作员"_s},
        {u"zlusermodule"_s, u"操作员权限"_s}, {u"syslog"_s, u"系统日志"_s},   {u"system"_s, u"系统"_s},
    };
    // An unlisted kind comes back as it was given, so a new table still gets a readable note
    // before it has a name here.
    return names.value(kind.toLower(), kind);
}

// The note is action, kind name and key: "改编码", "zlspinfo" and "A01" give "改编码 商品 A01". For
// kSystem the kind name appears only when there is no key to show.
QString NoteOf(const QString& action, const QString& kind, const QString& key)
{
    QStringList parts{action};
    if (kind.compare(kSystem, Qt::CaseInsensitive) != 0 || key.isEmpty())
        parts << KindName(kind);
    if (!key.isEmpty())
        parts << key;
    return parts.join(u' ').left(kNoteWidth);
}

namespace {

// A scaled value with its four decimals ("12.5000", "-0.0100").
QString fourPlaces(qint64 raw)
{
    const bool negative = raw < 0;
    // The sign is taken off first because -100 / 10000 is 0 and would lose it. Negating in
    // unsigned arithmetic also covers the smallest qint64, whose positive value does not fit the
    // signed type.
    const quint64 a = negative ? quint64(0) - quint64(raw) : quint64(raw);
    return u"%1%2.%3"_s.arg(negative ? u"-"_s : QString())
        .arg(a / quint64(Money::Scale))
        .arg(a % quint64(Money::Scale), 4, 10, QChar(u'0'));
}

} // namespace

// Gives one spelling per value so that old and new can be compared as text. Null and the empty
// string both become "", so a change from one to the other is not logged. `scaled` says that a
// whole number is a raw count: 125000 becomes "12.5000".
QString ValueText(const QVariant& v, bool scaled)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Money>())
        return fourPlaces(v.value<Money>().raw());
    switch (v.typeId()) {
    // A date is written as midnight, so it equals the same day read as a date with time.
    case QMetaType::QDate: return v.toDate().startOfDay().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::QDateTime: return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::Bool: return v.toBool() ? u"1"_s : u"0"_s;
    default: break;
    }
    if (scaled) {
        bool ok = false;
        const qlonglong raw = v.toLongLong(&ok);
        if (ok)
            return fourPlaces(raw);
    }
    return v.toString();
}

namespace {

// The schema's kind of a column, looked up once per table and column (the
// columns of the table asked last at hand: a document's lines ask one
// table for each of their values).
TFieldKind columnKind(const QString& table, const QString& column)
{
    static QHash<QString, QHash<QString, TFieldKind>> known;
    static QString lastTable;
    static QHash<QString, TFieldKind>* last = nullptr;
    // `last` points into `known`, and inserting a table there can move the stored values. It is
    // therefore fetched again whenever `known` is touched; do not add to `known` elsewhere without
    // resetting it.
    if (!last || table != lastTable) {
        last = &known[table];
        lastTable = table;
    }
    const auto it = last->constFind(column);
    if (it != last->cend())
        return *it;
    // An unknown table or column counts as text, and that answer is cached too.
    TFieldKind kind = TFieldKind::Text;
    const TTableDef* t = Schema::Instance().Table(table, u"account"_s);
    if (const TColumnDef* c = t ? t->Column(column) : nullptr)
        kind = c->kind;
    last->insert(column, kind);
    return kind;
}

} // namespace

QString ColumnText(const QString& table, const QString& column, const QVariant& v)
{
    const TFieldKind kind = columnKind(table, column);
    if (kind == TFieldKind::Date && v.typeId() == QMetaType::QString) {
        // Stored dates read back as text on a file account set.
        const QString text = v.toString();
        // The first 19 characters are date and time without fractions of a second. When they do
        // not parse, the first 10 are tried as a bare date, so "2024-03-01" becomes "2024-03-01
        // 00:00:00". Text that is neither stays as it is.
        const QDateTime dt = QDateTime::fromString(text.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
        if (dt.isValid())
            return dt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
        const QDate d = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
        return d.isValid() ? ValueText(d) : text;
    }
    if (kind == TFieldKind::Boolean || kind == TFieldKind::Integer) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // A bool true and the integer 1 both give "1", so the type a driver returns does not show
        // up as a change.
        if (ok && v.typeId() != QMetaType::QString)
            return QString::number(n);
    }
    return ValueText(v, IsScaledKind(kind));
}

// The result has to fit the detail column while staying valid JSON, so whole items are left out
// instead of cutting the text. With no details it is an empty string, not "[]".
QString DetailJson(const QList<TLogChange>& details)
{
    if (details.isEmpty())
        return QString();
    QJsonArray a;
    // Starts at 2 for the outer brackets. Each item is measured inside its own array, and those
    // two extra bytes more than cover its comma. Sizes are UTF-8 bytes, so a Chinese character
    // counts as three and the estimate stays on the high side of the character count.
    qsizetype width = 2;
    qsizetype kept = 0;
    // A long value (a statement's text) keeps its start.
    const auto cut = [](const QString& v) { return v.size() > 6000 ? v.left(6000) + u"…"_s : v; };
    for (const TLogChange& c : details) {
        const QJsonObject o{{u"field"_s, c.field}, {u"old"_s, cut(c.oldValue)}, {u"new"_s, cut(c.newValue)}};
        const qsizetype w = QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact).size();
        // Room for the last item that counts what did not fit.
        if (width + w > kDetailWidth - 80)
            break;
        width += w;
        a.append(o);
        ++kept;
    }
    if (kept < details.size())
        a.append(QJsonObject{{u"field"_s, u"…"_s},
                             {u"old"_s, QString()},
                             {u"new"_s, u"另有 %1 项未记下"_s.arg(details.size() - kept)}});
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Reads what DetailJson wrote. Text that is not a JSON array is shown whole as one new value
// instead of being lost; blank text gives no changes.
QList<TLogChange> ParseDetail(const QString& json)
{
    QList<TLogChange> out;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8());
    if (!d.isArray()) {
        if (!json.trimmed().isEmpty())
            out << TLogChange{QString(), QString(), json};
        return out;
    }
    for (const QJsonValue& v : d.array()) {
        const QJsonObject o = v.toObject();
        auto text = [&](const QString& name) {
            const QJsonValue x = o.value(name);
            // Numbers are accepted beside strings; 17 significant digits are enough to keep a
            // double exact.
            return x.isString() ? x.toString() : x.isDouble() ? QString::number(x.toDouble(), 'g', 17) : QString();
        };
        out << TLogChange{text(u"field"_s), text(u"old"_s), text(u"new"_s)};
    }
    return out;
}

namespace {

// Whether two values of a column are the same without writing them out:
// scaled values by their counts, texts as they stand; false where that
// cannot tell (the texts are compared then).
bool plainlySame(const QString& table, const QString& column, const QVariant& a, const QVariant& b)
{
    // False here means "not known", not "different": the caller then compares the texts, where
    // null and empty are equal.
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return false;
    const TFieldKind kind = columnKind(table, column);
    if (IsScaledKind(kind))
        return Money::fromVariant(a).raw() == Money::fromVariant(b).raw();
    if (kind == TFieldKind::Text && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return false;
}

} // namespace

// Appends to `out` the columns of `now` whose text differs from `before`. Columns found only in
// `before` are not looked at; TRecordLog::Write adds those itself. `prefix` goes before the column
// name in the logged field.
void CompareColumns(QList<TLogChange>& out, const QString& table, const TColumnValues& before,
                    const TColumnValues& now, const QString& prefix)
{
    for (qsizetype i = 0; i < now.size(); ++i) {
        const auto& [column, value] = now.at(i);
        QString old;
        // The same column at the same place, where both list the same columns.
        if (i < before.size() && before.at(i).first == column) {
            if (plainlySame(table, column, before.at(i).second, value))
                continue;
            old = ColumnText(table, column, before.at(i).second);
        } else {
            // Lists in a different order, or with names in different case, are searched by name. A
            // column that is not found leaves `old` empty, so its value reads as newly set.
            for (const auto& [c, v] : before)
                if (c.compare(column, Qt::CaseInsensitive) == 0) {
                    old = ColumnText(table, column, v);
                    break;
                }
        }
        QString text = ColumnText(table, column, value);
        if (text != old)
            out << TLogChange{prefix + column, old, text};
    }
}

// Takes the columns in the order of `now`, so that CompareColumns can mostly pair them by position
// instead of searching. Columns the row lacks are left out.
TColumnValues ValuesOfRow(const QSqlRecord& row, const TColumnValues& now)
{
    TColumnValues out;
    for (const auto& [column, value] : now) {
        const int i = row.indexOf(column);
        if (i >= 0)
            out.append({column, row.value(i)});
    }
    return out;
}

bool ServerLogs(const TAdoConnection& con) { return con.Engine() == TEngine::Server; }

// True only where plain row changes end up in the log, so a caller can skip collecting old values
// otherwise.
bool WritesRows(const TAdoConnection& con) { return gLogOn && !ServerLogs(con); }

// Database errors go through to the caller, which suits a log row that belongs to the same
// transaction as the change; WriteQuietly is for the other cases.
void Write(TAdoConnection& con, const TLogEntry& e)
{
    if (!gLogOn)
        return;
    const QString note = e.note.isEmpty() ? NoteOf(e.action, e.kind, e.key) : e.note.left(kNoteWidth);
    const QString detail = DetailJson(e.details);
    if (ServerLogs(con)) {
        // Plain entries stop here before the server is asked anything, so ordinary saves cost no
        // extra query.
        if (!e.event || !serverTakesEvents(con))
            return;
        // The server fills the operator, its time and the workstation.
        con.Scalar(u"SELECT jxc_log_event(:sKind, :sKey, :sAction, :sNote, :sDetail)"_s,
                   {{u"sKind"_s, e.kind}, {u"sKey"_s, e.key}, {u"sAction"_s, e.action}, {u"sNote"_s, note},
                    {u"sDetail"_s, detail}});
        return;
    }
    // An entry may name its own user; otherwise the current operator is used. This and the cuts
    // below hold the texts to fixed lengths, so a long key is shortened to 50 characters before it
    // is stored.
    const QString user = (e.userName.isEmpty() ? CurUserName : e.userName).left(50);
    // The file's engine runs on this workstation: its time is the clock's.
    con.Execute(u"INSERT INTO SysLog (dDate, sUserName, sNote, sKind, sKey, sAction, sHost, sDetail) "
                "VALUES (:tNow, :sUser, :sNote, :sKind, :sKey, :sAction, :sHost, :sDetail)"_s,
                {{u"tNow"_s, QDateTime::currentDateTime()},
                 {u"sUser"_s, user},
                 {u"sNote"_s, note},
                 {u"sKind"_s, e.kind.left(20)},
                 {u"sKey"_s, e.key.left(50)},
                 {u"sAction"_s, e.action.left(20)},
                 {u"sHost"_s, hostName()},
                 {u"sDetail"_s, detail}});
}

// For places where a failed log row must not fail the work it describes. Database errors become a
// warning, and a closed connection writes nothing.
void WriteQuietly(TAdoConnection& con, const TLogEntry& e)
{
    try {
        if (con.Connected())
            Write(con, e);
    } catch (const EDatabaseError& x) {
        qWarning("operation log: %s: %s", qPrintable(NoteOf(e.action, e.kind, e.key)), x.what());
    }
}

// Logs an output only when the bill's IsSH is not zero. It is written as an event, so a server
// account set records it as well. The table name goes into the statement text, since a name cannot
// be a bound parameter, and so must come from the program and not from input.
void LogReviewedOutput(TAdoConnection& con, const QString& headerTable, const QString& code, const QString& action,
                       const QString& file)
{
    if (!gLogOn || headerTable.isEmpty() || code.trimmed().isEmpty())
        return;
    try {
        if (con.Scalar(u"SELECT IsSH FROM %1 WHERE BillCode = :sCode"_s.arg(headerTable), {{u"sCode"_s, code.trimmed()}})
                .toLongLong() != 0)
            WriteQuietly(con, LogEvent(headerTable, code, action,
                                       file.isEmpty() ? QList<TLogChange>{}
                                                      : QList<TLogChange>{TLogChange{u"文件"_s, QString(), file}}));
    } catch (const EDatabaseError& e) {
        qWarning("operation log: %s %s: %s", qPrintable(action), qPrintable(code), e.what());
    }
}

int Clear(TAdoConnection& con)
{
    // The server clears and writes its row itself; one set up before the
    // log had its function clears as the program always did.
    if (ServerLogs(con))
        return serverHas(con, u"jxc_clear_log"_s) ? con.Scalar(u"SELECT jxc_clear_log()"_s).toInt()
                                                   : con.Execute(u"DELETE FROM SysLog"_s);
    // The delete and the row that reports it share one transaction. The row has to come second, or
    // the delete would remove it too.
    TTransaction tx(con, TTransaction::JoinOpen);
    const int n = con.Execute(u"DELETE FROM SysLog"_s);
    // With 12 rows removed, the detail reads "rows" from 12 to 0 and the note "清空日志 12 条".
    TLogEntry e = LogEvent(kSystem, QString(), u"清空日志"_s, {TLogChange{u"rows"_s, QString::number(n), u"0"_s}});
    e.note = u"清空日志 %1 条"_s.arg(n);
    Write(con, e);
    tx.Commit();
    return n;
}

namespace {

TLogRow logRow(const QSqlQuery& q)
{
    // The positions follow the column list of the SELECT in History; change the two together.
    TLogRow r;
    r.id = q.value(0).toLongLong();
    const QVariant d = q.value(1);
    // A date that arrives as text is cut to 19 characters, which drops fractions of a second:
    // "2024-03-01 10:20:30.123" ends at "10:20:30".
    r.date = d.typeId() == QMetaType::QDateTime ? d.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                                                 : d.toString().left(19);
    r.userName = q.value(2).toString();
    r.note = q.value(3).toString();
    r.kind = q.value(4).toString();
    r.key = q.value(5).toString();
    r.action = q.value(6).toString();
    r.host = q.value(7).toString();
    r.details = ParseDetail(q.value(8).toString());
    return r;
}

struct TRename {
    qint64 id;
    QString from, to;
};

} // namespace

QList<TLogRow> History(TAdoConnection& con, const QString& kind, const QString& key)
{
    // A record keeps its rows through its code changes: the rows of each
    // code it had, from the change that gave it that code (or from the
    // change that took the code from a record before it) to the next
    // change of its code.
    QList<TRename> renames;
    {
        // A code change is stored under the new code, with the old code in its detail. Id order
        // matters: the loop below stops at the first id not under `upper` and lets later changes
        // replace earlier ones.
        QSqlQuery q = con.Exec(u"SELECT iID, sKey, sDetail FROM SysLog WHERE sKind = :sKind AND sAction = '改编码' "
                               "ORDER BY iID"_s,
                               {{u"sKind"_s, kind}});
        while (q.next()) {
            const QString to = q.value(1).toString().trimmed();
            // A detail may hold other columns too; the one whose new value equals the row's key is
            // the code.
            for (const TLogChange& c : ParseDetail(q.value(2).toString()))
                if (c.newValue.trimmed() == to && !c.oldValue.trimmed().isEmpty()) {
                    renames.append({q.value(0).toLongLong(), c.oldValue.trimmed(), to});
                    break;
                }
        }
    }
    QList<TLogRow> rows;
    QString code = key.trimmed();
    // Works backwards from the newest code. Say A became B at id 10 and B is asked for: the first
    // pass takes B's rows from 10 on, then `code` is A and `upper` is 10, and the second pass
    // takes A's rows before 10.
    qint64 upper = std::numeric_limits<qint64>::max();
    QSet<QString> seen;
    while (!code.isEmpty() && !seen.contains(code)) {
        seen.insert(code);
        qint64 lower = 0;
        const TRename* into = nullptr;
        for (const TRename& r : renames) {
            if (r.id >= upper)
                break;
            if (r.from == code)
                lower = r.id; // the code went to another record: rows before are not ours
            if (r.to == code)
                into = &r;
        }
        // The code was given to a record and later taken away again, so that record is not this
        // one. With A to B at 3 and B to C at 7, the B of today starts after 7 and has no earlier
        // code.
        if (into && into->id <= lower)
            into = nullptr;
        if (into)
            lower = into->id - 1;
        QSqlQuery q = con.Exec(u"SELECT iID, dDate, sUserName, sNote, sKind, sKey, sAction, sHost, sDetail FROM SysLog "
                               "WHERE sKind = :sKind AND sKey = :sKey AND iID > :lower AND iID < :upper ORDER BY iID"_s,
                               {{u"sKind"_s, kind}, {u"sKey"_s, code}, {u"lower"_s, lower}, {u"upper"_s, upper}});
        QList<TLogRow> part;
        while (q.next())
            part << logRow(q);
        // Each pass finds older rows than the one before, so they go in front and the result stays
        // in id order.
        rows = part + rows;
        if (!into)
            break;
        code = into->from;
        upper = into->id;
    }
    return rows;
}

// Looks for the words anywhere in the name, in any case: "sUserPwd" counts as secret. TRecordLog
// leaves such columns out of both reads, so a changed one appears only when the caller passes it
// in `extra`, for instance from SecretChanged.
bool SecretColumn(const QString& column)
{
    const QString c = column.toLower();
    return c.contains(u"password"_s) || c.contains(u"pwd"_s) || c.contains(u"daan"_s) || c.contains(u"secret"_s) ||
           c.contains(u"verifier"_s);
}

namespace {

// Columns that every change rewrites: not what the operator changed.
bool stampColumn(const QString& column)
{
    // Compared with the lower-cased name, so new entries must be written in lower case.
    static const QStringList stamps{u"lastmoddate"_s, u"lastdate"_s, u"inputdate"_s, u"operman"_s};
    return stamps.contains(column.toLower());
}

} // namespace

// Build it before the record is changed: the old values are read here. For a record still to be
// added the read finds no row and `before_` stays empty. `logs_` is settled now, so turning the
// log on or off later does not change what this object does.
TRecordLog::TRecordLog(TAdoConnection& con, const QString& table, const QString& keyColumn, const QVariant& keyValue)
    : con_(con), table_(table), keyColumn_(keyColumn), key_(keyValue), logs_(gLogOn && !ServerLogs(con))
{
    if (logs_)
        before_ = read(key_);
}

// Reads the first row with that key, without secret and stamp columns. No row gives an empty list,
// which is how Write comes to see an added or deleted record.
TColumnValues TRecordLog::read(const QVariant& key) const
{
    TColumnValues values;
    QSqlQuery q = con_.Exec(u"SELECT * FROM %1 WHERE %2 = :k"_s.arg(table_, keyColumn_), {{u"k"_s, key}});
    if (!q.next())
        return values;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i);
        if (!SecretColumn(name) && !stampColumn(name))
            values.append({name, r.value(i)});
    }
    return values;
}

// Call it once the change is stored. `keyAfter` is needed when the change altered the key itself;
// with the old key the row would not be found and the record would look deleted.
void TRecordLog::Write(const QString& action, const QString& logKey, const QList<TLogChange>& extra,
                       const QVariant& keyAfter)
{
    if (!logs_)
        return;
    const TColumnValues after = read(keyAfter.isValid() ? keyAfter : key_);
    QList<TLogChange> changes;
    CompareColumns(changes, table_, before_, after);
    // What a deleted record held.
    for (const auto& [column, value] : before_) {
        bool kept = false;
        for (const auto& a : after)
            kept = kept || a.first.compare(column, Qt::CaseInsensitive) == 0;
        const QString text = ColumnText(table_, column, value);
        if (!kept && !text.isEmpty())
            changes << TLogChange{column, text, QString()};
    }
    // An added record's empty columns say nothing.
    changes.removeIf([](const TLogChange& c) { return c.oldValue.isEmpty() && c.newValue.isEmpty(); });
    // Added after the clean-up, so the caller's own items stay even when both their values are
    // empty.
    changes << extra;
    // The qualified name is needed because the member Write hides the function of the same name.
    // The entry is written even when no column differs.
    oplog::Write(con_, LogEntry(table_, logKey, action, changes));
}

// Watches one column over all rows of a table, for screens that save many rows at once. Like
// TRecordLog, it must be built before the save.
TColumnLog::TColumnLog(TAdoConnection& con, const QString& table, const QString& keyColumn,
                       const QString& valueColumn)
    : con_(con), table_(table), keyColumn_(keyColumn), valueColumn_(valueColumn), logs_(gLogOn && !ServerLogs(con))
{
    if (logs_)
        before_ = read();
}

// Keys are trimmed so that padding does not make the same key look different between the two
// reads.
QList<std::pair<QString, QString>> TColumnLog::read() const
{
    QList<std::pair<QString, QString>> rows;
    QSqlQuery q = con_.Exec(u"SELECT %1, %2 FROM %3 ORDER BY %1"_s.arg(keyColumn_, valueColumn_, table_));
    while (q.next())
        rows.append({q.value(0).toString().trimmed(), ColumnText(table_, valueColumn_, q.value(1))});
    return rows;
}

void TColumnLog::Write(const QString& action, const QList<TLogChange>& extra)
{
    if (!logs_)
        return;
    QHash<QString, QString> was;
    for (const auto& [k, v] : before_)
        was.insert(k, v);
    // Unlike in TRecordLog, the caller's items come first.
    QList<TLogChange> changes = extra;
    for (const auto& [k, v] : read()) {
        // A key that was not there before has an empty old value, so a new row is listed only when
        // its value is not empty.
        const QString old = was.value(k);
        if (old != v)
            changes << TLogChange{k, old, v};
    }
    oplog::Write(con_, LogEntry(kSystem, QString(), action, changes));
}

// Silences the log for the object's lifetime. The earlier state is kept and put back, so with two
// nested objects the end of the inner one leaves the log off until the outer one ends too.
TLogOff::TLogOff() : was_(gLogOn) { gLogOn = false; }
TLogOff::~TLogOff() { gLogOn = was_; }

} // namespace oplog

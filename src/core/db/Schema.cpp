/*
 * Turns a line-by-line text description of tables into TTableDef values, answers lookups on them
 * and writes the statements that create them. Instance reads the embedded description once through
 * Parse, which keeps a current table and adds each following line to it; a line it cannot accept
 * ends the whole parse with an exception naming that line. CreateStatements builds on columnSql
 * and takes what differs between engines from DialectOf. Table and column names are matched
 * without regard to case, but written as they were declared.
 */
#include "core/db/Schema.h"

#include "core/db/MoneyInput.h"
#include "core/db/EngineDialect.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

// The resource lives in this static library; referencing its initialiser
// from here keeps the linker from dropping it.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace {

// Since this never returns, callers use a pointer or value right after checking it, and
// defaultLiteral can end on a call to it.
[[noreturn]] void fail(int line, const QString& what)
{
    throw std::runtime_error(QStringLiteral("schema line %1: %2").arg(line).arg(what).toStdString());
}

bool isIdentifier(const QString& s)
{
    // Table and column names go unquoted into the SQL, so blanks, quotes and a leading digit are
    // kept out here. It also keeps them ASCII, which the length limit on index names relies on.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// Parses "text", "text(50)", "money" ...; false for an unknown kind.
bool parseKind(const QString& word, TFieldKind* kind, int* width)
{
    static const QRegularExpression textRe(QStringLiteral("^text(?:\\((\\d+)\\))?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    *width = 0;
    auto m = textRe.match(word);
    if (m.hasMatch()) {
        *kind = TFieldKind::Text;
        *width = m.captured(1).isEmpty() ? 20 : m.captured(1).toInt();
        // "text" alone means 20 characters. "text(0)", or a width too big for an int, ends up as 0
        // and is refused.
        return *width > 0;
    }
    static const QHash<QString, TFieldKind> kinds{
        {QStringLiteral("money"), TFieldKind::Money},       {QStringLiteral("price"), TFieldKind::Price},
        {QStringLiteral("count"), TFieldKind::Count},       {QStringLiteral("integer"), TFieldKind::Integer},
        {QStringLiteral("autonumber"), TFieldKind::AutoInc}, {QStringLiteral("datetime"), TFieldKind::Date},
        {QStringLiteral("boolean"), TFieldKind::Boolean},
    };
    auto it = kinds.find(word.toLower());
    if (it == kinds.end())
        return false;
    *kind = *it;
    return true;
}

// The SQL literal of a default written in the description.
QString defaultLiteral(const TColumnDef& c, const QString& value, int line)
{
    switch (c.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        auto m = Money::Parse(value);
        if (!m)
            fail(line, QStringLiteral("default of %1 is not a number: %2").arg(c.name, value));
        // The description gives the default in whole units, the column stores ten-thousandths:
        // "1.5" becomes 15000.
        return QString::number(m->raw());
    }
    case TFieldKind::Integer: {
        bool ok = false;
        int n = value.toInt(&ok);
        if (!ok)
            fail(line, QStringLiteral("default of %1 is not an integer: %2").arg(c.name, value));
        return QString::number(n);
    }
    case TFieldKind::Boolean:
        if (value != u"0" && value != u"1")
            fail(line, QStringLiteral("default of %1 must be 0 or 1").arg(c.name));
        return value;
    case TFieldKind::Text: {
        QString v = value;
        // The quotes around a text default are optional. 'it''s' is first reduced to it's and then
        // quoted again, so both spellings end as the same literal.
        if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    // These two kinds leave the switch and reach the refusal below.
    case TFieldKind::AutoInc:
    case TFieldKind::Date:
        break;
    }
    fail(line, QStringLiteral("column %1 cannot have a default").arg(c.name));
}

// Gives the names as the table declares them, whatever case the list uses. Only columns already
// read are known, so an index line must come after the columns it names.
QStringList splitColumns(const QString& list, const TTableDef& t, int line)
{
    QStringList cols;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        const TColumnDef* c = t.Column(name);
        if (!c)
            fail(line, QStringLiteral("table %1 has no column %2").arg(t.name, name));
        cols << c->name;
    }
    if (cols.isEmpty())
        fail(line, QStringLiteral("no columns given"));
    return cols;
}

QString columnSql(const TColumnDef& c, TEngine engine)
{
    const TEngineDialect& dialect = DialectOf(engine);
    QString s = c.name + u' ' + dialect.ColumnType(c);
    // Nothing may follow the type of an autonumber column; a default or check would be added below
    // this point.
    if (c.kind == TFieldKind::AutoInc)
        return s;
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    // These checks let NULL through, because SQL accepts a CHECK whose result is unknown. length()
    // counts characters, not bytes, on both engines.
    switch (c.kind) {
    case TFieldKind::Text:
        if (c.width > 0)
            s += QStringLiteral(" CHECK (length(%1) <= %2)").arg(c.name).arg(c.width);
        break;
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        s += dialect.KindCheck(c);
        break;
    case TFieldKind::Boolean:
        s += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(c.name);
        break;
    case TFieldKind::Date:
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        break;
    }
    return s;
}

} // namespace

// The pointer leads into `columns` and is good only until that list changes.
const TColumnDef* TTableDef::Column(const QString& n) const
{
    for (const TColumnDef& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Schema& Schema::Instance()
{
    // Built on the first call, with C++ guarding against two threads doing so at once. If reading
    // or parsing throws, nothing is kept and the next call tries again.
    static const Schema s = [] {
        // Must come before the open below, which finds the file only once the resource is
        // registered.
        initSchemaResource();
        QFile f(QStringLiteral(":/schema/schema.txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("schema description missing from the resources");
        return Parse(QString::fromUtf8(f.readAll()));
    }();
    return s;
}

Schema Schema::Parse(const QString& text)
{
    static const QSet<QString> databases{QStringLiteral("account"), QStringLiteral("list"),
                                         QStringLiteral("serverlist")};
    Schema s;
    // The table that column and index lines belong to; null until the first table line.
    TTableDef* cur = nullptr;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int ln = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList w = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QString head = w[0].toLower();
        // Accepted only before the first table. Further down, a line starting with "version"
        // describes a column of that name. The number is checked here but not stored.
        if (head == u"version" && !cur) {
            // Read by the account-set upgrade (AccountSetSchemaVersion).
            bool ok = false;
            if (w.size() != 2 || w[1].toInt(&ok) < 1 || !ok)
                fail(ln, QStringLiteral("expected: version N (N >= 1)"));
            continue;
        }
        // The leading words are tested before columns, so "table", "index", "unique",
        // "numberyearindex" and "foldedindex" cannot be column names.
        if (head == u"table") {
            if (w.size() != 3)
                fail(ln, QStringLiteral("expected: table NAME DATABASE"));
            if (!isIdentifier(w[1]))
                fail(ln, QStringLiteral("bad table name %1").arg(w[1]));
            const QString db = w[2].toLower();
            if (!databases.contains(db))
                fail(ln, QStringLiteral("unknown database %1").arg(w[2]));
            // The same table name may occur in two databases, but only once within each.
            for (const TTableDef& t : s.tables_)
                if (t.database == db && t.name.compare(w[1], Qt::CaseInsensitive) == 0)
                    fail(ln, QStringLiteral("table %1 described twice").arg(w[1]));
            TTableDef t;
            t.name = w[1];
            t.database = db;
            s.tables_.append(t);
            // Taken after the append, since `t` itself is only copied into the list. The next
            // append may move the tables, but `cur` is then set anew.
            cur = &s.tables_.last();
            continue;
        }
        if (!cur)
            fail(ln, QStringLiteral("column outside a table"));
        if (head == u"index" || head == u"unique") {
            if (w.size() < 2)
                fail(ln, QStringLiteral("%1 without columns").arg(head));
            // The words are joined without blanks, so "index a, b" equals "index a,b". A forgotten
            // comma makes "index a b" look for a column "ab", which fails unless there is one.
            QStringList cols = splitColumns(w.mid(1).join(QString()), *cur, ln);
            if (head == u"index")
                cur->indexes.append(cols);
            else
                cur->uniqueKeys.append(cols);
            continue;
        }
        if (head == u"numberyearindex") {
            // numberyearindex NUMBER COL[,COL...] added N
            TTableDef::TNumberYearIndex ix;
            // Exactly five words, so here, unlike in an index line, the column list must not
            // contain blanks.
            bool ok = w.size() == 5 && w[3].toLower() == u"added";
            if (ok)
                ix.addedIn = w[4].toInt(&ok);
            // A version below 2 is refused, as for a column's "added": the first version cannot
            // have added anything to an earlier one.
            if (!ok || ix.addedIn < 2)
                fail(ln, QStringLiteral("expected: numberyearindex NUMBER COLUMNS added VERSION"));
            const QStringList number = splitColumns(w[1], *cur, ln);
            // The number has to be text because NumberYear cuts its index key out of it with
            // substr.
            if (number.size() != 1 || cur->Column(number.constFirst())->kind != TFieldKind::Text)
                fail(ln, QStringLiteral("numberyearindex needs one text column for the number"));
            ix.number = number.constFirst();
            ix.columns = splitColumns(w[2], *cur, ln);
            cur->numberYearIndexes.append(ix);
            continue;
        }
        if (head == u"foldedindex") {
            // A wrong number of words gives an empty list, so one message covers that and a list
            // of several columns.
            const QStringList cols = w.size() == 2 ? splitColumns(w[1], *cur, ln) : QStringList();
            if (cols.size() != 1)
                fail(ln, QStringLiteral("expected: foldedindex COLUMN"));
            const QString& col = cols.constFirst();
            if (cur->Column(col)->kind != TFieldKind::Text)
                fail(ln, QStringLiteral("foldedindex of %1, which is no text").arg(col));
            cur->foldedIndexes.append(col);
            continue;
        }
        if (!isIdentifier(w[0]))
            fail(ln, QStringLiteral("bad column name %1").arg(w[0]));
        if (cur->Column(w[0]))
            fail(ln, QStringLiteral("column %1 described twice in %2").arg(w[0], cur->name));
        if (w.size() < 2)
            fail(ln, QStringLiteral("column %1 has no kind").arg(w[0]));
        TColumnDef c;
        c.name = w[0];
        // The kind must be known before the options are read, because a default is converted
        // according to it.
        if (!parseKind(w[1], &c.kind, &c.width))
            fail(ln, QStringLiteral("unknown kind %1").arg(w[1]));
        if (c.kind == TFieldKind::AutoInc) {
            for (const TColumnDef& o : cur->columns)
                if (o.kind == TFieldKind::AutoInc)
                    fail(ln, QStringLiteral("table %1 has two autonumber columns").arg(cur->name));
        }
        bool hasDefault = false;
        for (int k = 2; k < w.size(); ++k) {
            const QString opt = w[k].toLower();
            if (opt == u"unique") {
                c.unique = true;
            } else if (opt == u"added") {
                bool ok = false;
                // When "added" is the last word, `ok` stays false and the line is refused below.
                if (k + 1 < w.size())
                    c.addedIn = w[++k].toInt(&ok);
                if (!ok || c.addedIn < 2)
                    fail(ln, QStringLiteral("added needs the version that added the column"));
            } else if (opt == u"default") {
                if (k + 1 >= w.size())
                    fail(ln, QStringLiteral("default without a value"));
                // The value is a single word, as the line was split at blanks. A text default with
                // a blank in it would be cut there, and its rest read as options.
                c.defaultValue = defaultLiteral(c, w[++k], ln);
                hasDefault = true;
            } else {
                fail(ln, QStringLiteral("unknown option %1").arg(w[k]));
            }
        }
        // Scaled and boolean columns start at 0 when the description says nothing. Other kinds
        // keep an empty default, for which columnSql writes no DEFAULT clause.
        if (!hasDefault && (IsScaledKind(c.kind) || c.kind == TFieldKind::Boolean))
            c.defaultValue = QStringLiteral("0");
        cur->columns.append(c);
    }
    // Only now is the last table complete. No single line is to blame, so the message names the
    // table instead.
    for (const TTableDef& t : s.tables_)
        if (t.columns.isEmpty())
            throw std::runtime_error(
                QStringLiteral("schema: table %1 has no columns").arg(t.name).toStdString());
    return s;
}

QList<TTableDef> Schema::Tables(const QString& database) const
{
    QList<TTableDef> out;
    for (const TTableDef& t : tables_)
        if (t.database.compare(database, Qt::CaseInsensitive) == 0)
            out.append(t);
    return out;
}

// With the same name in two databases, the one described first is returned; the overload with
// `database` tells them apart.
const TTableDef* Schema::Table(const QString& name) const
{
    for (const TTableDef& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TTableDef* Schema::Table(const QString& name, const QString& database) const
{
    for (const TTableDef& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0 && t.database.compare(database, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

TFieldKind Schema::KindOfColumn(const QString& name, bool* known) const
{
    // A record set asks the program's own description about every column of
    // every result it reads: its answers are worked out once, for every
    // column name at the same time, and then looked up by the name.
    if (this == &Instance()) {
        struct TKnown {
            TFieldKind kind;
            bool agree;
        };
        // Filled once from the first caller's `this`, which is right only because the test above
        // admits no other object than Instance().
        static const QHash<QString, TKnown> kinds = [this] {
            QHash<QString, TKnown> h;
            for (const TTableDef& t : tables_)
                for (const TColumnDef& c : t.columns) {
                    const auto it = h.find(c.name.toLower());
                    // Keys are lower case, here and in the lookup below. One table with a
                    // different kind is enough to clear `agree` for good, whichever table comes
                    // first.
                    if (it == h.end())
                        h.insert(c.name.toLower(), {c.kind, true});
                    else if (it->kind != c.kind)
                        it->agree = false;
                }
            return h;
        }();
        const auto it = kinds.constFind(name.toLower());
        // A name that tables describe with different kinds counts as unknown, just like one that
        // none has: the answer is Text and `known` is false.
        const bool ok = it != kinds.cend() && it->agree;
        if (known)
            *known = ok;
        return ok ? it->kind : TFieldKind::Text;
    }
    // Any other Schema is searched afresh on each call. The rule must stay the same as in the
    // branch above.
    bool found = false;
    bool agree = true;
    TFieldKind kind = TFieldKind::Text;
    for (const TTableDef& t : tables_) {
        const TColumnDef* c = t.Column(name);
        if (!c)
            continue;
        if (!found) {
            kind = c->kind;
            found = true;
        } else if (c->kind != kind) {
            agree = false;
        }
    }
    if (known)
        *known = found && agree;
    return found && agree ? kind : TFieldKind::Text;
}

// The same text as the column's line in CREATE TABLE. A "unique" option is not part of it, since
// CreateStatements turns that into an index.
QString Schema::ColumnStatement(const TColumnDef& c, TEngine engine) { return columnSql(c, engine); }

QStringList Schema::CreateStatements(const TTableDef& t, TEngine engine) const
{
    QStringList cols;
    for (const TColumnDef& c : t.columns)
        cols << QStringLiteral("  ") + columnSql(c, engine);
    QStringList out;
    // The table comes first, because the statements after it refer to it.
    out << QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(t.name, cols.join(QStringLiteral(",\n")));

    // Index names are unique per database on both engines; PostgreSQL folds
    // them to lower case like every unquoted name.
    const QString stem = t.name.toLower();
    for (const TColumnDef& c : t.columns)
        if (c.unique)
            out << QStringLiteral("CREATE UNIQUE INDEX ux_%1_%2 ON %3 (%4)")
                       .arg(stem, c.name.toLower(), t.name, c.name);
    for (const QStringList& k : t.uniqueKeys)
        out << QStringLiteral("CREATE UNIQUE INDEX ux_%1_%2 ON %3 (%4)")
                   .arg(stem, k.join(u'_').toLower(), t.name, k.join(QStringLiteral(", ")));
    // PostgreSQL cuts a name at 63 bytes, and the upgrade would then miss
    // the index it made among those the schema names: a longer name keeps
    // its first 54 characters and ends with 8 hex digits of its whole text.
    const auto indexName = [&](const QString& words) {
        QString name = QStringLiteral("ix_%1_%2").arg(stem, words.toLower());
        // 54 characters, the underscore and 8 digits make exactly 63. The digits come from the
        // full name, so two long names with the same beginning still differ.
        if (name.size() > 63)
            name = name.left(54) + u'_' +
                   QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        return name;
    };
    for (const QStringList& k : t.indexes)
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(indexName(k.join(u'_')), t.name, k.join(QStringLiteral(", ")));
    // For a table sales with number code and column day this gives ix_sales_codeyear_day on
    // substr(code, 1, 7) COLLATE NOCASE, day. The other engine gets nothing for these entries
    // here.
    if (engine == TEngine::File)
        for (const TTableDef::TNumberYearIndex& k : t.numberYearIndexes)
            out << QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                       .arg(indexName(k.number + QStringLiteral("year_") + k.columns.join(u'_')), t.name,
                            NumberYear(k.number), k.columns.join(QStringLiteral(", ")));
    out << DialectOf(engine).OwnIndexes(t);
    return out;
}

// SQLite uses an index on an expression only where the query has the same expression, so a
// condition meant for that index has to take its text from here. Changing it also means rebuilding
// the indexes already made.
QString Schema::NumberYear(const QString& column) { return QStringLiteral("substr(%1, 1, 7) COLLATE NOCASE").arg(column); }

QStringList Schema::ServerPrelude()
{
    // The order matters: PostgreSQL checks the body of an SQL function when it is created, so
    // mmul_out_of_range must exist before mmul. It is a function of its own because an SQL
    // expression cannot raise an error itself. The message becomes a RAISE format inside quotes,
    // so it must contain neither a percent sign nor a single quote. The numeric cast keeps the
    // product exact beyond bigint. mmul(5, 3000) has q 1 and r 5000, a tie with q odd, and gives
    // 2; mmul(5, 1000) has q 0 and stays 0. STRICT makes a NULL argument give NULL.
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        // The product of two counts of ten-thousandths, back in
        // ten-thousandths: the exact product divided by 10000, rounded to the
        // nearest with ties to even; a result beyond bigint is an error.
        // The same rule as the MMUL that SQLite connections register, and
        // the same words when the result does not fit.
        QStringLiteral("CREATE OR REPLACE FUNCTION mmul_out_of_range(a bigint, b bigint) RETURNS bigint\n"
                       "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$\n"
                       "BEGIN\n"
                       "  RAISE EXCEPTION '%1' USING ERRCODE = '22003';\n"
                       "END\n"
                       "$$")
            .arg(MoneyTexts::ProductOutOfRange),
        QStringLiteral("CREATE OR REPLACE FUNCTION mmul(a bigint, b bigint) RETURNS bigint\n"
                       "LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$\n"
                       "  SELECT CASE WHEN v BETWEEN -9223372036854775808 AND 9223372036854775807 THEN v::bigint\n"
                       "              ELSE mmul_out_of_range(a, b) END\n"
                       "  FROM (SELECT q + CASE WHEN 2 * abs(r) > 10000 OR (2 * abs(r) = 10000 AND mod(q, 2) <> 0)\n"
                       "                        THEN sign(r) ELSE 0 END AS v\n"
                       "        FROM (SELECT div(a::numeric * b, 10000) AS q, mod(a::numeric * b, 10000) AS r) AS p) AS w\n"
                       "$$"),
    };
}

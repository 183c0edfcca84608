/*
 * Creates databases from the schema description and an embedded text of first rows, and compares
 * existing account sets with that same description. The text is parsed once into row blocks and
 * statements; BuildDatabase then creates the tables of one kind, fills them and records the schema
 * version in a single transaction. SQLite files are built under a temporary name and renamed into
 * place, while a server database is created first and dropped again when its build fails.
 * StageProgramFolder and SetUpServer run these steps for a whole installation. The remaining
 * functions inspect an account set and word the result for the operator.
 */
#include "core/db/AccountSetBuilder.h"

#include "core/InstallSettings.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/EngineChecks.h"
#include "core/db/Money.h"
#include "core/db/TTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// ------------------------------------------------------------ first rows

struct TRowBlock {
    QString table;
    QString database;
    // Spelled as the schema spells them, whatever the text wrote, so later lookups can compare
    // exactly.
    QStringList columns;
    // Each row has as many values as there are columns; value k belongs to column k. They stay raw
    // text until valueOf converts them for an insert.
    QList<QStringList> rows;
    QList<int> lines; // line of each row, for messages
};

struct TStatement {
    QString database;
    QString sql;
};

// The two lists are kept apart, so the order between a rows block and an sql block in the text is
// lost; insertFirstRows runs the blocks first.
struct TFirstRows {
    QList<TRowBlock> blocks;
    QList<TStatement> statements;
};

// Being noreturn, it lets callers use a pointer or an optional right after the check that calls
// it, and lets a switch case end with it.
[[noreturn]] void failRows(int line, const QString& what)
{
    throw std::runtime_error(QStringLiteral("first rows line %1: %2").arg(line).arg(what).toStdString());
}

// Empty values are kept: "1||x" gives three values, the middle one empty, and a bar at the end of
// a line adds one more. There is no escape for the bar, so a value cannot contain it.
QStringList splitValues(const QString& line)
{
    QStringList out;
    for (const QString& v : line.split(u'|'))
        out << v.trimmed();
    return out;
}

// Reads the text line by line as a small state machine. "rows TABLE DATABASE" opens a block whose
// next line names the columns and whose further lines are rows; "sql DATABASE" opens a block in
// which each line is one whole statement. A block runs until the next such heading or the end of
// the text.
TFirstRows parseFirstRows(const QString& text, const Schema& schema)
{
    TFirstRows fr;
    enum { None, RowsHeader, Rows, Sql } mode = None;
    QString sqlDatabase;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int ln = i + 1;
        const QString line = lines[i].trimmed();
        // Applies inside blocks too: a data row or statement that begins with # is skipped like a
        // remark.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        // Tested before the mode, so a row or statement whose first word is exactly "rows" or
        // "sql" is read as a heading.
        if (w[0] == u"rows" || w[0] == u"sql") {
            if (w[0] == u"rows") {
                if (w.size() != 3)
                    failRows(ln, QStringLiteral("expected: rows TABLE DATABASE"));
                const TTableDef* t = schema.Table(w[1], w[2]);
                if (!t)
                    failRows(ln, QStringLiteral("no table %1 in database %2").arg(w[1], w[2]));
                TRowBlock b;
                b.table = t->name;
                b.database = t->database;
                fr.blocks.append(b);
                mode = RowsHeader;
            } else {
                if (w.size() != 2)
                    failRows(ln, QStringLiteral("expected: sql DATABASE"));
                sqlDatabase = w[1];
                mode = Sql;
            }
            continue;
        }
        switch (mode) {
        case None:
            failRows(ln, QStringLiteral("row outside a block"));
        case RowsHeader: {
            TRowBlock& b = fr.blocks.last();
            // Cannot be null: the heading has already found this table, and the block holds the
            // names taken from that definition.
            const TTableDef* t = schema.Table(b.table, b.database);
            for (const QString& c : splitValues(line)) {
                const TColumnDef* col = t->Column(c);
                if (!col)
                    failRows(ln, QStringLiteral("table %1 has no column %2").arg(b.table, c));
                b.columns << col->name;
            }
            mode = Rows;
            break;
        }
        case Rows: {
            TRowBlock& b = fr.blocks.last();
            QStringList v = splitValues(line);
            if (v.size() != b.columns.size())
                failRows(ln, QStringLiteral("%1 values for %2 columns").arg(v.size()).arg(b.columns.size()));
            b.rows << v;
            // rows and lines grow together, so a value that fails to convert at insert time can
            // still be reported with its line in the text.
            b.lines << ln;
            break;
        }
        case Sql:
            fr.statements.append({sqlDatabase, line});
            break;
        }
    }
    return fr;
}

const TFirstRows& firstRows()
{
    // Parsed on the first call and shared afterwards. If the parse throws, the static stays
    // uninitialised and the next call tries again.
    static const TFirstRows fr = [] {
        Schema::Instance(); // makes sure the resources are registered
        QFile f(QStringLiteral(":/schema/firstrows.txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("first rows missing from the resources");
        return parseFirstRows(QString::fromUtf8(f.readAll()), Schema::Instance());
    }();
    return fr;
}

// Turns the text of one value into what is bound for a column of that kind. The marker \N is NULL
// for every kind; an empty value is NULL for numbers, amounts and dates but stays an empty string
// for text.
QVariant valueOf(const TColumnDef& c, const QString& v, int line)
{
    if (v == u"\\N")
        return QVariant(QMetaType::fromType<QString>());
    switch (c.kind) {
    case TFieldKind::Text:
        return v;
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
    case TFieldKind::Boolean: {
        if (v.isEmpty())
            return QVariant(QMetaType::fromType<int>());
        bool ok = false;
        int n = v.toInt(&ok);
        // Booleans are written as numbers, so 0 and 1 pass while 2 or "true" stops the build.
        if (!ok || (c.kind == TFieldKind::Boolean && n != 0 && n != 1))
            failRows(line, QStringLiteral("%1 is not a value of %2").arg(v, c.name));
        return n;
    }
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        if (v.isEmpty())
            return QVariant(QMetaType::fromType<qlonglong>());
        auto m = Money::Parse(v);
        if (!m)
            failRows(line, QStringLiteral("%1 is not a value of %2").arg(v, c.name));
        // Amounts, prices and counts are bound as the raw integer of Money, not as a decimal
        // number.
        return QVariant::fromValue<qlonglong>(m->raw());
    }
    case TFieldKind::Date: {
        if (v.isEmpty())
            return QVariant(QMetaType::fromType<QDateTime>());
        // Evaluated at each insert, not when the text is parsed: the cached rows keep the word
        // "now", so every database built gets its own time.
        if (v == u"now")
            return QDateTime::currentDateTime();
        QDateTime dt = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid())
            failRows(line, QStringLiteral("%1 is not a date and time for %2").arg(v, c.name));
        return dt;
    }
    }
    return v;
}

// Chooses both the tables to create and the first rows to insert. Were the two choices to differ,
// rows could be inserted into a table that was not created.
bool inDatabase(const QString& tableDatabase, const QString& kind, TEngine engine)
{
    if (tableDatabase == kind)
        return true;
    return kind == u"list" && engine == TEngine::Server && tableDatabase == u"serverlist";
}

void insertFirstRows(TAdoConnection& con, const QString& kind)
{
    const Schema& schema = Schema::Instance();
    const TFirstRows& fr = firstRows();
    // All blocks go in before any statement runs, so a statement can work on rows from a block
    // that stands below it in the text.
    for (const TRowBlock& b : fr.blocks) {
        if (!inDatabase(b.database, kind, con.Engine()))
            continue;
        const TTableDef* t = schema.Table(b.table, b.database);
        QStringList names;
        // The placeholders are numbered by column: three columns give "VALUES (:v0, :v1, :v2)",
        // and the parameters below are keyed v0 to v2 without the colon.
        for (int k = 0; k < b.columns.size(); ++k)
            names << QStringLiteral(":v%1").arg(k);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(b.table, b.columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        for (int r = 0; r < b.rows.size(); ++r) {
            TParams p;
            for (int k = 0; k < b.columns.size(); ++k)
                p.insert(QStringLiteral("v%1").arg(k), valueOf(*t->Column(b.columns[k]), b.rows[r][k], b.lines[r]));
            con.Execute(sql, p);
        }
    }
    for (const TStatement& s : fr.statements)
        if (inDatabase(s.database, kind, con.Engine()))
            con.Execute(s.sql);
}

// ------------------------------------------------------------ files

void removeIfExists(const QString& f)
{
    if (QFile::exists(f))
        QFile::remove(f);
}

// SQLite names its companion files by adding a suffix to the full file name, so "a.MDB" may have
// "a.MDB-wal" beside it.
void removeSqliteFiles(const QString& f)
{
    removeIfExists(f);
    removeIfExists(f + QStringLiteral("-wal"));
    removeIfExists(f + QStringLiteral("-shm"));
    removeIfExists(f + QStringLiteral("-journal"));
}

// Stays in the target's own folder because a rename cannot cross file systems. For "/d/a.MDB" the
// result looks like "/d/.a.MDB.0123456789ab.tmp", the twelve digits being random so that two runs
// do not share a name.
QString temporaryBeside(const QString& target)
{
    QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' +
           QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

// Puts `from` in the place of `to` in one step (POSIX rename replaces).
void replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    // The overload with an error code does not throw on a failed rename, so the message below can
    // name the target.
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    if (ec)
        throw std::runtime_error(
            QStringLiteral("cannot put %1 in place: %2").arg(to, QString::fromStdString(ec.message())).toStdString());
}

// `more` gets the open connection after the tables and first rows are committed and before the
// file takes its place, so whatever it adds is there when the target appears. An exception from
// it, as from any other step, removes the temporary files and is passed on.
template <class F>
void buildSqliteFile(const QString& fileName, const QString& kind, F&& more)
{
    const QString target = QFileInfo(fileName).absoluteFilePath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString tmp = temporaryBeside(target);
    removeSqliteFiles(tmp);
    try {
        {
            // The inner scope ends the connection before the rename and, after an exception,
            // before the handler removes the files.
            TAdoConnection con;
            TConnectionParams p;
            p.engine = TEngine::File;
            p.fileName = tmp;
            con.Open(p);
            BuildDatabase(con, kind);
            more(con);
            // A self-contained file: copies of it need no journal beside them.
            con.Execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
            // SQLite refuses VACUUM inside a transaction; BuildDatabase has committed its own by
            // now, and `more` must not leave one open.
            con.Execute(QStringLiteral("VACUUM"));
            con.Close();
        }
        // A journal left beside the old file would be replayed into the new one.
        removeIfExists(target + QStringLiteral("-wal"));
        removeIfExists(target + QStringLiteral("-shm"));
        replaceFile(tmp, target);
    } catch (...) {
        removeSqliteFiles(tmp);
        throw;
    }
}

// For names placed in a statement where no parameter can be bound. A quote inside is doubled: a"b
// becomes "a""b".
QString quoteIdent(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

} // namespace

// Works on the parsed first rows alone and needs no connection. All rows are gathered before
// filtering, so a parent may stand below its children. With rows (MainKey 7, UpKey 1, "FormA") and
// (MainKey 8, UpKey 7, "BtnB"), the parent "forma" gives key 7 and so the result "BtnB".
QStringList TemplateControlRights(const QString& parentName)
{
    const QString parent = parentName.trimmed();
    QList<QPair<int, QString>> rows; // UpKey, ModuleEnName of the control rows
    QList<int> parentKeys;
    for (const TRowBlock& b : firstRows().blocks) {
        if (b.table.compare(QStringLiteral("ZlFunModule"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype mainKey = b.columns.indexOf(QStringLiteral("MainKey"));
        const qsizetype upKey = b.columns.indexOf(QStringLiteral("UpKey"));
        const qsizetype name = b.columns.indexOf(QStringLiteral("ModuleEnName"));
        if (mainKey < 0 || upKey < 0 || name < 0)
            continue;
        for (const QStringList& r : b.rows) {
            if (r[name].compare(parent, Qt::CaseInsensitive) == 0)
                parentKeys << r[mainKey].toInt();
            // toInt gives 0 for \N or an empty UpKey, so such a row is a child only of a parent
            // whose MainKey also reads as 0.
            rows.append({r[upKey].toInt(), r[name]});
        }
    }
    QStringList out;
    for (const auto& [up, name] : rows)
        if (parentKeys.contains(up) && !out.contains(name))
            out << name;
    return out;
}

// Keeps the order of the schema, which is thus the order of creation and of the gap report. An
// unknown kind gives an empty list, not an error.
QList<TTableDef> TablesOfDatabase(const QString& kind, TEngine engine)
{
    QList<TTableDef> out;
    for (const TTableDef& t : Schema::Instance().Tables())
        if (inDatabase(t.database, kind, engine))
            out.append(t);
    return out;
}

void BuildDatabase(TAdoConnection& con, const QString& kind)
{
    const Schema& schema = Schema::Instance();
    const QList<TTableDef> tables = TablesOfDatabase(kind, con.Engine());
    // Checked before the transaction starts, so a mistyped kind fails with nothing written.
    if (tables.isEmpty())
        throw std::invalid_argument(QStringLiteral("no tables for a database of kind '%1'").arg(kind).toStdString());
    TTransaction tx(con);
    for (const QString& s : con.Dialect().Prelude())
        con.Execute(s);
    for (const TTableDef& t : tables)
        for (const QString& s : schema.CreateStatements(t, con.Engine()))
            con.Execute(s);
    insertFirstRows(con, kind);
    // The version table belongs to the account kind. Without this row a new set would count as
    // version 1, and UpgradeAccountSet would set about upgrading tables that are already current.
    if (kind == u"account")
        RecordSchemaVersion(con);
    tx.Commit();
}

void BuildSqliteDatabase(const QString& fileName, const QString& kind)
{
    buildSqliteFile(fileName, kind, [](TAdoConnection&) {});
}

void BuildServerDatabase(const TConnectionParams& params, const QString& kind)
{
    TAdoConnection con;
    con.Open(params);
    BuildDatabase(con, kind);
}

bool ListAccountSet(TAdoConnection& list, const QString& name, const QString& password, const QString& note)
{
    const QVariant n = list.Scalar(QStringLiteral("SELECT COUNT(*) FROM MultiDBTable WHERE DBName = :sName"),
                                   {{QStringLiteral("sName"), name}});
    // A row that exists keeps its password, note and time, so a repeated set-up changes nothing
    // for it.
    if (n.toInt() > 0)
        return false;
    list.Execute(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) "
                                "VALUES (:sName, :sData, :sPwd, :sNote)"),
                 {{QStringLiteral("sName"), name},
                  {QStringLiteral("sData"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                  {QStringLiteral("sPwd"), password},
                  {QStringLiteral("sNote"), note}});
    return true;
}

void StageProgramFolder(const QString& appDir)
{
    const QString data = QDir(appDir).absoluteFilePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const QString templ = data + u'/' + TemplateFileName;
    // Built first because the default account set below is a copy of it. Despite the .MDB ending,
    // these are SQLite files.
    BuildSqliteDatabase(templ, QStringLiteral("account"));

    const QString def = data + u'/' + DefaultAccountSetName + QStringLiteral(".MDB");
    // An existing set may hold the user's data, so it is neither rebuilt nor compared with the
    // template.
    if (!QFileInfo::exists(def)) {
        const QString tmp = temporaryBeside(def);
        // QFile::copy does not overwrite, so the name must be free. Copying under a temporary name
        // keeps a half-written file from bearing the final name, where the next run would take it
        // for a finished set.
        removeIfExists(tmp);
        if (!QFile::copy(templ, tmp))
            throw std::runtime_error(QStringLiteral("cannot copy the template to %1").arg(def).toStdString());
        try {
            replaceFile(tmp, def);
        } catch (...) {
            removeIfExists(tmp);
            throw;
        }
    }

    StageInstallSettings(appDir);
    const QString list = data + u'/' + AccountListFileName;
    const QString password = DefaultAccountSetPassword(appDir);
    // The default set is listed while the file still has its temporary name, so a new list appears
    // with that row already in it.
    if (!QFileInfo::exists(list))
        buildSqliteFile(list, QStringLiteral("list"), [&password](TAdoConnection& con) {
            ListAccountSet(con, DefaultAccountSetName, password, QStringLiteral("系统默认账套"));
        });
}

QStringList SetUpServer(const TConnectionParams& server, const QString& listDb, const QStringList& accountSets)
{
    TConnectionParams adminParams = server;
    adminParams.engine = TEngine::Server;
    // CREATE DATABASE has to be sent from a connection to some existing database; a PostgreSQL
    // server normally has this one from the start.
    adminParams.database = QStringLiteral("postgres");
    TAdoConnection admin;
    admin.Open(adminParams);

    QStringList created;
    auto ensure = [&](const QString& name, const QString& kind) {
        // Compares the name exactly, which fits the quoted name in CREATE DATABASE. Unquoted,
        // "Sales" would be stored as "sales", and the next run would not find it.
        const QVariant found = admin.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :sName"),
                                            {{QStringLiteral("sName"), name}});
        if (found.toInt() > 0)
            return;
        // PostgreSQL does not allow this inside a transaction, so a failed build cannot roll it
        // back and the handler below has to drop the database.
        admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(quoteIdent(name)));
        TConnectionParams p = adminParams;
        p.database = name;
        try {
            BuildServerDatabase(p, kind);
        } catch (...) {
            // A database without its tables would be skipped by the next run.
            try {
                // FORCE ends sessions still connected to the database, which would otherwise make
                // the drop fail.
                admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(name)));
            } catch (const EDatabaseError&) {
            }
            // Passes on the error of the build; one from the drop has been swallowed above so that
            // it does not hide the cause.
            throw;
        }
        created << name;
    };

    // Comes before the connection to listDb further down, which needs the database to exist.
    ensure(listDb, QStringLiteral("list"));
    for (const QString& a : accountSets)
        ensure(a, QStringLiteral("account"));

    TConnectionParams lp = adminParams;
    lp.database = listDb;
    TAdoConnection list;
    list.Open(lp);
    // The server is set up from the tools, not from a program folder: the
    // shipped default applies.
    const QString password = DefaultAccountSetPassword(QString());
    // Goes through all the names, not just those created now, so a set whose listing was missed by
    // an interrupted run is listed by the next.
    for (const QString& a : accountSets)
        ListAccountSet(list, a, password, QString());
    return created;
}

QList<TSchemaGap> AccountSetSchemaGaps(TAdoConnection& con)
{
    // Every column of every table in one statement; names compared in lower
    // case (the server keeps unquoted names so).
    QHash<QString, QSet<QString>> present;
    QSqlQuery q = con.Exec(con.Dialect().AllColumnsQuery());
    while (q.next())
        present[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower());
    // next() returns false at the end and on an error alike. A list cut short by an error would
    // make existing columns look missing.
    CheckReadEnd(con, q);
    // A column that a later version added is the upgrade's to add.
    const int stored = StoredSchemaVersion(con);
    QList<TSchemaGap> gaps;
    for (const TTableDef& t : TablesOfDatabase(QStringLiteral("account"), con.Engine())) {
        // Sets made before the version was kept lack its table; the upgrade
        // after the check adds it.
        if (t.name.compare(SchemaVersionTable, Qt::CaseInsensitive) == 0)
            continue;
        const auto it = present.constFind(t.name.toLower());
        // A missing table is a gap at any stored version: the upgrade adds columns and indexes,
        // but creates no table except the version's own.
        if (it == present.cend()) {
            gaps.append({t.name, {}});
            continue;
        }
        TSchemaGap gap{t.name, {}};
        // With a stored version of 2, an absent column added in 3 is no gap, since the upgrade
        // will add it; with a stored version of 3 the same absence is reported.
        for (const TColumnDef& c : t.columns)
            if (!it->contains(c.name.toLower()) && c.addedIn <= stored)
                gap.columns << c.name;
        if (!gap.columns.isEmpty())
            gaps.append(gap);
    }
    return gaps;
}

QString DescribeSchemaGaps(const QList<TSchemaGap>& gaps)
{
    constexpr qsizetype shown = 5;
    auto some = [](const QStringList& names) {
        QString s = names.mid(0, shown).join(QStringLiteral("、"));
        // The number counts all names, including the five shown: seven names give five and then "等
        // 7 个".
        if (names.size() > shown)
            s += QStringLiteral(" 等 %1 个").arg(names.size());
        return s;
    };
    QStringList tables;
    QStringList parts;
    qsizetype lacking = 0; // tables that lack columns
    // The count goes on after five tables have been described: seven tables lacking columns give
    // five parts, followed by one that states the total of 7.
    for (const TSchemaGap& g : gaps) {
        if (g.columns.isEmpty())
            tables << g.table;
        else if (++lacking <= shown)
            parts << QStringLiteral("表 %1 缺少字段 %2").arg(g.table, some(g.columns));
    }
    if (lacking > shown)
        parts << QStringLiteral("共 %1 个表缺少字段").arg(lacking);
    if (!tables.isEmpty())
        parts.prepend(QStringLiteral("缺少数据表：") + some(tables));
    return parts.join(QStringLiteral("；"));
}

QStringList ForeignSchemaObjects(TAdoConnection& con)
{
    if (con.Engine() != TEngine::File)
        return {};
    QSet<QString> defined; // the schema's index names, in lower case
    for (const TTableDef& t : TablesOfDatabase(QStringLiteral("account"), con.Engine()))
        for (const QString& s : Schema::Instance().CreateStatements(t, con.Engine())) {
            // Depends on CreateStatements putting single spaces between words and the name right
            // after INDEX: "CREATE INDEX ix_a ON ..." gives the third word, the UNIQUE form the
            // fourth. A change to that form would make the schema's own indexes count as foreign.
            const QStringList w = s.split(u' ');
            if (w.size() > 3 && w[0] == u"CREATE" && w[1] == u"INDEX")
                defined.insert(w[2].toLower());
            else if (w.size() > 4 && w[0] == u"CREATE" && w[1] == u"UNIQUE" && w[2] == u"INDEX")
                defined.insert(w[3].toLower());
        }
    // A set of an earlier version may hold plain indexes the schema has
    // given up; its upgrade drops them.
    const bool older = StoredSchemaVersion(con) < AccountSetSchemaVersion();
    QSqlQuery q = con.Exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                          "WHERE type IN ('trigger', 'view', 'index') ORDER BY type, name"));
    QStringList out;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        // Triggers and views are reported without a look at the schema; indexes alone are compared
        // with it. The ix_ exception ends once the set has the current version, and from then on
        // an unknown ix_ index is reported too.
        if (type == u"index") {
            // The engine's own indexes of unique columns have no text.
            if (q.value(2).isNull() || defined.contains(name.toLower()) ||
                (older && name.startsWith(QStringLiteral("ix_"), Qt::CaseInsensitive)))
                continue;
            out << QStringLiteral("索引 ") + name;
        } else {
            out << (type == u"trigger" ? QStringLiteral("触发器 ") : QStringLiteral("视图 ")) + name;
        }
    }
    // An error that ended the loop early must not pass for a short list, as objects not yet read
    // would go unreported.
    CheckReadEnd(con, q);
    return out;
}

QString DescribeForeignSchemaObjects(const QStringList& objects)
{
    if (objects.isEmpty())
        return {};
    constexpr qsizetype shown = 5;
    QString s = QStringLiteral("含有本程序未定义的") + objects.mid(0, shown).join(QStringLiteral("、"));
    // As in DescribeSchemaGaps, the number is the total: six objects give five names and then "等 6
    // 个对象".
    if (objects.size() > shown)
        s += QStringLiteral(" 等 %1 个对象").arg(objects.size());
    return s;
}

// The check uses the effective user, under which files are really opened, not the real one. A file
// that does not exist fails it too and gets the warning for the file.
QString AccountSetWriteWarning(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Asked of the system, never by opening the file: the account set is
    // open on the engine's connection, and closing any other descriptor of
    // the file would let go of every lock the engine holds on it.
    const bool fileWritable = ::faccessat(AT_FDCWD, QFile::encodeName(info.absoluteFilePath()).constData(), W_OK,
                                          AT_EACCESS) == 0;
    const bool folderWritable = FolderTakesFiles(info.absolutePath());
    if (fileWritable && folderWritable)
        return {};
    // When neither can be written, only the file is named; the advice that follows covers both.
    const QString what = !fileWritable ? QStringLiteral("账套文件不能写入") : QStringLiteral("账套文件所在的文件夹不能写入");
    return what + QStringLiteral("，本次只能查看数据，不能保存任何修改。请把账套文件及其所在文件夹设为可写（或请管理员修改权限）后重新启动程序。\n") +
           QDir::toNativeSeparators(info.absoluteFilePath());
}

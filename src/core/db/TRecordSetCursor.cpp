// Opening a record set and reading its rows: at once, or on demand through
// the engine's cursor (on the server a cursor of a reader connection's own
// transaction); the count and sums of what is not read yet.
#include "core/db/TRecordSetCursor.h"

#include "core/db/DbWork.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnectionCursor.h"
#include "core/db/TRecordSetReaders.h"
#include "core/db/TRecordSetStore.h"
#include "core/db/TRecordSetValues.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>
#include <optional>

namespace {

// Rows read in one step while all that is left of a result is read (the
// FETCH asked of the server, a FetchMore of FetchAll): the views hear of the
// rows a step at a time.
constexpr int kReadAllStep = 4096;

// A long read shows how many rows it has read every so many rows.
constexpr int kRowsPerProgress = 512;

// The server's error code (SQLSTATE) of a statement it cancelled on request
// (query_canceled).
constexpr QLatin1StringView kServerQueryCancelled("57014");

// Whether a server reads `sql` through a cursor: a query (SELECT, WITH,
// VALUES) that locks no rows; anything else runs as it is.
bool readsAsCursor(const QString& sql)
{
    static const QRegularExpression query(QStringLiteral(R"(^[\s(]*(SELECT|WITH|VALUES)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locking(QStringLiteral(R"(\bFOR\s+(NO\s+KEY\s+)?(UPDATE|SHARE|KEY\s+SHARE)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return query.match(sql).hasMatch() && !locking.match(sql).hasMatch();
}

// A cell as the engine returned it, in its field's kind. The types each
// engine gives for a kind (text as QString, money and integers as 64-bit
// integers, server timestamps as local date-times) are taken as they are;
// any other value goes through the general conversion.
QVariant cellFromDb(QVariant&& v, TFieldKind kind)
{
    if (v.isNull())
        return {};
    const int t = v.typeId();
    switch (kind) {
    case TFieldKind::Text:
        if (t == QMetaType::QString)
            return std::move(v);
        break;
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        if (t == QMetaType::LongLong)
            return record_set::moneyVar(Money::FromRaw(v.toLongLong()));
        break;
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        if (t == QMetaType::LongLong)
            return std::move(v);
        break;
    case TFieldKind::Date:
        if (t == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
                return std::move(v);
        }
        break;
    case TFieldKind::Boolean:
        break;
    }
    return RecordValueFromDb(v, kind);
}

} // namespace

void TRecordCursor::fetch(int rows)
{
    q = QSqlQuery();
    asked = rows;
    q = con->Exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(QLatin1String(kName)));
    unread = true;
}

TRecordCursor::~TRecordCursor()
{
    q = QSqlQuery();
    bool idle = !own;
    if (own && server)
        idle = EndServerCursor(*own);
    else if (own)
        // A result read without a cursor has the server stop the
        // statement rather than read the rest only to drop it.
        idle = done || own->StopResult(q);
    q = QSqlQuery();
    if (own && idle)
        record_set::keepReader(std::move(own));
}

TRecordSet::Row TRecordSet::readRow(const QSqlQuery& q, const QList<int>& columnOfField) const
{
    int stored = 0;
    for (int s : store_)
        if (s >= 0)
            stored = qMax(stored, s + 1);
    Row r(stored);
    for (int f = 0; f < fields_.size(); ++f) {
        const int s = store_[f];
        if (s < 0)
            continue;
        const int col = columnOfField[f];
        if (col >= 0)
            r[s] = cellFromDb(q.value(col), fields_[f].kind);
    }
    return r;
}

bool TRecordSet::CanFetchMore() const { return cursor_ && !cursor_->done; }

int TRecordSet::readBatch(int want)
{
    if (!cursor_ || cursor_->done)
        return 0;
    TRecordCursor& c = *cursor_;
    if (!c.firstDone && !c.q.isActive())
        throw EDatabaseError(QStringLiteral("读取数据时查询已中断，请刷新后重试。"));
    detachRows();
    if (c.firstDone) {
        const int got = readParts(want);
        if (c.done)
            cursor_.reset();
        return got;
    }
    TRowStore& store = *rows_;
    // Long work (a report's refresh, reading the rest) shows the rows read
    // so far and can be stopped between them.
    TDbWork* work = TDbWork::Current();
    int got = 0;
    while (c.server && !c.done && (want < 0 || got < want)) {
        if (!c.unread)
            c.fetch(want < 0 ? kReadAllStep : want - got);
        c.unread = false;
        int n = 0;
        while (c.q.next()) {
            for (const TRecordCursor::Cell& cell : c.cells)
                store.columns[size_t(cell.slot)].pushFromDb(c.q.value(cell.column), cellFromDb);
            ++store.count;
            ++got;
            ++n;
            if (work && store.count % kRowsPerProgress == 0)
                work->SetDone(store.count);
        }
        CheckReadEnd(*c.con, c.q);
        if (n < c.asked)
            c.done = true;
    }
    // The engine's steps between the rows (a grouping's next part) can be
    // stopped as the statement's first ones could.
    std::optional<TAdoConnection::TWatchedRead> watched;
    if (!c.server && work)
        watched.emplace(*c.con);
    while (!c.server && (want < 0 || got < want)) {
        if (!c.q.next()) {
            if (watched && watched->Cancelled()) {
                cursor_.reset(); // the engine stopped the statement
                throw ECancelled();
            }
            c.done = true;
            break;
        }
        for (const TRecordCursor::Cell& cell : c.cells)
            store.columns[size_t(cell.slot)].pushFromDb(c.q.value(cell.column), cellFromDb);
        ++store.count;
        ++got;
        if (work && store.count % kRowsPerProgress == 0)
            work->SetDone(store.count);
    }
    if (c.done && c.part < c.parts.size()) {
        // The first part has ended: the others' rows follow, each part's
        // once it has ended in its turn.
        if (!c.server) {
            try {
                CheckReadEnd(*c.con, c.q);
            } catch (...) {
                cursor_.reset(); // stops the other parts
                throw;
            }
        }
        c.firstDone = true;
        c.done = false;
        if (want < 0 || got < want)
            got += readParts(want < 0 ? -1 : want - got);
    }
    if (c.done) {
        std::shared_ptr<TRecordCursor> ended = std::move(cursor_);
        if (!ended->server && ended->parts.empty())
            CheckReadEnd(*ended->con, ended->q);
    }
    return got;
}

int TRecordSet::readParts(int want)
{
    TRecordCursor& c = *cursor_;
    TRowStore& store = *rows_;
    TDbWork* work = TDbWork::Current();
    int got = 0;
    while (c.part < c.parts.size() && (want < 0 || got < want)) {
        record_set::TPartRead& part = *c.parts[c.part];
        if (!part.Wait(work ? std::function<bool()>([work] { return work->PollInStatement(); })
                            : std::function<bool()>())) {
            cursor_.reset(); // stops the parts that still run
            throw ECancelled();
        }
        const std::vector<QList<QVariant>>* rows = nullptr;
        try {
            if (part.Unopened())
                part.ReadOn(*c.con);
            rows = &part.Rows();
        } catch (...) {
            cursor_.reset();
            throw;
        }
        if (!rows->empty() && part.ColumnCount() != c.columns) {
            cursor_.reset();
            throw EDatabaseError(QStringLiteral("分段读取的结果列数不一致"));
        }
        while (c.partRow < rows->size() && (want < 0 || got < want)) {
            const QList<QVariant>& r = (*rows)[c.partRow++];
            for (const TRecordCursor::Cell& cell : c.cells)
                store.columns[size_t(cell.slot)].pushFromDb(QVariant(r[cell.column]), cellFromDb);
            ++store.count;
            ++got;
            if (work && store.count % kRowsPerProgress == 0)
                work->SetDone(store.count);
        }
        if (c.partRow >= rows->size()) {
            c.parts[c.part].reset(); // its rows are held: let them go
            ++c.part;
            c.partRow = 0;
        }
    }
    c.done = c.part >= c.parts.size();
    return got;
}

int TRecordSet::FetchMore(int rows)
{
    if (!CanFetchMore())
        return 0;
    const int first = RecordCount();
    // The views hear of the rows once they are stored (also of those read
    // before a failure or 取消).
    struct Announce {
        TRecordSet* rs;
        int first;
        ~Announce()
        {
            if (rs->RecordCount() > first)
                Q_EMIT rs->RowsAppended(first, rs->RecordCount() - 1);
        }
    } announce{this, first};
    // A view that asks for more while a read lets the window messages
    // through (a server's fetch) waits for that read.
    if (reading_)
        return 0;
    reading_ = true;
    const auto done = qScopeGuard([this] { reading_ = false; });
    return readBatch(rows > 0 ? rows : qMax(batch_, 1));
}

void TRecordSet::FetchAll()
{
    if (!CanFetchMore())
        return;
    std::unique_ptr<TDbWork> own;
    if (TDbWork* work = TDbWork::Current())
        work->Check(); // a 取消 before the rest is read stops it
    else
        own = TDbWork::Begin(QStringLiteral("读取数据"), QStringLiteral("正在读取数据..."));
    while (CanFetchMore())
        FetchMore(kReadAllStep);
}

TRecordSet::TTotals TRecordSet::Totals(const QStringList& fields) const
{
    QList<int> idx;
    for (const QString& name : fields) {
        const int f = requireField(name);
        const TFieldKind k = fields_[f].kind;
        if (store_[f] < 0 || !(IsScaledKind(k) || record_set::isIntegerKind(k)))
            throw EDatabaseError(QStringLiteral("字段“%1”不能合计").arg(name));
        idx << f;
    }
    TTotals t;
    if (!CanFetchMore()) {
        t.count = RecordCount();
        for (int f : idx) {
            static const TColumnStore none;
            const TColumnStore& c = rows_ ? rows_->columns[size_t(store_[f])] : none;
            qint64 sum = 0;
            bool any = false;
            for (size_t r = 0; r < c.nums.size(); ++r)
                if (!c.nulls[r]) {
                    if (__builtin_add_overflow(sum, c.nums[r], &sum))
                        throw EDatabaseError(QStringLiteral("字段“%1”的合计超出范围").arg(fields_[f].name));
                    any = true;
                }
            t.sums << (any ? RecordValueFromDb(qlonglong(sum), fields_[f].kind) : QVariant());
        }
        return t;
    }
    if (totals_) {
        // The sums asked before, in whatever order the fields are asked now.
        const QStringList& had = totals_->first;
        bool all = true;
        for (const QString& name : fields)
            all = all && had.contains(name);
        if (all && (totals_->second.count >= 0 || !fields.isEmpty())) {
            TTotals kept;
            kept.count = totals_->second.count;
            for (const QString& name : fields)
                kept.sums << totals_->second.sums.value(int(had.indexOf(name)));
            return kept;
        }
    }
    // The page's own statement of the sums, when it names every field.
    QList<int> ownColumns;
    if (!totalsSql_.isEmpty() && !fields.isEmpty()) {
        const QStringList& named = totalsFields_;
        for (int f : idx)
            ownColumns << int(named.indexOf(fields_[f].name.toLower()));
        if (ownColumns.contains(-1))
            ownColumns.clear();
    }
    QString sql;
    if (!ownColumns.isEmpty()) {
        sql = totalsSql_;
    } else {
        QStringList select{QStringLiteral("COUNT(*)")};
        for (int f : idx)
            select << QStringLiteral("CAST(SUM(%1) AS BIGINT)").arg(quotedColumn(f));
        sql = QStringLiteral("SELECT %1 FROM (%2) q").arg(select.join(QStringLiteral(", ")), sql_);
    }
    // While the rows held are those of a server cursor's snapshot, the count
    // and sums are taken in it, so that they are those of the rows the
    // cursor gives, whatever was stored since; a failure (a sum out of
    // range) is undone to a savepoint, so the cursor reads on.
    TRecordCursor* c = cursor_.get();
    const bool inSnapshot = c->server && c->snapshot;
    TAdoConnection& on = inSnapshot ? *c->con : *con_;
    if (inSnapshot)
        on.Execute(QStringLiteral("SAVEPOINT jxc_totals"));
    try {
        QSqlQuery q = on.Exec(sql, ownColumns.isEmpty() ? params_ : totalsParams_);
        if (!q.next()) {
            CheckReadEnd(on, q);
            throw EDatabaseError(QStringLiteral("合计没有返回结果"));
        }
        if (ownColumns.isEmpty()) {
            t.count = q.value(0).toLongLong();
            for (int i = 0; i < idx.size(); ++i)
                t.sums << RecordValueFromDb(q.value(i + 1), fields_[idx[i]].kind);
        } else {
            t.count = -1; // not counted: TotalCount asks the query
            for (int i = 0; i < idx.size(); ++i)
                t.sums << RecordValueFromDb(q.value(ownColumns[i]), fields_[idx[i]].kind);
        }
    } catch (const EDatabaseError& e) {
        if (inSnapshot && !e.IsConnectionLost() && e.Kind() != TDbErrorKind::Cancelled)
            QSqlQuery(on.Database()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT jxc_totals"));
        throw;
    } catch (...) {
        if (inSnapshot)
            QSqlQuery(on.Database()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT jxc_totals"));
        throw;
    }
    totals_ = std::pair{fields, t};
    return t;
}

qint64 TRecordSet::TotalCount() const
{
    if (!CanFetchMore())
        return RecordCount();
    // The sums' statement counted the rows too, in the same snapshot.
    if (totals_ && totals_->second.count >= 0)
        return totals_->second.count;
    const std::optional<std::pair<QStringList, TTotals>> sums = totals_;
    const qint64 n = Totals({}).count;
    if (sums) {
        totals_ = sums;
        totals_->second.count = n;
    }
    return n;
}

void TRecordSet::SetTotalsQuery(const QString& sql, const QStringList& fields, const TParams& params)
{
    totalsSql_ = sql;
    totalsFields_.clear();
    for (const QString& f : fields)
        totalsFields_ << f.toLower();
    totalsParams_ = params;
    totals_.reset();
}


void TRecordSet::openText(TAdoConnection& con, const QString& wholeSql, const TParams& wholeParams,
                          const std::vector<TPart>* parts)
{
    Q_EMIT AboutToReset();
    clearData();
    con_ = &con;
    sql_ = wholeSql;
    params_ = wholeParams;
    // A result in parts: the first read here, the others started first so
    // that they run meanwhile.
    const QString& execSql = parts ? parts->front().sql : wholeSql;
    const TParams& params = parts ? parts->front().params : wholeParams;
    try {
        auto cursor = std::make_shared<TRecordCursor>();
        cursor->con = &con;
        if (parts)
            for (size_t i = 1; i < parts->size(); ++i)
                cursor->parts.push_back(std::make_unique<record_set::TPartRead>(
                    record_set::readerName(con), con.Params(), (*parts)[i].sql, (*parts)[i].params));
        if (batch_ > 0 && con.Engine() == TEngine::Server) {
            // A server reads a result on demand only on a connection that
            // runs nothing else meanwhile.
            auto fresh = [&] { return record_set::openReader(record_set::readerName(con), con.Params()); };
            const bool asCursor = readsAsCursor(execSql);
            auto start = [&] {
                TAdoConnection& reader = *cursor->con;
                if (!asCursor) {
                    cursor->q = reader.Exec(execSql, params);
                    return;
                }
                cursor->server = true;
                try {
                    DeclareServerCursor(reader, QLatin1String(TRecordCursor::kName), execSql, params);
                } catch (const EDatabaseError& e) {
                    // A text the server takes as a statement but not as the
                    // query of a cursor runs as it is, and says why it fails.
                    if (e.IsConnectionLost() || e.Kind() == TDbErrorKind::Cancelled || !EndServerCursor(reader))
                        throw;
                    cursor->server = false;
                    cursor->q = reader.Exec(execSql, params);
                    return;
                }
                cursor->fetch(batch_);
                cursor->snapshot = true;
            };
            cursor->own = record_set::takeReader(con.Params());
            const bool kept = cursor->own != nullptr;
            if (!kept)
                cursor->own = fresh();
            cursor->con = cursor->own.get();
            try {
                start();
            } catch (const EDatabaseError& e) {
                // A kept connection the server has ended meanwhile, or one
                // whose cancel of a statement reached the server only now:
                // the statement once more on a new one.
                const bool lateCancel =
                    e.Kind() != TDbErrorKind::Cancelled && e.NativeCode() == kServerQueryCancelled;
                if (!kept || !(e.IsConnectionLost() || lateCancel))
                    throw;
                cursor->q = QSqlQuery();
                if (cursor->server)
                    EndServerCursor(*cursor->own);
                cursor->server = false;
                cursor->own = fresh();
                cursor->con = cursor->own.get();
                start();
            }
        } else {
            cursor->q = cursor->con->Exec(execSql, params);
        }
        buildFields(cursor->q.record(), execSql);
        cursor->columns = cursor->q.record().count();
        QList<int> columns = store_; // the query's columns in field order
        appendCalcFields();
        columns.resize(fields_.size(), -1);
        for (int f = 0; f < fields_.size(); ++f)
            if (store_[f] >= 0 && columns[f] >= 0)
                cursor->cells.push_back({store_[f], columns[f], fields_[f].kind});
        makeStore();
        cursor_ = std::move(cursor);
        {
            reading_ = true;
            const auto done = qScopeGuard([this] { reading_ = false; });
            readBatch(batch_ > 0 ? batch_ : -1);
        }
        active_ = true;
    } catch (...) {
        clearData();
        Q_EMIT WasReset();
        Q_EMIT CurrentChanged(-1);
        throw;
    }
    if (!IsEmpty()) {
        cur_ = 0;
        bof_ = true;
        eof_ = false;
    }
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(cur_);
}

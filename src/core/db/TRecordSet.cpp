// The record set itself: its fields, the rows it holds, the current row, and
// the changes made in memory. Its other parts have files of their own:
// values and TField (TRecordSetValues.cpp), the rows column by column
// (TRecordSetStore.h), opening and reading on demand (TRecordSetCursor.cpp),
// the server's reader connections (TRecordSetReaders.cpp), sorting
// (TRecordSetSort.cpp).
#include "core/db/TRecordSet.h"

#include "core/db/TRecordSetCursor.h"
#include "core/db/TRecordSetStore.h"
#include "core/db/TRecordSetValues.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace {

// The first place where `text` holds `word` as a whole word (letter case
// ignored; word boundaries as a regular expression's \b takes them, a
// letter, digit or underscore of any script being a word character), as
// the text spells it there; `word` itself when it stands nowhere.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }
bool boundaryAt(const QString& text, qsizetype pos)
{
    // The ends of the text count as non-word neighbours, so a word at the very start or end of the
    // text still has its boundary there.
    const bool before = pos > 0 && isWordChar(text.at(pos - 1));
    const bool after = pos < text.size() && isWordChar(text.at(pos));
    return before != after;
}
QString spellingInText(const QString& text, const QString& word)
{
    if (word.isEmpty())
        return word;
    // A hit inside a longer word is passed over: in "SpCount, Count" the word "count" is first met
    // within "SpCount", where 'p' and 'C' are both word characters, and the later "Count" is
    // returned. A name ending in a sign, such as "count(*)" before a space, has no boundary at its
    // end and comes back as it was given.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
        if (boundaryAt(text, at) && boundaryAt(text, at + word.size()))
            return text.mid(at, word.size());
    return word;
}

QString fold(const QString& s) { return s.toCaseFolded(); }

// The spelling of a column name as the schema writes it, so that a server
// that folds names to lower case still gives "BillCode".
QString schemaSpelling(const QString& name)
{
    // Built on the first call and kept for the life of the program. A schema that raises leaves
    // the names gathered up to then, and it is not asked again. Where tables spell one name
    // differently, the last one read wins.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        try {
            for (const TTableDef& t : Schema::Instance().Tables())
                for (const TColumnDef& c : t.columns)
                    h.insert(fold(c.name), c.name);
        } catch (const std::exception&) {
        }
        return h;
    }();
    // An unknown name gives an empty string, which tells buildFields to look into the query text
    // instead.
    return names.value(fold(name));
}

// Empty both for a column the schema does not know and for a schema that raises; buildFields then
// falls back on the driver's type.
std::optional<TFieldKind> schemaKind(const QString& name)
{
    try {
        bool known = false;
        TFieldKind k = Schema::Instance().KindOfColumn(name, &known);
        if (known)
            return k;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Money, Price and Count cannot come from here, since a driver type does not tell a scaled count
// from a plain number. A query column gets these kinds from the schema or from SetFieldKind.
TFieldKind kindOfType(int t)
{
    if (t == QMetaType::Bool)
        return TFieldKind::Boolean;
    if (record_set::isIntegral(t) || record_set::isFloating(t))
        return TFieldKind::Integer;
    if (t == QMetaType::QDate || t == QMetaType::QDateTime)
        return TFieldKind::Date;
    return TFieldKind::Text;
}

EDatabaseError noField(const QString& name)
{
    return EDatabaseError(QStringLiteral("字段“%1”不存在").arg(name));
}

EDatabaseError notOpen() { return EDatabaseError(QStringLiteral("记录集未打开")); }

// Rows read in one step (at least) while Locate looks for a record among
// those not read yet.
constexpr int kLocateStep = 1024;

} // namespace

// ---------------------------------------------------------------------------
// TRecordSet: the fields of an opening and the store of its rows

TRecordSet::TRecordSet(QObject* parent) : QObject(parent) {}

TRecordSet::~TRecordSet()
{
    // The signals go out while the object is still a whole TRecordSet, so that listeners can let
    // go of its rows before they vanish. A set that holds nothing ends silently.
    if (!fields_.isEmpty() || RecordCount() > 0) {
        Q_EMIT AboutToReset();
        clearData();
        Q_EMIT WasReset();
    }
}

// Drops what belongs to one opening and emits nothing: the callers put AboutToReset and WasReset
// around it. The field settings, the calculated field definitions, the connection, the query text
// and its parameters stay, which is what lets Requery open the set again after Close.
void TRecordSet::clearData()
{
    active_ = false;
    fields_.clear();
    store_.clear();
    calc_.clear();
    index_.clear();
    columns_.clear();
    // Releases this set's share of the rows; contents handed out by Contents() keep theirs alive.
    rows_.reset();
    cursor_.reset();
    engineSorted_ = false;
    totals_.reset();
    totalsSql_.clear();
    totalsFields_.clear();
    totalsParams_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    sort_.clear();
}

int TRecordSet::RecordCount() const { return rows_ ? rows_->count : 0; }

// Must run before every change to the rows. The store may be shared with contents taken by
// Contents(), and a change made without the copy would show up in them too. A set without a store,
// as after CreateDataSet, gets an empty one here.
void TRecordSet::detachRows()
{
    if (!rows_)
        makeStore();
    else if (rows_.use_count() > 1)
        rows_ = std::make_shared<TRowStore>(*rows_);
}

void TRecordSet::makeStore()
{
    auto store = std::make_shared<TRowStore>();
    int slots = 0;
    // The width is the highest slot plus one, not the number of fields: calculated fields have
    // slot -1, and one that took over a query column leaves its slot unused. With slots 0, -1, 2
    // the store gets three columns, and column 1 keeps its default kind.
    for (int s : store_)
        slots = qMax(slots, s + 1);
    store->columns.resize(size_t(slots));
    for (int f = 0; f < fields_.size(); ++f)
        if (store_[f] >= 0)
            store->columns[size_t(store_[f])].kind = fields_[f].kind;
    rows_ = std::move(store);
}

void TRecordSet::applySettings(TFieldDef& def) const
{
    auto it = settings_.constFind(fold(def.name));
    if (it == settings_.cend())
        return;
    // A calculated field keeps the kind of its definition; a kind set by SetFieldKind counts for
    // stored fields alone.
    if (it->kind && !def.calculated)
        def.kind = *it->kind;
    if (it->caption)
        def.caption = *it->caption;
    if (it->displayFormat)
        def.displayFormat = *it->displayFormat;
    if (it->boolTexts) {
        def.trueText = it->boolTexts->first;
        def.falseText = it->boolTexts->second;
    }
}

// Appends one field for each column of the result, with the column's position as its slot.
// fields_, store_ and calc_ are parallel lists and must grow together; columns_ keeps the raw
// names and has no entries for the calculated fields added later.
void TRecordSet::buildFields(const QSqlRecord& rec, const QString& sql)
{
    QSet<QString> taken;
    for (int i = 0; i < rec.count(); ++i) {
        const QString raw = rec.fieldName(i);
        QString name = schemaSpelling(raw);
        if (name.isEmpty()) {
            // An alias or a computed column: spelled as the query text writes it.
            name = spellingInText(sql, raw);
        }
        // Names must be unique without regard to case, because the index is keyed by the folded
        // name. Three columns called "Name" become "Name", "Name_1" and "Name_2".
        if (taken.contains(fold(name))) {
            int n = 1;
            while (taken.contains(fold(name + u'_' + QString::number(n))))
                ++n;
            name += u'_' + QString::number(n);
        }
        taken.insert(fold(name));

        TFieldDef def;
        def.name = name;
        def.caption = name;
        // The schema's kind goes before the driver's type, and applySettings below may still
        // replace either.
        if (auto k = schemaKind(name))
            def.kind = *k;
        else
            def.kind = kindOfType(rec.field(i).metaType().id());
        applySettings(def);
        fields_.append(def);
        store_.append(i);
        calc_.append(TCalcFn());
        columns_.append(raw);
    }
}

void TRecordSet::appendCalcFields()
{
    // FieldIndex reads the index, so it has to match the query's fields before the definitions are
    // looked up.
    rebuildIndex();
    for (const CalcDef& c : calcDefs_) {
        // A definition named like an existing field takes that field over in its place: its slot
        // becomes -1 and Value then calls the function instead of reading the store. Other
        // definitions are appended at the end. Running this again on an open set therefore adds no
        // field twice.
        int f = FieldIndex(c.name);
        if (f < 0) {
            TFieldDef def;
            def.name = c.name;
            def.caption = c.name;
            fields_.append(def);
            store_.append(-1);
            calc_.append(TCalcFn());
            f = int(fields_.size()) - 1;
        }
        fields_[f].calculated = true;
        fields_[f].kind = c.kind;
        store_[f] = -1;
        calc_[f] = c.fn;
        applySettings(fields_[f]);
        index_.insert(fold(c.name), f);
    }
}

void TRecordSet::rebuildIndex()
{
    // Filled from the last field to the first, so that of several fields with one name the first
    // is found. This matters for CreateDataSet, which takes the names as they are given.
    index_.clear();
    for (int f = int(fields_.size()) - 1; f >= 0; --f)
        index_.insert(fold(fields_[f].name), f);
}

void TRecordSet::Open(TAdoConnection& con, const QString& sql, const TParams& params)
{
    openText(con, sql, params);
}

void TRecordSet::OpenParts(TAdoConnection& con, const QString& sql, const TParams& params,
                           const std::vector<TPart>& parts)
{
    // With fewer than two parts there is nothing to put together, and the one part, or the whole
    // query, is opened as an ordinary text.
    if (parts.size() < 2) {
        openText(con, parts.empty() ? sql : parts.front().sql, parts.empty() ? params : parts.front().params);
        // Requery must run the whole query, not the single part just opened.
        sql_ = sql;
        params_ = params;
        return;
    }
    openText(con, sql, params, &parts);
}

void TRecordSet::Requery()
{
    // There is no connection before the first opening or after CreateDataSet. After Close the
    // connection is still known, so a closed set can be queried again.
    if (!con_)
        throw notOpen();
    // Place and sorting are copied first, because clearData resets both members.
    const int keep = cur_;
    const QString sort = sort_;
    const QString order = engineSorted_ ? engineOrder(parseSort(sort)) : QString();
    if (!order.isEmpty())
        openSorted(sort, order); // in the order the engine gave before
    else
        Open(*con_, sql_, params_);
    // Sorted here only when the rows did not already come in this order from the engine.
    if (!sort.isEmpty() && order.isEmpty())
        Sort(sort);
    // The place is kept by row number, not by key, and within the rows held after the opening:
    // with row 7 current before and 5 rows now, row 4 becomes current.
    if (keep >= 0 && !IsEmpty())
        SetCurrentRow(qMin(keep, RecordCount() - 1));
}

TRecordSet::TContents TRecordSet::Contents() const
{
    // The values are matched to the members of TContents by position, so both orders must change
    // together. The rows are shared, not copied; detachRows makes the copy when either side
    // changes them.
    return {active_, con_,   sql_, params_, fields_, store_, calc_,         index_,
            columns_, rows_, cursor_, cur_,  eof_,   bof_,   sort_, engineSorted_, totalsSql_, totalsFields_, totalsParams_};
}

// Puts back the state taken by Contents(). The field settings and calculated field definitions are
// not part of it and stay as they are now.
void TRecordSet::RestoreContents(const TContents& kept)
{
    Q_EMIT AboutToReset();
    active_ = kept.active;
    con_ = kept.con;
    sql_ = kept.sql;
    params_ = kept.params;
    fields_ = kept.fields;
    store_ = kept.store;
    calc_ = kept.calc;
    index_ = kept.index;
    columns_ = kept.columns;
    rows_ = kept.rows;
    cursor_ = kept.cursor;
    engineSorted_ = kept.engineSorted;
    // Totals worked out for the contents being replaced must not be shown for the restored ones.
    totals_.reset();
    totalsSql_ = kept.totalsSql;
    totalsFields_ = kept.totalsFields;
    totalsParams_ = kept.totalsParams;
    cur_ = kept.cur;
    eof_ = kept.eof;
    bof_ = kept.bof;
    sort_ = kept.sort;
    Q_EMIT WasReset();
    // Sent even when the row number is the same as before, since another record may stand there.
    Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::Close()
{
    // Closing a closed set sends no signals.
    if (!active_ && fields_.isEmpty())
        return;
    Q_EMIT AboutToReset();
    clearData();
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(-1);
}

// Opens the set on rows kept in memory alone, without a query. No store is made yet: RecordCount
// gives 0 without one, and the first change creates it through detachRows.
void TRecordSet::CreateDataSet(const QList<TFieldDef>& fields)
{
    Q_EMIT AboutToReset();
    clearData();
    con_ = nullptr;
    sql_.clear();
    params_.clear();
    int s = 0;
    for (TFieldDef def : fields) {
        // Each field given here gets a slot for its values; calculated fields come in through
        // AddCalcField.
        def.calculated = false;
        if (def.caption.isEmpty())
            def.caption = def.name;
        applySettings(def);
        fields_.append(def);
        store_.append(s++);
        calc_.append(TCalcFn());
    }
    appendCalcFields();
    active_ = true;
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(-1);
}

// ---------------------------------------------------------------------------
// fields

int TRecordSet::FieldIndex(const QString& name) const { return index_.value(fold(name), -1); }

QStringList TRecordSet::FieldNames() const
{
    QStringList l;
    for (const TFieldDef& d : fields_)
        l << d.name;
    return l;
}

// For callers that cannot go on without the field: it raises, where FindField and FieldAt hand
// back an empty TField.
int TRecordSet::requireField(const QString& name) const
{
    int f = FieldIndex(name);
    if (f < 0)
        throw noField(name);
    return f;
}

TField TRecordSet::FieldByName(const QString& name) const { return TField(this, requireField(name), -1); }

TField TRecordSet::FindField(const QString& name) const
{
    int f = FieldIndex(name);
    return f < 0 ? TField() : TField(this, f, -1);
}

TField TRecordSet::FieldAt(int row, const QString& name) const
{
    int f = FieldIndex(name);
    // A negative row becomes 0, so that it is not mistaken for the -1 that FieldByName and
    // FindField pass in place of a row.
    return f < 0 ? TField() : TField(this, f, qMax(row, 0));
}

// Makes the entry when there is none, so a setting may be given before the set is opened. It is
// kept by folded name and applied again by applySettings at each building of the fields.
TRecordSet::FieldSettings& TRecordSet::settingsFor(const QString& name) { return settings_[fold(name)]; }

// Changes the kind of a field also while rows are held: the values already read are converted, and
// the cursor is told the new kind for those still to come.
void TRecordSet::SetFieldKind(const QString& name, TFieldKind kind)
{
    settingsFor(name).kind = kind;
    const int f = FieldIndex(name);
    if (f < 0 || fields_[f].calculated || fields_[f].kind == kind)
        return;
    const TFieldKind old = fields_[f].kind;
    fields_[f].kind = kind;
    if (rows_) {
        // Has to come before the reference below is taken, which would otherwise point into a
        // store shared with others.
        detachRows();
        TColumnStore& from = rows_->columns[size_t(store_[f])];
        TColumnStore to;
        to.kind = kind;
        to.reserve(from.size());
        for (size_t r = 0; r < from.size(); ++r) {
            QVariant v = from.get(r);
            // A scaled value is held as Money, but RecordValueFromDb expects what the database
            // stores, so it is turned back into its raw count before the new kind is applied.
            if (IsScaledKind(old) && v.isValid())
                v = qlonglong(v.value<Money>().raw()); // back to the stored count
            to.push(RecordValueFromDb(v, kind));
        }
        from = std::move(to);
    }
    // Without this, rows read later would arrive in the old kind and the column would hold a
    // mixture.
    if (cursor_)
        for (TRecordCursor::Cell& c : cursor_->cells)
            if (c.slot == store_[f])
                c.kind = kind;
    Q_EMIT FieldChanged(f);
}

void TRecordSet::SetFieldCaption(const QString& name, const QString& caption)
{
    settingsFor(name).caption = caption;
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].caption = caption;
        Q_EMIT FieldChanged(f);
    }
}

void TRecordSet::SetDisplayFormat(const QString& name, const QString& format)
{
    settingsFor(name).displayFormat = format;
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].displayFormat = format;
        Q_EMIT FieldChanged(f);
    }
}

void TRecordSet::SetBoolTexts(const QString& name, const QString& trueText, const QString& falseText)
{
    settingsFor(name).boolTexts = qMakePair(trueText, falseText);
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].trueText = trueText;
        fields_[f].falseText = falseText;
        Q_EMIT FieldChanged(f);
    }
}

// The definition outlives the opening: it is applied again at each one. A second call with the
// same name, in any letter case, replaces the first.
void TRecordSet::AddCalcField(const QString& name, TFieldKind kind, TCalcFn fn)
{
    auto it = std::find_if(calcDefs_.begin(), calcDefs_.end(),
                           [&](const CalcDef& c) { return fold(c.name) == fold(name); });
    if (it != calcDefs_.end()) {
        it->kind = kind;
        it->fn = std::move(fn);
    } else {
        calcDefs_.append(CalcDef{name, kind, std::move(fn)});
    }
    if (!active_)
        return;
    // Announced as a reset because the number of fields may grow under the listeners.
    Q_EMIT AboutToReset();
    appendCalcFields();
    Q_EMIT WasReset();
}

void TRecordSet::AddPayFields()
{
    // Captured by value below, since the functions stay in calcDefs_ long after this call has
    // returned. They read through FieldAt with the row they are given, so they work for rows other
    // than the current one.
    auto money = [](const TRecordSet& rs, int row, const char* name) {
        return rs.FieldAt(row, QString::fromLatin1(name)).AsMoney();
    };
    AddCalcField(QStringLiteral("GetPay"), TFieldKind::Money, [money](const TRecordSet& rs, int row) {
        return QVariant::fromValue(money(rs, row, "BillMoney") - money(rs, row, "NotGetMoney"));
    });
    // With BillMoney 100, NotGetMoney 10 and GetedMoney 60, GetPay is 90 and NoPay is 30.
    AddCalcField(QStringLiteral("NoPay"), TFieldKind::Money, [money](const TRecordSet& rs, int row) {
        return QVariant::fromValue(money(rs, row, "BillMoney") - money(rs, row, "NotGetMoney") -
                                   money(rs, row, "GetedMoney"));
    });
}

// ---------------------------------------------------------------------------
// rows

QVariant TRecordSet::Value(int row, int field) const
{
    // An unknown field name arrives here as index -1 from FieldIndex, so reading it by name gives
    // a null value and does not raise.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= fields_.size())
        return {};
    const int s = store_[field];
    if (s >= 0)
        return rows_->get(row, s);
    if (!calc_[field])
        return {};
    try {
        // Worked out anew at each call, so it follows changes of the fields it reads. The function
        // may read other calculated fields but not its own, which would call itself without end.
        // When it raises, the value is null.
        return RecordValueFromUser(calc_[field](*this, row), fields_[field].kind);
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TRecordSet::Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }

QString TRecordSet::DisplayText(int row, int field) const
{
    if (field < 0 || field >= fields_.size())
        return {};
    return RecordDisplayText(Value(row, field), fields_[field]);
}

// Moves the row number alone; setting bof_ and eof_ is left to the callers. CurrentChanged is sent
// only for a different number.
void TRecordSet::setCurrent(int row, bool notify)
{
    const bool changed = row != cur_;
    cur_ = row;
    if (notify && changed)
        Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::First()
{
    setCurrent(IsEmpty() ? -1 : 0);
    bof_ = true;
    eof_ = IsEmpty();
}

void TRecordSet::Last()
{
    // Without reading the rest first, this would stop at the last row of the batches read so far.
    FetchAll();
    setCurrent(RecordCount() - 1);
    eof_ = true;
    bof_ = IsEmpty();
}

// Past the last row the current row stays where it is and only eof_ tells the end. With three
// rows, First and two calls lead to row 2; the third call leaves row 2 current and sets eof_,
// which ends a loop over the rows.
void TRecordSet::Next()
{
    if (IsEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    if (cur_ >= RecordCount() - 1 && CanFetchMore())
        FetchMore();
    if (cur_ < RecordCount() - 1) {
        setCurrent(cur_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void TRecordSet::Prior()
{
    if (IsEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    // Rows are read from the front, so going back needs no fetching.
    if (cur_ > 0) {
        setCurrent(cur_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

void TRecordSet::SetCurrentRow(int row)
{
    if (row >= RecordCount() && CanFetchMore())
        FetchMore(row - RecordCount() + 1);
    if (IsEmpty()) {
        setCurrent(-1);
        eof_ = bof_ = true;
        return;
    }
    // A number outside the rows is moved to the nearest one, so a row beyond the end of the result
    // gives the last row.
    setCurrent(qBound(0, row, RecordCount() - 1));
    // Both flags are cleared even on the first or last row, unlike after First and Last.
    eof_ = bof_ = false;
}

namespace {

bool sameValue(const QVariant& have, const QVariant& want, const TFieldDef& def)
{
    const bool haveNull = !have.isValid() || have.isNull();
    // Looking for null finds null values and nothing else, also in text fields.
    if (!want.isValid() || want.isNull())
        return haveNull;
    // Text is compared without regard to case, and a null text counts as an empty one, so looking
    // for "" finds both.
    if (def.kind == TFieldKind::Text)
        return QString::compare(haveNull ? QString() : have.toString(), record_set::textOf(want), Qt::CaseInsensitive) == 0;
    if (haveNull)
        return false;
    // A wanted day without a time matches any time on that day.
    if (def.kind == TFieldKind::Date && want.typeId() == QMetaType::QDate)
        return have.toDateTime().date() == want.toDate();
    const QVariant w = RecordValueFromUser(want, def.kind);
    // A wanted value that cannot be turned into the field's kind matches no row.
    if (!w.isValid())
        return false;
    switch (def.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        return have.value<Money>() == w.value<Money>();
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return have.toLongLong() == w.toLongLong();
    case TFieldKind::Date:
        return have.toDateTime() == w.toDateTime();
    case TFieldKind::Boolean:
        return have.toBool() == w.toBool();
    case TFieldKind::Text:
        break;
    }
    return false;
}

} // namespace

// Searches the rows already held and reads no more; Locate does the reading on. Returns -1 when
// nothing matches or the two lists do not fit together. An unknown field raises, even with no
// rows.
int TRecordSet::FindRow(const QStringList& fields, const QVariantList& values, int from) const
{
    if (fields.size() != values.size() || fields.isEmpty())
        return -1;
    QList<int> idx;
    for (const QString& f : fields)
        idx << requireField(f);
    for (int r = qMax(0, from); r < RecordCount(); ++r) {
        bool all = true;
        for (int i = 0; i < idx.size() && all; ++i)
            all = sameValue(Value(r, idx[i]), values[i], fields_[idx[i]]);
        if (all)
            return r;
    }
    return -1;
}

// On a miss the current row and the flags stay as they were, but by then the whole result has been
// read and is held.
bool TRecordSet::Locate(const QStringList& fields, const QVariantList& values)
{
    int r = FindRow(fields, values);
    // Not among the rows read: read on, batch by batch, until it comes.
    while (r < 0 && CanFetchMore()) {
        // Only the rows just added are searched, as those before were already found not to match.
        const int from = RecordCount();
        FetchMore(qMax(batch_, kLocateStep));
        r = FindRow(fields, values, from);
    }
    if (r < 0)
        return false;
    setCurrent(r);
    eof_ = bof_ = false;
    return true;
}

bool TRecordSet::Locate(const QString& field, const QVariant& value)
{
    return Locate(QStringList{field}, QVariantList{value});
}

namespace {

// The rows held no longer are those of the cursor's snapshot: the footer's
// count and sums come from the data as stored now.
void leaveSnapshot(const std::shared_ptr<TRecordCursor>& cursor)
{
    if (cursor)
        cursor->snapshot = false;
}

} // namespace

// Brings one row in line with the database: a record found replaces its row or is appended, and
// one no longer found has its row removed. Returns the row's index, or -1 when the record is gone.
int TRecordSet::RefreshRow(TAdoConnection& con, const QString& keyField, const QVariant& keyValue, const QString& sql,
                           const TParams& params)
{
    if (!active_)
        throw notOpen();
    // Checked before the query runs, so an unknown key field costs no round trip.
    requireField(keyField);
    QSqlQuery q = con.Exec(sql, params);
    const QSqlRecord rec = q.record();
    QHash<QString, int> columnOf;
    // Filled backwards, so that of two columns with the same name the first one counts.
    for (int i = rec.count() - 1; i >= 0; --i)
        columnOf.insert(fold(rec.fieldName(i)), i);
    // Columns are matched by name, so the query may give them in another order than the opening
    // did. -1 marks calculated fields and those the query does not return.
    QList<int> columns;
    for (const TFieldDef& d : fields_)
        columns << (d.calculated ? -1 : columnOf.value(fold(d.name), -1));

    const bool found = q.next();
    int row = FindRow({keyField}, {keyValue});
    if (row < 0 && CanFetchMore()) {
        // It may be among the rows not read yet: read them, so that it is
        // neither appended twice nor left there when it is gone.
        Row r = found ? readRow(q, columns) : Row();
        FetchAll();
        row = FindRow({keyField}, {keyValue});
        if (!found) {
            if (row >= 0)
                DeleteRow(row);
            return -1;
        }
        return placeRow(row, std::move(r));
    }
    if (!found) {
        if (row >= 0)
            DeleteRow(row);
        return -1;
    }
    return placeRow(row, readRow(q, columns));
}

// Replaces the given row, or appends when it is negative, and makes the result current. A new row
// goes to the end whatever the sorting. The copy must be detached and the totals dropped before
// anything changes.
int TRecordSet::placeRow(int row, const Row& r)
{
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    if (row >= 0) {
        rows_->setRow(row, r);
        Q_EMIT RowChanged(row);
        SetCurrentRow(row);
        return row;
    }
    const int at = RecordCount();
    // Sent before the store grows and answered by RowInserted after it, so that listeners see the
    // old count first and the new one second.
    Q_EMIT AboutToInsertRow(at);
    rows_->append(r);
    Q_EMIT RowInserted(at);
    SetCurrentRow(at);
    return at;
}

// Takes the row out of memory only; nothing is deleted in the database. An index outside the rows
// is ignored, which also makes DeleteCurrent harmless on an empty set.
void TRecordSet::DeleteRow(int row)
{
    if (row < 0 || row >= RecordCount())
        return;
    Q_EMIT AboutToRemoveRow(row);
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    rows_->erase(row);
    Q_EMIT RowRemoved(row);
    if (IsEmpty()) {
        // Not notified here, so that the signal goes out once, after the flags are set.
        setCurrent(-1, false);
        eof_ = bof_ = true;
        Q_EMIT CurrentChanged(-1);
        return;
    }
    // Keeps the same record current where it still exists: with row 5 current, deleting row 2
    // makes it row 4. Deleting the current row itself lets the next record move up into its place,
    // or steps back to the new last row.
    if (row < cur_)
        setCurrent(cur_ - 1, false);
    else if (cur_ >= RecordCount())
        setCurrent(RecordCount() - 1, false);
    eof_ = bof_ = false;
    // The current record changed even where its index did not.
    Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::DeleteCurrent() { DeleteRow(cur_); }

int TRecordSet::AppendRow(const QVariantMap& values)
{
    if (!active_)
        throw notOpen();
    int stored = 0;
    for (int s : store_)
        stored = qMax(stored, s + 1);
    // Sized by the slots of the store, not by the fields; values not named stay null.
    Row r(stored);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = requireField(it.key());
        // All names are checked and values converted before the set is touched, so a call that
        // raises leaves the rows unchanged.
        if (fields_[f].calculated)
            throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(it.key()));
        r[store_[f]] = RecordValueFromUser(it.value(), fields_[f].kind);
    }
    FetchAll(); // appended after the query's last row
    const int at = RecordCount();
    Q_EMIT AboutToInsertRow(at);
    detachRows();
    totals_.reset();
    rows_->append(r);
    Q_EMIT RowInserted(at);
    SetCurrentRow(at);
    return at;
}

// Appends many rows with a single signal at the end, in place of one for each row. Returns the
// index of the first new row, or -1 when there are none.
int TRecordSet::AppendRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    if (!active_)
        throw notOpen();
    QList<int> named;
    for (const QString& name : fields) {
        const int f = requireField(name);
        if (fields_[f].calculated)
            throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(name));
        named << f;
    }
    FetchAll(); // appended after the query's last row
    const int at = RecordCount();
    if (rows.isEmpty())
        return -1;
    int stored = 0;
    for (int s : store_)
        stored = qMax(stored, s + 1);
    detachRows();
    totals_.reset();
    Row r(stored);
    for (const QVariantList& values : rows) {
        // The row buffer is used again for each line; without clearing it, a line with fewer
        // values would take over those of the line before. Surplus values are ignored.
        std::fill(r.begin(), r.end(), QVariant());
        for (qsizetype i = 0; i < named.size() && i < values.size(); ++i)
            r[store_[named[i]]] = RecordValueFromUser(values[i], fields_[named[i]].kind);
        // Every column gets a value, null or not, because all columns must stay as long as the row
        // count raised below.
        for (size_t s = 0; s < rows_->columns.size(); ++s)
            rows_->columns[s].pushAsIs(r[qsizetype(s)]);
        ++rows_->count;
    }
    Q_EMIT RowsAppended(at, RecordCount() - 1);
    SetCurrentRow(at);
    return at;
}

// Changes the value in memory only. An unknown or calculated field raises, while a row outside the
// rows held is passed over silently.
void TRecordSet::SetValue(int row, const QString& field, const QVariant& value)
{
    const int f = requireField(field);
    if (fields_[f].calculated)
        throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(field));
    if (row < 0 || row >= RecordCount())
        return;
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    rows_->columns[size_t(store_[f])].set(size_t(row), RecordValueFromUser(value, fields_[f].kind));
    // Announces the whole row, not one field, since calculated fields of that row may depend on
    // the value.
    Q_EMIT RowChanged(row);
}

#pragma once
// Rows of a query held in memory with typed fields, a current row and
// calculated fields: the record sets that lists, entry forms and printouts
// share (dm->dsQryCKJH1 and the others), the scratch record sets of the
// services, and in-memory sets built field by field.
//
// Values are held by kind: text as QString; money, prices and quantities
// as Money; integers as qint64; dates as QDateTime (local wall-clock time,
// from SQLite text or a server timestamp, a date-only text at 00:00:00);
// booleans as bool. A NULL column stays a null (invalid) QVariant.
//
// A field's kind comes from the schema by its column name, unless the
// record set was told otherwise (SetFieldKind, for computed columns such as
// "SUM(BillMoney) AS fSum"); a name the schema does not know takes the kind
// of the value the engine returns (whole numbers: Integer). Field names are
// looked up without regard to letter case.
#include "core/db/Money.h"
#include "core/db/Schema.h"
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QSqlRecord;
class TRecordSet;
struct TRowStore;     // the rows column by column: TRecordSetStore.h
struct TRecordCursor; // the engine's cursor read on demand: TRecordSetCursor.h

struct TFieldDef {
    TFieldDef() = default;
    TFieldDef(QString n, TFieldKind k = TFieldKind::Text, QString c = {})
        : name(std::move(n)), caption(std::move(c)), kind(k) {}

    QString name;
    QString caption;          // the column title; the name unless set
    TFieldKind kind = TFieldKind::Text;
    bool calculated = false;
    QString displayFormat;    // numbers and dates: replaces the format of the kind when not empty
    QString trueText = QStringLiteral("是");
    QString falseText = QStringLiteral("否");
};

// One field on one row: the current row of its record set (FieldByName),
// or a fixed row (FieldAt). A field that does not exist is not valid and
// reads as null. It refers to the field by position: take it again after
// the record set opens another query.
class TField {
public:
    TField() = default;

    bool IsValid() const { return rs_ != nullptr && field_ >= 0; }
    const TFieldDef& Def() const;
    QString Name() const { return Def().name; }
    TFieldKind Kind() const { return Def().kind; }

    // The typed value; null when the column is NULL or there is no row.
    QVariant Value() const;
    bool IsNull() const;
    // Text: as stored. Numbers: exact ("1.5", "12"). Dates: "yyyy-MM-dd",
    // with " hh:mm:ss" when the time is not midnight. Booleans: "True" or
    // "False". Null: "".
    QString AsString() const;
    // Null and unreadable text give 0; an integer field gives whole units.
    Money AsMoney() const;
    qint64 AsInteger() const;       // money rounds to whole units (halves away from zero)
    double AsFloat() const;
    QDateTime AsDateTime() const;   // invalid when null
    QDate AsDate() const;
    bool AsBoolean() const;         // null is false; numbers are true when not 0
    // The text a grid or printout shows (display formats of the run-time state).
    QString DisplayText() const;

private:
    friend class TRecordSet;
    TField(const TRecordSet* rs, int field, int row) : rs_(rs), field_(field), row_(row) {}
    int row() const;

    const TRecordSet* rs_ = nullptr;
    int field_ = -1;
    int row_ = -1; // -1: the current row at the time of reading
};

// A calculated field's value for one row of the record set.
using TCalcFn = std::function<QVariant(const TRecordSet& rs, int row)>;

class TRecordSet : public QObject {
    Q_OBJECT
public:
    explicit TRecordSet(QObject* parent = nullptr);
    ~TRecordSet() override;

    // --- opening ----------------------------------------------------------
    // Runs the query and reads all its rows; the current row is the first.
    // On an error the record set is closed and EDatabaseError is raised.
    void Open(TAdoConnection& con, const QString& sql, const TParams& params = {});
    // One statement of a result read in parts (OpenParts).
    struct TPart {
        QString sql;
        TParams params;
    };
    // Opens on the rows of `parts` one after the other: the rows that `sql`
    // with `params` gives, a text that reads the same rows in one statement
    // (CommandText, Requery, a sort on the engine and the engine's totals
    // take it). The first part is read on `con` as Open reads (a batch at a
    // time with a batch size); each other part runs at once on a connection
    // of its own with the settings of `con`, on a thread of its own, and is
    // read there to its end: the parts take the time of the longest rather
    // than of all together. Their rows follow as the reading comes to them;
    // a part's failure is raised then, and 取消 while a part is waited for
    // stops them all. Every part gives the columns of the first.
    void OpenParts(TAdoConnection& con, const QString& sql, const TParams& params, const std::vector<TPart>& parts);
    // Opens again with the last connection, text and parameters; the current
    // row keeps its position where the new rows reach it.
    void Requery();
    void Close();
    // Everything the set holds (fields, rows, current row, sort), kept aside
    // before a read that may be stopped and put back when it is, so that a
    // grid shows what it showed before.
    struct TContents {
        bool active = false;
        TAdoConnection* con = nullptr;
        QString sql;
        TParams params;
        QList<TFieldDef> fields;
        QList<int> store;
        QList<TCalcFn> calc;
        QHash<QString, int> index;
        QStringList columns;
        std::shared_ptr<TRowStore> rows;
        std::shared_ptr<TRecordCursor> cursor;
        int cur = -1;
        bool eof = true, bof = true;
        QString sort;
        bool engineSorted = false;
        QString totalsSql;
        QStringList totalsFields;
        TParams totalsParams;
    };
    TContents Contents() const;
    void RestoreContents(const TContents& kept);
    bool Active() const { return active_; }
    // An in-memory set with the given fields and no rows (labels to print,
    // picked goods). Calculated fields registered before are added after them.
    void CreateDataSet(const QList<TFieldDef>& fields);

    // --- reading on demand ----------------------------------------------------
    // With a batch size above 0 an opening reads that many rows and keeps
    // the engine's cursor; the rest is read as it is asked for (FetchMore,
    // the grid's scrolling), or at once by FetchAll. 0, the default, reads
    // every row at the opening. RecordCount() counts the rows read so far.
    // Moving past the last row read (Next, Last), Locate, FindRow's callers
    // and RefreshRow read on as far as they need.
    void SetFetchBatch(int rows) { batch_ = qMax(0, rows); }
    int FetchBatch() const { return batch_; }
    bool CanFetchMore() const;
    bool AllFetched() const { return !CanFetchMore(); }
    // Reads up to `rows` more rows (the batch size when 0); returns how many.
    int FetchMore(int rows = 0);
    // Reads every row left, with progress (the current work, or one of its
    // own, which 取消 stops with ECancelled; the rows read stay).
    void FetchAll();

    // The count of the query's rows and the sums of the given fields over
    // them, from the engine (one aggregate statement over the same query)
    // while not all rows are read, from the rows held once they are. A sum
    // is a typed value of the field's kind, null when every value is null.
    // Only stored fields of numbers count; others raise EDatabaseError.
    struct TTotals {
        qint64 count = 0;  // -1: not counted (sums of SetTotalsQuery)
        QList<QVariant> sums;
    };
    TTotals Totals(const QStringList& fields) const;
    // The statement of the sums for the current opening, in place of the
    // aggregate over the query: one row, its columns the sums of `fields`
    // in that order (a grouped result's sums over the lines it groups, so
    // that the groups are not made twice). Sums asked of a field it does not
    // name come from the aggregate over the query as above; the count is
    // asked of the query only when TotalCount wants it. Another opening
    // forgets it.
    void SetTotalsQuery(const QString& sql, const QStringList& fields, const TParams& params = {});
    // The number of rows of the query: RecordCount() once all are read.
    qint64 TotalCount() const;

    const QString& CommandText() const { return sql_; }
    const TParams& Params() const { return params_; }
    TAdoConnection* Connection() const { return con_; }

    // --- fields -----------------------------------------------------------
    int FieldCount() const { return int(fields_.size()); }
    const TFieldDef& Field(int index) const { return fields_[index]; }
    int FieldIndex(const QString& name) const; // -1 when there is none
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    QStringList FieldNames() const;
    // The field on the current row; raises EDatabaseError when there is none.
    TField FieldByName(const QString& name) const;
    // The same without raising: an invalid field when there is none.
    TField FindField(const QString& name) const;
    // The field on a given row (0-based).
    TField FieldAt(int row, const QString& name) const;

    // Settings of a field by name; they last across later openings and act
    // at once on an open record set (a kind change converts the column).
    void SetFieldKind(const QString& name, TFieldKind kind);
    void SetFieldCaption(const QString& name, const QString& caption);
    void SetDisplayFormat(const QString& name, const QString& format);
    void SetBoolTexts(const QString& name, const QString& trueText, const QString& falseText);

    // Calculated fields, computed from the row whenever they are read (so
    // they follow replaced rows and changed values). They follow the
    // query's columns, in the order added; a name the query also returns
    // is taken by the calculation.
    void AddCalcField(const QString& name, TFieldKind kind, TCalcFn fn);
    // GetPay = BillMoney - NotGetMoney (the amount due after the discount)
    // and NoPay = GetPay - GetedMoney (still open), an empty column as 0.
    void AddPayFields();

    // --- rows -------------------------------------------------------------
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    QVariant Value(int row, int field) const;
    QVariant Value(int row, const QString& field) const;
    QString DisplayText(int row, int field) const;

    // --- current row (the cursor a list, its entry form and its printout share)
    void First();
    void Last();
    void Next();  // at the last row: stays there and Eof becomes true
    void Prior(); // at the first row: stays there and Bof becomes true
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int CurrentRow() const { return cur_; } // 0-based; -1 when there is no row
    void SetCurrentRow(int row);            // clamped to the rows held
    int RecNo() const { return cur_ + 1; }  // 1-based; 0 when there is no row
    void SetRecNo(int recNo) { SetCurrentRow(recNo - 1); }

    // Moves to the first row whose field equals the value; text compares
    // without regard to letter case, a QDate matches any time of that day,
    // numbers and money compare by value ("1.50" finds 1.5). False, and the
    // current row unchanged, when no row matches; a field that does not exist
    // raises EDatabaseError.
    bool Locate(const QString& field, const QVariant& value);
    bool Locate(const QStringList& fields, const QVariantList& values);
    // The first matching row from `from` on, or -1; the current row stays.
    int FindRow(const QStringList& fields, const QVariantList& values, int from = 0) const;

    // Sorts the rows in memory: "BillMoney", "dDate DESC", "UnitName, dDate DESC".
    // While not all rows are read, a sort by numbers and dates runs the
    // query again with that order on the engine (empty values first
    // ascending, last descending, as in memory); a sort by a text or a
    // calculated field reads the rest first and sorts in memory.
    // Stable; an empty value sorts before every other (so last when
    // descending); text in Chinese order without regard to letter case. The
    // current row follows its record. An empty text keeps the order as it is.
    // A field that does not exist raises EDatabaseError.
    void Sort(const QString& spec);
    void Sort(const QString& field, Qt::SortOrder order);
    const QString& SortText() const { return sort_; }

    // Re-reads one record by key after a save: `sql` returns it (or no row
    // when it no longer exists). Replaces the row whose `keyField` equals
    // `keyValue`, or appends it when there is none; when the query returns
    // nothing the row is removed. Result columns are matched to the fields
    // by name. The affected row becomes current; returns it, or -1 when
    // the record is gone.
    int RefreshRow(TAdoConnection& con, const QString& keyField, const QVariant& keyValue, const QString& sql,
                   const TParams& params = {});
    // Removes the current row from memory (nothing in the database); the
    // next row becomes current, or the last when it was the last.
    void DeleteCurrent();
    void DeleteRow(int row);
    // Adds a row in memory; values by field name, converted to the field's
    // kind (money from Money, text "1.5" or a whole number of units). The
    // new row becomes current; returns its index.
    int AppendRow(const QVariantMap& values);
    // Adds many rows in memory in one step (a whole sheet's preview): each
    // row's values in the order of `fields`, converted as AppendRow converts
    // them; fields not named stay empty. The views hear of the rows once
    // (RowsAppended); the first new row becomes current and is returned.
    int AppendRows(const QStringList& fields, const QList<QVariantList>& rows);
    void SetValue(int row, const QString& field, const QVariant& value);

Q_SIGNALS:
    // Around anything that changes the fields or moves many rows: opening,
    // closing, sorting, adding a calculated field.
    void AboutToReset();
    void WasReset();
    void AboutToInsertRow(int row);
    void RowInserted(int row);
    void AboutToRemoveRow(int row);
    void RowRemoved(int row);
    void RowChanged(int row);
    void FieldChanged(int field); // caption, kind or display format
    void CurrentChanged(int row);
    // Rows first..last read on demand, now at the end of the rows held.
    void RowsAppended(int first, int last);

private:
    struct CalcDef {
        QString name;
        TFieldKind kind;
        TCalcFn fn;
    };
    struct FieldSettings {
        std::optional<TFieldKind> kind;
        std::optional<QString> caption;
        std::optional<QString> displayFormat;
        std::optional<QPair<QString, QString>> boolTexts;
    };
    using Row = QList<QVariant>;

    void clearData();
    void openText(TAdoConnection& con, const QString& execSql, const TParams& params,
                  const std::vector<TPart>* parts = nullptr);
    int readBatch(int rows); // from the cursor; -1: until the end
    int readParts(int rows); // from the later parts, once the first is read
    void detachRows();
    void makeStore();
    int placeRow(int row, const QList<QVariant>& r);
    std::vector<std::pair<int, bool>> parseSort(const QString& spec) const;
    void openSorted(const QString& spec, const QString& order);
    void sortInMemory(const std::vector<std::pair<int, bool>>& keys);
    QString engineOrder(const std::vector<std::pair<int, bool>>& keys) const;
    QString quotedColumn(int field) const;
    void buildFields(const QSqlRecord& rec, const QString& sql);
    void appendCalcFields();
    void applySettings(TFieldDef& def) const;
    void rebuildIndex();
    Row readRow(const QSqlQuery& q, const QList<int>& map) const;
    void setCurrent(int row, bool notify = true);
    int requireField(const QString& name) const;
    FieldSettings& settingsFor(const QString& name);

    bool active_ = false;
    TAdoConnection* con_ = nullptr;
    QString sql_;
    TParams params_;
    QList<TFieldDef> fields_;
    QList<int> store_;               // per field: index into a row, -1 for calculated
    QList<TCalcFn> calc_;            // per field: the calculation, empty for stored
    QHash<QString, int> index_;      // case-folded name -> field
    QList<CalcDef> calcDefs_;
    QHash<QString, FieldSettings> settings_;
    QStringList columns_;            // per stored slot: the column's name as the engine gives it
    std::shared_ptr<TRowStore> rows_;
    std::shared_ptr<TRecordCursor> cursor_;
    int batch_ = 0;
    bool reading_ = false;           // FetchMore runs
    bool engineSorted_ = false;      // the rows came in the order of sort_ from the engine
    mutable std::optional<std::pair<QStringList, TTotals>> totals_;
    QString totalsSql_;              // SetTotalsQuery
    QStringList totalsFields_;       // lower-cased
    TParams totalsParams_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    QString sort_;

    friend class TField;
};

// Converts a value as the engine returns it to the kind of a field (money
// from its raw count of ten-thousandths, dates from text or timestamps).
QVariant RecordValueFromDb(const QVariant& v, TFieldKind kind);
// Converts a value as a program or operator gives it to a field's kind
// (money from Money, decimal text or whole units).
QVariant RecordValueFromUser(const QVariant& v, TFieldKind kind);
// The display text of a typed value of a field.
QString RecordDisplayText(const QVariant& v, const TFieldDef& def);

// On the server a result read on demand (SetFetchBatch) is read through a
// reader connection of its own, logged in with the settings of the
// connection it was opened on, and kept for the next openings. A login costs
// more than most first screens take: this opens the reader of `con` ahead,
// on a thread of its own, so that the first result finds it ready; it
// returns at once. The first result that asks for it meanwhile waits for
// that opening rather than logging in a second time. When it fails, nothing
// is said: the result opens its reader itself, as without it.
//
// Nothing happens (an empty future) on a file account set, a connection
// that is not open, outside the program's main thread, while a reader of
// these settings is kept already, or while an earlier opening ahead of other
// settings still runs. The answer says whether the reader opened.
std::shared_future<bool> OpenReaderAhead(const TAdoConnection& con);

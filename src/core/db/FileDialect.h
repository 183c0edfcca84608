/*
 * Supplies the SQL texts and driver handling that differ for TEngine::File, behind the
 * TEngineDialect interface. Callers go through the base class: Schema asks DialectOf(engine) for
 * column types, checks and indexes, and the free function QueryPlan asks the connection's
 * Dialect(). The class declares no data members and its methods are const, so whatever belongs to
 * one connection arrives as an argument.
 */
#pragma once
// The dialect of account-set files (SQLite): core/db/EngineDialect.h says
// what each member is for.
#include "core/db/EngineDialect.h"

class FileDialect final : public TEngineDialect {
public:
    TEngine Engine() const override { return TEngine::File; }

    QString Year(const QString& column) const override;
    QString Month(const QString& column) const override;
    QString Day(const QString& column) const override;
    QString YearMonth(const QString& column) const override;
    QString DateOf(const QString& column) const override;
    QString Now() const override;
    QString ForUpdate() const override;
    QString ForShare() const override;
    QString NoIndex(const QString& column) const override;
    int LinesByDocumentDays() const override { return 0; }
    QString NoCompiling() const override;
    QString CompilingBack() const override;
    QString TextKey(const QString& text) const override;
    TBoundRows InsertRows(const QList<QVariantList>& rows) const override;
    TBoundRows RowsTable(const QString& alias, const QStringList& names, const QStringList& serverTypes,
                         const QList<QVariantList>& rows) const override;
    QString LockTable(const QString& table) const override;
    QString TransactionLock(const QString& name, const QString& keyParam) const override;
    QString RowAddress() const override;
    QString ExactText(const QString& column, const QString& param) const override;

    QString TableCountQuery() const override;
    QString IndexNamesQuery() const override;
    QString ColumnNamesQuery() const override;
    QString AllColumnsQuery() const override;
    bool IsSingleStatement(TAdoConnection& con, const QByteArray& text) const override;
    QStringList QueryPlan(TAdoConnection& con, const QString& sql, const QVariantMap& params,
                          bool analyze) const override;

    // Schema writes this straight after the column name. For an autonumber column nothing follows
    // it, neither default nor check, so there the text must be the whole definition.
    QString ColumnType(const TColumnDef& c) const override;
    // Appended to the column with no blank between, so a text that is not empty has to begin with
    // one. Schema asks for it for money, price and count columns.
    QString KindCheck(const TColumnDef& c) const override;
    QStringList Prelude() const override;
    // Whole statements, which Schema::CreateStatements puts after the CREATE TABLE and the shared
    // indexes of `t`, so they can rely on the table being there.
    QStringList OwnIndexes(const TTableDef& t) const override;

    EDatabaseError StatementError(const QSqlError& e) const override;
    bool SessionGone(const QString& code) const override;
    bool MaySessionBeGone(const QString& code) const override;
    bool CanLoseSession() const override { return false; }

    QSqlDatabase AddDatabase(const TConnectionParams& p, const QString& name) const override;
    EDatabaseError OpenError(const TConnectionParams& p, const QSqlError& e) const override;
    void PrepareHandle(QSqlDatabase& db) const override;
    void StartSession(TAdoConnection& con, const TConnectionParams& p) const override;
    QString CommandTimeout(int seconds) const override;
    QString Begin() const override;
    void AfterRollback(TAdoConnection& con) const override;

    bool ExecStoppable(const QSqlDatabase& db, QSqlQuery& q, bool prepared, const QString& sql,
                       TDbWork* work) const override;
    void* WatchRows(const QSqlDatabase& db, TDbWork* work) const override;
    void UnwatchRows(void* watch) const override;
    bool StopResult(TAdoConnection& con) const override;
};

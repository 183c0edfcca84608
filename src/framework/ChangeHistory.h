#pragma once
// 修改记录: the operation log's rows of one document or record, oldest
// first, each with its changed fields (字段, 原值, 新值) in a lower grid;
// shown from the lists and from the entry forms and editors in view mode.
// The same lower grid shows the selected row's details on the log's page.
#include "core/OpLog.h"

#include <QDialog>

class QTableWidget;

// The caption of a detail's field: a column's caption where the program
// knows it ("SpQty" 数量), a line's "<goods code>:<column>" as the code and
// the column's caption, anything else as it stands.
QString LogFieldCaption(const QString& field);

// A grid of three columns 字段, 原值, 新值, named `name`.
QTableWidget* NewLogDetailGrid(QWidget* parent, const QString& name = QStringLiteral("grdDetail"));
void FillLogDetails(QTableWidget* grid, const QList<TLogChange>& details);

class TfrmChangeHistory : public QDialog {
    Q_OBJECT
public:
    // Reads the rows of `kind` and `key` on the data module's connection.
    TfrmChangeHistory(const QString& kind, const QString& key, QWidget* parent = nullptr);
    QTableWidget* grdRows = nullptr;   // 时间, 操作员, 操作, 内容, 工作站
    QTableWidget* grdDetail = nullptr; // 字段, 原值, 新值 of the selected row
    const QList<oplog::TLogRow>& Rows() const { return rows_; }

private:
    QList<oplog::TLogRow> rows_;
};

// Shows the dialog for `kind` and `key` (a database error in the error box;
// a blank key says to choose a row first).
void ShowChangeHistory(const QString& kind, const QString& key, QWidget* parent = nullptr);

#pragma once
// The list page of a small master table without search bar, tree, printout
// or rights (fee items, bank accounts; a tabbed page): the grid of the
// table's data module record set and the table's editor for adding,
// changing and viewing. Everything in which the tables differ is a
// TSimpleListKind; the named pages only pick theirs.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

#include <QList>
#include <QString>

#include <functional>

class TAdoConnection;
class TRecordSet;
class Tdm;
class TfrmBaseBaseInfoInput;

struct TSimpleListColumn {
    QString field;
    QString title;
    int width;
    bool visible = true;
};

struct TSimpleListKind {
    QString formName; // "frmZlBank"
    QString title;    // "银行帐户资料管理"
    TRecordSet Tdm::*recordSet;
    QString rowKey;   // the column that names a row ("ID", "iID")
    QString logTable, logKey; // the operation log's kind of a row and the column of its key
    QList<TSimpleListColumn> columns;
    // The rows are read when the page is made (else at its first showing),
    // then the stored layout.
    bool loadOnCreate = false;
    // An action needs a current row, not only a row in the list.
    bool needsCurrentRow = false;
    // Warnings on an empty list, by the action asked for.
    QString editEmptyText;
    QString viewEmptyText;
    QString deleteEmptyText;
    // The column whose trimmed text the editor's view is handed; a blank
    // one opens nothing.
    QString viewKeyColumn;
    QString deleteQuestion;
    // Why the current row cannot be deleted; empty when it can. None: any
    // row can.
    QString (*deleteRefusal)(TAdoConnection&, TRecordSet& current) = nullptr;
    // Deletes the current row from the table and from the record set.
    void (*deleteRecord)(TAdoConnection&, TRecordSet& current);
    TfrmBaseBaseInfoInput* (*newEditor)(); // an editor without owner
};

class TfrmSimpleList : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    TfrmSimpleList(const TSimpleListKind& kind, QWidget* parent);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;

protected:
    // The rows, then the stored layout.
    void FormShow() override;

private:
    TRecordSet& records() const;
    // False, after the warning `emptyText`, when there is no row to act on.
    bool needRow(const QString& emptyText) const;
    void runEditor(const std::function<void(TfrmBaseBaseInfoInput&)>& op);

    const TSimpleListKind& kind_;
};

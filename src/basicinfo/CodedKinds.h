#pragma once
// The master records that carry a code and a name and that documents name:
// partners (customers, suppliers, others) and employees. Everything in
// which their editors, lists and pickers differ is data here: the table,
// the code column and the letter of automatic codes, the data module's
// record set, the rights key, the grid columns, the search fields, the
// texts, and the rules (PartnerRules, EmployeeRules) each kind runs. The
// families TfrmCodedEdit, TfrmCodedList and TfrmCodedPicker are written
// once and read these values; the named forms only pick their kind.
//
//   const TCodedKind& k = CodedKind(ckPartner);
//   TRecordSet& rs = dm->*k.listRecordSet;
#include "core/db/TRecordSet.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class TAdoConnection;
class TfrmCodedEdit;
class Tdm;
struct TCodeName;

enum TCodedKindId { ckPartner, ckEmployee };

// A grid column: the record set's field, its title, its width and whether
// it shows before a stored layout says otherwise.
struct TCodedColumn {
    QString field;
    QString title;
    int width = 80;
    bool visible = true;
};

// A field of the list's search bar: the column and its caption.
struct TCodedSearchField {
    QString field;
    QString caption;
};

struct TCodedKind {
    TCodedKindId id;

    // Table and columns.
    QString table;      // "ZlCustom"
    QString codeColumn; // "CusCode"
    QString nameColumn; // "CusName"
    QString codeLetter; // "K": the letter of automatic codes
    // The run-time switch of automatic codes: they apply while it is 1.
    const int* autoCodeSwitch;
    // The data module's record set that the list shows and the editor reads.
    TRecordSet Tdm::*listRecordSet;
    // The query of one stored row, by its code bound to :sCode.
    QString (*rowSql)();
    QString rightsKey; // "mmCustom": the list's rights and the pickers' add button

    // The editor.
    QString editFormName;       // "frmEditCustom" (also selects the automatic code rule)
    QString codeLabel;          // the caption of the code field
    // Asked before a code change is written; empty: nothing is asked.
    QString codeChangeQuestion;
    QString codeChangedText;    // information, after which the editor closes
    bool (*codeExists)(TAdoConnection&, const QString&);
    void (*changeCode)(TAdoConnection&, const QString& oldCode, const QString& newCode);
    TfrmCodedEdit* (*newEditor)(); // an editor without owner

    // The list.
    QString listFormName; // "frmZlCustom"
    QString listTitle;    // "客户,供应商资料管理"
    QList<TCodedColumn> listColumns;
    QList<TCodedSearchField> searchFields;
    // The kind tree on the list's left: its nodes (the root first) and the
    // condition of a node; none for a kind without a tree.
    QStringList kindNodes;
    QString (*kindWhere)(const QString& nodeText) = nullptr;
    // Warnings on an empty list, by the action asked for.
    QString editEmptyText;
    QString viewEmptyText;
    QString deleteEmptyText;
    QString rebuildEmptyText; // the pinyin rebuild
    QString deleteQuestion;
    // Why the current row cannot be deleted (the documents that name it);
    // empty when it can.
    QString (*deleteRefusal)(TAdoConnection&, const TRecordSet& current);
    void (*deleteRecord)(TAdoConnection&, const QString& code);
    void (*rebuildIMCodes)(TAdoConnection&, const QList<TCodeName>& rows);
    QString importClass; // the import page opened by the list's "导入"

    // The picker.
    QString pickerFormName; // "frmSelectCustom"
    QString pickerTitle;
    QSize pickerSize;
    QList<TCodedColumn> pickerColumns;
    QString pickerToolTip;
    QString pickerEmptyText; // warning: the choice on an empty grid
    QString pickerListSql;   // the picker's query before any condition
    QString pickerSelectCaption, pickerAddCaption, pickerCloseCaption;
};

const TCodedKind& CodedKind(TCodedKindId id);

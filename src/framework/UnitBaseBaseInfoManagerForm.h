#pragma once
// The list page of basic information and of the simple money records: the
// toolbar, the popup menu, the grid DBGrid with title-click sorting and the
// stored layout, and the virtual operations that each list fills in.
//
// A concrete list:
//   - sets its object name (the name of its stored layout, "frmZlSp") and
//     caption, binds DBGrid to its record set of the data module
//     (DBGrid->SetRecordSet(&dm->dsQrySp)) and, when it opens, restores the
//     layout (RestoreGridLayout) and applies the operator's rights
//     (ModuleIfTrue);
//   - fills in AddRecord, EditRecord, ViewRecord (create its editor, call
//     the editor's AddRecord / EditRecord(code) / ViewRecord(code), free it),
//     DelRecord, RefreshRecord(AWhere) and, where it prints, PrintRecord;
//   - in RefreshRecord reopens its record set with OpenListQuery, which keeps
//     the parameter contract: the design query cut before WHERE, AWhere or
//     " WHERE 1=1", the list's own conditions, its ORDER BY, and the search
//     parameters that the text names bound before it opens.
// The body splBody holds DBGrid; a list with a tree inserts it on the left
// (splBody->insertWidget(0, tree)).
#include "core/db/TAdoConnection.h"
#include "framework/UnitBaseRecordManagerForm.h"

class DataGrid;

class TfrmBaseBaseInfoManager : public TfrmBaseRecordManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoManager(QWidget* parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    // The toolbar, in this order: btnAdd "      新增      ", btnMod, btnDel,
    // btnView (hidden), btnRefresh (RefreshRecord("")), btnExcel, btnPrint
    // (hidden and disabled), btnFirst, btnUp, btnNext, btnLast (hidden),
    // btnClose, btnSet. The popup items N1 … N12 click them.
    DataGrid* DBGrid;
    QAction *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12;

    virtual void RefreshRecord(const QString& AWhere) { Q_UNUSED(AWhere); }

protected:
    // What the page does at its first showing (nothing here). ShowFirst runs
    // it once: the first showing calls it, and a page that reads its rows
    // when it is made calls it from its constructor.
    virtual void FormShow() {}
    void ShowFirst();
    void showEvent(QShowEvent* e) override;

    // The grid's record set is open with a current row.
    bool HasCurrentRow() const;
    // The trimmed text of `field` in the grid's current row; empty without
    // a current row.
    QString CurrentText(const QString& field) const;

    // Reopens `rs` as the parameter contract of RefreshRecord says:
    // ListQueryText(the design query of rs, AWhere, conditions, orderBy),
    // with `params` and the search parameters the text names
    // (BindSearchParams). Raises EDatabaseError as opening does.
    void OpenListQuery(TRecordSet* rs, const QString& AWhere, const QString& conditions = QString(),
                       const QString& orderBy = QString(), TParams params = TParams());
    // Adds to `params` the values of the last search that `sql` names; the
    // lists without a search bar have none.
    virtual void BindSearchParams(const QString& sql, TParams& params) const;

private:
    bool shown_ = false;
};

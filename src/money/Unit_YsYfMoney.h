#pragma once
// The advance document lists (tabbed pages): TfrmAdvanceList shows the
// documents of one kind of YSYFMoney in number order with the amount's
// sum in the footer, adds, edits and deletes drafts with the advance entry
// form, and reviews ("审核", ToolButton1) and un-reviews ("去审",
// ToolButton2) the current document through AdvancePosting.
// TfrmYsYfMoney ("预收款单据管理") and TfrmRfMoney ("预付款单据管理") are
// its two pages.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

class QToolButton;
class TRecordSet;
struct TAdvanceKind;

class TfrmAdvanceList : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    // `name` is the page's object name (its stored layout's name).
    TfrmAdvanceList(int billType, const QString& name, QWidget* parent);

    QToolButton* ToolButton1; // "审核"
    QToolButton* ToolButton2; // "去审"

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    // AWhere is not used: every document of the kind, by number.
    void RefreshRecord(const QString& AWhere) override;

    void ConfirRecord();
    void CancelRecord();

protected:
    const TAdvanceKind& Kind() const;
    TRecordSet& Rs() const;

private:
    bool currentReviewed() const;
    void post(bool review);
    // Reads the list again, the current row kept on `code` when listed.
    void reload(const QString& code);

    int billType_;
    bool busy_ = false;
};

class TfrmYsYfMoney : public TfrmAdvanceList {
    Q_OBJECT
public:
    explicit TfrmYsYfMoney(QWidget* parent = nullptr);
    ~TfrmYsYfMoney() override;

protected:
    void FormClose() override;
};

extern TfrmYsYfMoney* frmYsYfMoney;

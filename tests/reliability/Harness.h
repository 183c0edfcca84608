#pragma once
// The reliability harness of the goods and money documents: a bounded
// random mix of saving, changing, reviewing, un-reviewing and deleting the
// seven goods kinds (purchases, purchase returns, sales, sales returns,
// other stock-in, other stock-out, stocktaking) over a few shared goods and
// the four money kinds (receipts, payments, other income, other expense)
// over a few shared partners and accounts and the trading documents, with
// the advance receipts and payments and the opening balances, run by
// workstation processes (worker.cpp) through the program's own services,
// and the checks of what must hold in the account set afterwards.
//
// Every workstation keeps a journal file of its own: a line "?" before each
// operation and a line "=" with the outcome after it. A workstation killed
// part way leaves at most one operation without its outcome; the checks
// accept either ending of that one.
//
// The goods are traded and taken into stock at one price each (quantities
// in quarters, prices in cents, so every amount is exact): the
// moving-average cost must therefore stay at that price whatever the order
// of the postings, also when stock comes in onto a shortfall (it takes the
// line's price, which is that price). A stocktaking line's book quantity is
// the goods' stock as read when the line is made, its counted quantity a
// few quarters beside it; its stored difference (counted less book) is what
// its review adds, however the stock moved in between. Any kind may leave a
// goods' stock below zero.
//
// A receipt or payment settles up to three reviewed documents of its
// partner that it reads as open when it is made, mostly within what is
// open; some lines ask for more than is open or name another partner's
// document, and their reviews must be refused. Some are paid out of the
// partner's advance balance, the others through an account; income and
// expense lines are a few cents to a few hundred (now and then negative).
//
// Advance receipts and payments (YSYFMoney) are saved, changed and deleted
// by one statement each (the last two only on a draft) and reviewed and
// un-reviewed through the program's posting; some are negative, and their
// reviews must be refused where the partner's advance balance would fall
// below zero, as must the un-review of an advance already spent. Opening
// balances (ZlInitMoney) are stored reviewed, one of each kind per partner
// (tested with the partner's row locked), and changed or deleted only
// while no receipt or payment line names them.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace reliability {

struct TGoods {
    QString code;
    Money opening; // stock before the run
    Money price;   // the one price of every line and the opening cost
};

// The goods every run trades in, few so that the workstations meet on them.
QList<TGoods> HarnessGoods();

// The partners every document names, with their advance balances before
// the run.
struct TPartner {
    QString code;
    Money ys; // ZlCustom.YsMoney: received in advance
    Money yf; // ZlCustom.YfMoney: paid in advance
};
QList<TPartner> HarnessPartners();
// The accounts receipts, payments, income and expense go through.
struct TAccount {
    QString code; // ZlBank.BankCode
    QString name;
    Money opening; // BankInitMoney, which the run never changes (BankMoney starts at 0)
};
QList<TAccount> HarnessAccounts();
// Reviewed opening receivables (BillType 1) and payables (BillType 2).
struct TOpening {
    QString code;
    int billType;
    QString partner;
    Money amount;
};
QList<TOpening> HarnessOpenings();

// Replaces the goods, the partners, the accounts, the opening balances and
// every goods and money document of the account set by the harness's
// (setting up; not part of what is checked).
void PrepareAccountSet(TAdoConnection& con);

// What one workstation did; summed over the workstations by operator+.
struct TFigures {
    QMap<QString, qint64> done;     // "save", "edit", "review", "unreview", "delete": succeeded
    QMap<QString, qint64> refusals; // expected refusals by kind, e.g. "review: already reviewed"
    // Every outcome by document kind: "SPRK|review|ok", "KCPD|delete|reviewed",
    // "SXCH|edit|conflict" (given up), "CKJH|save|error".
    QMap<QString, qint64> byKind;
    // Stock-in reviews that succeeded where a goods of the document was
    // short of stock just before (on the server, as read without the lock).
    qint64 ontoShortfall = 0;
    qint64 conflictsRetried = 0;    // lock or serialization conflicts, run again
    qint64 conflictsGivenUp = 0;    // still conflicting after the last attempt: counted, rolled back
    QStringList errors;             // unexpected outcomes, with their messages
    qint64 operations() const;
    TFigures& operator+=(const TFigures& o);
    // "figure <name> <value>" lines, the form the worker prints and the parent reads.
    QStringList ToLines() const;
    void AddLine(const QString& line);
    QString Report(const QString& title) const;
};

struct TWorkloadOptions {
    quint64 seed = 1;
    qint64 operations = 100;      // 0: until killed
    QString journalFile;          // appended to, one write per line
    int attempts = 5;             // tries of an operation that meets a conflict
    // The only workstation on the account set: a review refused for settling
    // more than is open or more than the advance holds is then checked
    // against the account set right after it, and an error when what it
    // names fits after all (with others at work it may have changed since).
    bool alone = false;
};

// Runs the mix on `con` (the process's data module must exist: new
// documents draw their numbers through it). Never throws for what the
// services report; a database error outside them ends up in errors.
TFigures RunWorkload(TAdoConnection& con, const TWorkloadOptions& options, const std::atomic<bool>* stop = nullptr);

// The checks after a run over the eleven kinds; each broken invariant is one text.
//  - every goods' stock is its opening stock plus the sum over the lines of
//    the reviewed documents of sign × SpQty (stock-in, purchases, sales
//    returns +1; stock-out, sales, purchase returns −1; stocktaking +1 on its
//    stored difference), and its cost its price;
//  - every line but a stocktaking's is at its goods' price with the amount
//    quantity × price; every stocktaking line's SpQty is SpPdQty − SpSysQty;
//  - no two documents of any kinds share a number, no line belongs to a
//    missing document, every document with totals (not stocktaking) has the
//    quantity that is the sum of its lines, IsSH is 0 or 1;
//  - every settled document's (sales, returns, purchases, opening
//    balances) GetedMoney is the sum over the lines of the reviewed
//    receipts or payments naming it of sign × ThisGet (returns negated),
//    between 0 and its amount due; every document a reviewed line names is a
//    reviewed document of that line's partner, of the line's kind, and the
//    line's amount has its kind's sign;
//  - every receipt's and payment's GetedMoney and every income's and
//    expense's BillMoney is the exact sum of its lines;
//  - every account's BankInitMoney is its opening, and its BankMoney (the
//    movements beside it) is the reviewed income,
//    less the reviewed expense, plus the reviewed receipts and less the
//    reviewed payments not paid out of an advance, plus the reviewed
//    advance receipts and less the reviewed advance payments;
//  - every partner's YsMoney (YfMoney) is its opening plus its reviewed
//    advance receipts (payments) less the totals of its reviewed receipts
//    (payments) paid out of the advance, and never below 0;
//  - every opening balance is stored reviewed, at most one of each kind
//    per partner; every advance's ISSH is 0 or 1;
//  - the journals: every stored document was saved exactly once by one
//    workstation and never deleted; the reviews less the un-reviews that
//    succeeded on it are its IsSH (each review posted it once, each
//    un-review took it back once); every deleted document was deleted once,
//    and as a draft.
QStringList CheckInvariants(TAdoConnection& con, const QStringList& journalFiles);
// Runs the program's bank recount (which rebuilds every account from the
// reviewed documents) and names every account it changed: after a run
// whose postings kept the accounts right, none. It writes the account set.
QStringList CheckRecount(TAdoConnection& con);
// The figures of workstations told only by their journals (killed ones):
// what succeeded, the refusals, the conflicts given up and the errors;
// `pending` receives how many ended with an operation under way.
TFigures FiguresFromJournals(const QStringList& journalFiles, int* pending = nullptr);
// SQLite: "PRAGMA integrity_check" is "ok" (an empty list), else its rows.
QStringList CheckIntegrity(TAdoConnection& con);

// Environment knobs of the long and short forms, with their defaults.
qint64 EnvInt(const char* name, qint64 fallback);
// JXC_REL_SEED or a fresh seed.
quint64 RunSeed();

} // namespace reliability

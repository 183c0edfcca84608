#pragma once
// The stock recount: rebuilds every goods' stock on hand (ZlSpInfo.SpCount)
// from the reviewed lines of the seven stock-moving kinds, with the signs
// the reviews use; a goods without a reviewed line gets 0. The cost
// (SpCosPrice) is not touched.
//
// One transaction that takes the write lock before it reads anything (a
// file account set: BEGIN IMMEDIATE; the server: ZlSpInfo locked in
// EXCLUSIVE mode, so that a review in progress finishes first and one that
// starts meanwhile waits), then one statement sets every count. A review
// committed before the recount is counted, one that waits is posted on top
// of the recounted stock: none is lost or counted twice. Any error rolls
// everything back and raises EDatabaseError.
//
//   try { StockRecount(dm->ADOCon); ShowInfo(...); }
//   catch (const EDatabaseError& e) { ShowWarning(u"核算失败。" + e.Message()); }
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QStringList>

// Returns the number of goods recounted (every goods); on the server only
// those whose count changes are written.
int StockRecount(TAdoConnection& con);

// The stock on hand that no reviewed document holds (the goods' SpCount
// less what their reviewed lines add up to, the sum the recount takes),
// written down as reviewed other stock-in documents of the type
// kOpeningStockType, dated `date`, handled and reviewed by `operMan`: one
// line per goods with such stock, its quantity that stock (below 0 where
// the documents hold more than is on hand), its price the goods' cost,
// at most kOpeningLinesPerBill lines a document. The stock itself does not
// move: afterwards the recount, the in/out pages and the stock agree.
// One transaction, locked as the recount locks; its numbers are drawn as
// every new document's (Tdm::DrawBillCode: a workstation saving a stock-in
// meanwhile is waited for), and one refused all the same runs it again. Called inside a transaction, it is
// part of that one (locked likewise), and the caller commits or rolls back. Returns the numbers of the documents
// written, none when every goods' stock is held by documents. Raises
// EDatabaseError after rolling back.
QStringList StoreUnheldStockAsOpening(TAdoConnection& con, const QDate& date, const QString& operMan);

inline const QString kOpeningStockType = QStringLiteral("期初库存");
// As many lines as an entry form shows, so each document opens whole.
constexpr int kOpeningLinesPerBill = 100;

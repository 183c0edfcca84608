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

// Returns the number of goods rows set.
int StockRecount(TAdoConnection& con);

#pragma once
// The bank balance recount without widgets: every account's posted
// movements ZlBank.BankMoney rebuilt from the reviewed money documents.
//
// The six kinds that move an account, each reviewed only, whatever its
// date: other income (+ total), other expense (- total), receipts not paid
// out of an advance (+ total), payments not paid out of an advance
// (- total), advance receipts (+ amount), advance payments (- amount). An
// account without any gets 0; BankInitMoney is never touched, so that an
// account's balance is its opening amount plus every reviewed movement.
#include "core/db/TAdoConnection.h"
#include "framework/ChartData.h"

#include <QString>

// Every account with its balance BMoney = BankMoney + BankInitMoney, an
// empty amount counted as 0 (no WHERE, no ORDER BY: database order).
QString BankBalanceSql();

// The chart of the balance page: BMoney per account (by its name).
TChartDef BankBalanceChart();

// The one statement that sets every account's BankMoney (no parameters;
// the same text on both engines).
QString BankRecountSql();

// Rebuilds BankMoney of every account in one transaction: the account
// rows are locked in iID order first, so that a review on another
// workstation either commits before and is counted, or waits and then
// moves the rebuilt value. Raises EDatabaseError after rolling back, every
// account left as it was.
void BankRecount(TAdoConnection& con);

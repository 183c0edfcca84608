#pragma once
// "查看" of the report pages: the document of a row opened read-only in the
// entry form of its kind. Every report descriptor takes its view callback
// from here, so each kind's entry form is chosen in one place.
//
//   def.view = ViewGoodsDocument(tkSale);
//   def.view(u"XS.20260301-00001"_s);  // shows the sale modally, read-only
#include "documents/TradingKinds.h"
#include "money/MoneyKinds.h"

#include <QString>
#include <functional>

using TViewDocument = std::function<void(const QString& billCode)>;

// Creates the goods document form of `kind` without owner, shows the
// document of the (trimmed) number read-only and frees the form afterwards,
// also when it throws.
TViewDocument ViewGoodsDocument(TTradingKindId kind);

// The same with the money document forms (receipts, payments, income,
// expense).
TViewDocument ViewMoneyDocument(TMoneyKindId kind);

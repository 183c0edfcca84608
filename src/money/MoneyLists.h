#pragma once
// The list descriptors of the four money document kinds: receipts
// (收款单据管理), payments (采购付款单据管理), other income (日常收入管理)
// and other expense (日常支出管理). They are members of the document-list
// family (documents/DocumentList.h); what differs — search fields, money
// columns, footer, the detail grid, the texts, and the postings the review
// and un-review call — is data here.
#include "documents/DocumentList.h"
#include "money/MoneyKinds.h"

// The list descriptor of a money kind.
const TDocumentListKind& MoneyListKind(const TMoneyKind& kind);

// The detail of a receipt or payment: one row per line naming a document
// that still exists, from the lines joined with each settled kind's table
// (UNION ALL, one parameter per part: sCode, sCode1, sCode2, all the
// number), ordered by "序号". The settled document's amounts are shown as
// stored now, a return's negated; the line's amount as stored.
// Income and expense: their fee lines, the number as sCode.
QString MoneyDetailQuery(const TMoneyKind& kind);

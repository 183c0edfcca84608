#pragma once
// The rules of barcode labels without widgets: which picked goods join the
// label list and how their values are copied in, how many labels a row
// asks for, the expansion into one row per label that the label template
// prints, and which barcodes cannot be printed as bars.
//
// The list (Tdm::cdsBarCode) and the labels (Tdm::cdsPrintBarCode) are
// in-memory record sets with the fields of Tdm::BarCodeFields and
// Tdm::PrintBarCodeFields. Their text fields hold at most 20 bytes in the
// Windows code page (20 letters or digits, 10 Chinese characters); a longer
// value is cut when it is copied in. The barcode itself is never cut: a
// label carries the goods' whole barcode, so that the bars read back as the
// code stored with the goods.
#include "core/db/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

class TRecordSet;

// The byte limit of the label sets' text fields.
constexpr int kLabelTextBytes = 20;

// The longest start of `text` that takes at most `bytes` bytes in the
// Windows code page (GBK: two bytes for a Chinese character, one for a
// letter); a character is never split.
QString AnsiLeft(const QString& text, int bytes);

// The value a label set's field takes: text fields cut to kLabelTextBytes,
// the barcode (SpSn) whole, numbers as they are.
QVariant LabelFieldValue(const QString& field, const QVariant& value);

// Creates the list and the labels empty with their fields.
void CreateLabelSets(TRecordSet& list, TRecordSet& labels);

// Appends the picked goods rows (rows of `goods`, the picker's record set,
// in the order given) to the list, each with one label; goods whose trimmed
// barcode is blank are left out, goods already in the list are added again.
// Returns the rows added.
int AddGoodsToLabelList(TRecordSet& list, const TRecordSet& goods, const QList<int>& rows);

// The most labels one row of the list may ask for.
constexpr int kMaxLabelCopies = 9999;

// The labels a count asks for: rounded to a whole number with halves to
// the even number (2.5 gives 2, 3.5 gives 4); 0 for a count of 0 or less.
qint64 LabelCopies(Money count);

// The refusal of a print whose list asks for more than kMaxLabelCopies
// labels of one row, naming those rows; "" when every count is allowed.
QString LabelCountRefusal(const TRecordSet& list);

// Empties the labels and appends, for each row of the list in order, as
// many copies of it as its count asks for, so that all labels of one goods
// come together. Returns the number of labels. Raises EConvertError with
// LabelCountRefusal, the labels left empty, when a count is too large.
int ExpandLabels(const TRecordSet& list, TRecordSet& labels);

// The rows of the list whose barcode no symbology takes (ChooseBarcode in
// printing/ReportBarcode.h), each as "code name：barcode（reason）"; their
// labels print the code as text without bars.
QStringList UnprintableBarcodes(const TRecordSet& list);
// The warning about them; empty when there are none.
QString UnprintableBarcodeWarning(const QStringList& rows);

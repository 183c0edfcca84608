// Every value an operator types as a price, amount, quantity, discount or
// rate takes one bound (±9999999.9999, so that a price times a quantity
// always fits what is stored): the rules of the goods, partner and bank
// editors, the advance and opening-balance forms and the typed cells of a
// document's lines accept what is within it, and refuse what is beyond it
// with one Chinese text, and what is no number with their own.
#include "basicinfo/GoodsRules.h"
#include "basicinfo/PartnerRules.h"
#include "core/Common.h"
#include "core/db/MoneyInput.h"
#include "framework/BillInputRules.h"
#include "money/AdvanceBill.h"
#include "money/BankRules.h"
#include "money/OpeningBalances.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <functional>

namespace tst_TypedValuesTest {

using namespace Qt::StringLiterals;

namespace {

// What a rule makes of a typed text: the value (as "=" and its raw
// ten-thousandths) or the text of its refusal.
using TRule = std::function<QString(const QString&)>;

QString value(Money m) { return u"="_s + QString::number(m.raw()); }

template <class F>
QString thrown(F f)
{
    try {
        return value(f());
    } catch (const EConvertError& e) {
        return e.Message();
    }
}

QList<std::pair<QString, TRule>> rules()
{
    return {
        {u"goods purchase price"_s,
         [](const QString& t) {
             TGoodsInput in;
             in.ClassText = u"1)文具"_s;
             in.SpPrice = t;
             return thrown([&] { return GoodsValuesOf(in).SpPrice; });
         }},
        {u"goods stock limit"_s,
         [](const QString& t) {
             TGoodsInput in;
             in.ClassText = u"1)文具"_s;
             in.SpHi = t;
             return thrown([&] { return GoodsValuesOf(in).SpHi; });
         }},
        {u"partner discount"_s, [](const QString& t) { return thrown([&] { return PartnerDiscount(t); }); }},
        {u"bank opening balance"_s, [](const QString& t) { return thrown([&] { return BankOpeningBalance(t); }); }},
        {u"advance amount"_s,
         [](const QString& t) {
             TAdvanceInput in;
             in.account = u"1)工商银行)6222"_s;
             in.partner = u"K00001)往来甲"_s;
             in.handler = u"张三"_s;
             in.amount = t;
             const TAdvanceCheck c = CheckAdvance(in, true);
             return c.ok() ? value(c.amount) : c.message;
         }},
        {u"opening balance"_s,
         [](const QString& t) {
             TOpeningInput in;
             in.billCode = u"QC.1"_s;
             in.partner = u"K00001)往来甲"_s;
             in.handler = u"张三"_s;
             in.amount = t;
             const TOpeningCheck c = CheckOpeningBalance(in);
             return c.ok() ? value(Money::Parse(t).value()) : c.message;
         }},
        {u"typed line cell"_s,
         [](const QString& t) {
             TBillGridData g(12, 3);
             g.SetTypedText(TradingCol::Qty, 2, t);
             const QString refusal = TypedValueRefusal(g, {TradingCol::Qty});
             if (!refusal.isEmpty())
                 return refusal;
             const std::optional<Money> m = g.Number(TradingCol::Qty, 2);
             return m ? value(*m) : u"(no number)"_s;
         }},
    };
}

// Each rule's refusal of a text that is no number.
QString notANumber(const QString& rule, const QString& text)
{
    if (rule == u"goods purchase price")
        return u"'%1' 不是有效的数值（预设进价）"_s.arg(text);
    if (rule == u"goods stock limit")
        return u"'%1' 不是有效的数值（库存上限）"_s.arg(text);
    if (rule == u"partner discount")
        return u"'%1' 不是有效的数值"_s.arg(text);
    if (rule == u"bank opening balance")
        return u"“%1”不是有效的金额。"_s.arg(text);
    if (rule == u"advance amount")
        return u"请输入本次金额。"_s;
    if (rule == u"opening balance")
        return u"请输入期初金额。"_s;
    return u"(no number)"_s;
}

} // namespace

class TypedValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneBound_data();
    void oneBound();
};

void TypedValuesTest::oneBound_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "=" raw value, or the refusal

    const QString tooLarge = MoneyTexts::InputTooLarge;
    for (const auto& [rule, f] : rules()) {
        Q_UNUSED(f);
        // The goods editor names the box in front of the common text.
        const QString box = rule == u"goods purchase price" ? u"预设进价："_s
                            : rule == u"goods stock limit"  ? u"库存上限："_s
                            : rule == u"typed line cell"    ? u"第2行："_s
                                                            : QString();
        const auto row = [&](const char* what, const QString& text, const QString& expected) {
            QTest::newRow(qPrintable(rule + u", "_s + QString::fromLatin1(what))) << rule << text << expected;
        };
        row("an everyday value", u"12.5"_s, u"=125000"_s);
        row("the bound", u"9999999.9999"_s, u"=99999999999"_s);
        row("ten million", u"10000000"_s, box + tooLarge);
        row("a pasted barcode", u"6901234567892"_s, box + tooLarge);
        row("beyond the stored range", u"99999999999999999999"_s, box + tooLarge);
        row("no number", u"12a"_s, notANumber(rule, u"12a"_s));
    }
}

void TypedValuesTest::oneBound()
{
    QFETCH(QString, rule);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    for (const auto& [name, f] : rules())
        if (name == rule)
            QCOMPARE(f(text), expected);
}

JXC_TEST(TypedValuesTest)

} // namespace tst_TypedValuesTest
#include "tst_TypedValuesTest.moc"

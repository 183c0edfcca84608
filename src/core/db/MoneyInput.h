#pragma once
// Money values as an operator types them, and the texts of values out of
// range.
#include "core/db/Money.h"

#include <optional>

namespace MoneyInput {

// The bound of every price, quantity and amount an operator types: the
// product of two typed values (a price times a quantity) then always fits
// in the stored range, with room for the sums of a document.
constexpr int64_t Limit = 9999999 * Money::Scale + 9999; // 9999999.9999
inline bool WithinLimit(Money m) { return m.raw() >= -Limit && m.raw() <= Limit; }

// A value as an operator types it: as Money::Parse, and a number beyond
// ±Limit gives no value either; `tooLarge` (when given) then says that it
// was such a number, so that the refusal can say why.
std::optional<Money> Parse(const QString& text, bool* tooLarge = nullptr);

// A typed value, or why it is refused: MoneyTexts::InputTooLarge for a
// number beyond ±Limit, `notANumber` for any other text that gives no value.
struct TTyped {
    std::optional<Money> value;
    QString refusal; // empty when there is a value
};
TTyped Take(const QString& text, const QString& notANumber);

} // namespace MoneyInput

namespace MoneyTexts {
// A result beyond the stored range (what Money's arithmetic throws).
inline const QString OutOfRange =
    QStringLiteral("数值超出允许范围（金额、单价或数量过大），无法计算，请检查输入的数据。");
// A typed value beyond MoneyInput::Limit.
inline const QString InputTooLarge =
    QStringLiteral("输入的数值太大：金额、单价和数量的绝对值不能超过 9999999.9999。");
// MMUL's result beyond the stored range, in either engine.
inline const QString ProductOutOfRange =
    QStringLiteral("金额计算超出允许范围（单价乘以数量的结果过大），请检查商品的单价和数量。");
} // namespace MoneyTexts

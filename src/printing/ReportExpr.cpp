/*
 * Parses report texts with expressions in square brackets and evaluates them to printable strings.
 * ParseReportText cuts a text into literal and expression parts; an expression goes through Lexer
 * and Parser into a tree of TReportExpr nodes. TReportText::Evaluate later walks the parts, has
 * EvalReportExpr reduce each tree to a TReportValue against a TReportScope that supplies fields,
 * variables and totals, and formats the result with FormatReportValue. Syntax errors raise
 * EReportError while parsing, whereas arithmetic that throws during evaluation gives an empty
 * value.
 */
#include "printing/ReportExpr.h"

#include "core/Common.h"
#include "core/RunState.h"

#include <QDateTime>
#include <stdexcept>

using namespace Qt::StringLiterals;

// utf8_ is made from msg_, not from the parameter, which has been moved from by then; msg_
// therefore has to be declared before utf8_ in the class.
EReportError::EReportError(QString message) : msg_(std::move(message)), utf8_(msg_.toUtf8()) {}

// ---------------------------------------------------------------------------
// Values

namespace {

bool isNumberKind(TFieldKind k)
{
    return k == TFieldKind::Money || k == TFieldKind::Price || k == TFieldKind::Count ||
           k == TFieldKind::Integer || k == TFieldKind::AutoInc;
}

QString kindFormat(TFieldKind k)
{
    switch (k) {
    case TFieldKind::Money: return gMoneySet;
    case TFieldKind::Price: return gPriceSet;
    case TFieldKind::Count: return gCountSet;
    default: return {};
    }
}

} // namespace

bool TReportValue::IsNumber() const { return !IsNull() && isNumberKind(kind); }

Money TReportValue::AsMoney() const
{
    if (IsNull())
        return {};
    switch (kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        return Money::fromVariant(value);
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return Money::FromInt(value.toLongLong());
    case TFieldKind::Boolean:
        return Money::FromInt(value.toBool() ? 1 : 0);
    default:
        return Money::ParseOr(value.toString().trimmed());
    }
}

QString TReportValue::AsText() const
{
    // A ready-made display text wins over everything else, even over a null value.
    if (hasDisplay)
        return display;
    if (IsNull())
        return {};
    switch (kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        const QString fmt = kindFormat(kind);
        return fmt.isEmpty() ? AsMoney().ToString() : AsMoney().Format(fmt);
    }
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return QString::number(value.toLongLong());
    case TFieldKind::Date:
        return value.toDateTime().toString(u"yyyy-MM-dd"_s);
    case TFieldKind::Boolean:
        return value.toBool() ? u"是"_s : u"否"_s;
    case TFieldKind::Text:
        break;
    }
    return value.toString();
}

QString FormatReportValue(const TReportValue& v, const QString& format)
{
    const QString fmt = format.trimmed();
    // Without a format the display text or the settings decide. With one, numbers and dates are
    // formatted from the value itself, and a null prints nothing even if it has a display text.
    if (fmt.isEmpty())
        return v.AsText();
    if (v.IsNull())
        return {};
    const QString lower = fmt.toLower();
    QString numberFormat = fmt;
    if (lower == u"money"_s)
        numberFormat = gMoneySet;
    else if (lower == u"price"_s)
        numberFormat = gPriceSet;
    else if (lower == u"count"_s)
        numberFormat = gCountSet;
    if (v.kind == TFieldKind::Date) {
        // Uses fmt in its original letter case, because MM is the month and mm the minutes.
        const QDateTime dt = v.value.toDateTime();
        return dt.isValid() ? dt.toString(fmt) : QString();
    }
    if (v.IsNumber())
        return v.AsMoney().Format(numberFormat);
    // A text that reads as a number takes a number format; other text stays.
    const QString text = v.AsText();
    // A y marks a date pattern, which must not be applied to a number: the text 2024 with the
    // format yyyy stays 2024.
    if (auto m = Money::Parse(text); m && !numberFormat.contains(u'y'))
        return m->Format(numberFormat);
    return text;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

struct Token {
    enum Kind { End, Ident, Number, String, Punct } kind = End;
    QString text;
    int pos = 0;
};

// Splits an expression into tokens with one token of lookahead. The constructor and take() read
// the next token at once, so an unknown character or an unclosed quote raises its error while the
// token before it is being taken, or already on construction.
class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) { advance(); }
    const Token& peek() const { return tok_; }
    Token take()
    {
        Token t = tok_;
        advance();
        return t;
    }

private:
    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    void advance()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        tok_ = Token();
        tok_.pos = int(i_);
        if (i_ >= s_.size())
            return;
        const QChar c = s_[i_];
        if (identStart(c)) {
            qsizetype j = i_;
            while (j < s_.size() && identPart(s_[j]))
                ++j;
            tok_.kind = Token::Ident;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
        } else if (c.isDigit()) {
            // Takes every digit and dot in a row, so 1.2.3 is one token and Money::Parse decides
            // in parsePrimary whether it is a number. A leading dot is not covered: .5 starts with
            // a Punct token and is refused.
            qsizetype j = i_;
            while (j < s_.size() && (s_[j].isDigit() || s_[j] == u'.'))
                ++j;
            tok_.kind = Token::Number;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
        } else if (c == u'\'') {
            QString text;
            qsizetype j = i_ + 1;
            for (;;) {
                if (j >= s_.size())
                    throw EReportError(u"表达式“%1”中的文字没有结束引号"_s.arg(s_));
                if (s_[j] == u'\'') {
                    // Two quotes in a row stand for one inside the text: 'it''s' gives it's. A
                    // single one ends it.
                    if (j + 1 < s_.size() && s_[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                text += s_[j++];
            }
            tok_.kind = Token::String;
            tok_.text = text;
            i_ = j;
        } else if (QStringView(u"+-*/().,").contains(c)) {
            tok_.kind = Token::Punct;
            tok_.text = c;
            ++i_;
        } else {
            throw EReportError(u"表达式“%1”中有不认识的字符“%2”"_s.arg(s_, c));
        }
    }

    // A reference, so the string must outlive the lexer. Parser hands over its constructor's
    // argument, which the caller of ParseReportExpr keeps alive until parsing is done.
    const QString& s_;
    qsizetype i_ = 0;
    Token tok_;
};

// Recursive descent with one method per level of precedence: parseSum calls parseProduct, which
// calls parseUnary and then parsePrimary, so the deeper level binds tighter. 2+3*4 becomes Add(2,
// Multiply(3, 4)). Parentheses lead from parsePrimary back to parseSum.
class Parser {
public:
    explicit Parser(const QString& text) : text_(text), lex_(text) {}

    std::shared_ptr<TReportExpr> parseAll()
    {
        if (lex_.peek().kind == Token::End)
            throw EReportError(u"空的表达式“[]”"_s);
        auto e = parseSum();
        // Without this check a remainder would be dropped silently: in 1 2 the sum ends after 1,
        // and the 2 is reported here.
        if (lex_.peek().kind != Token::End)
            fail(lex_.peek());
        return e;
    }

private:
    [[noreturn]] void fail(const Token& t) const
    {
        if (t.kind == Token::End)
            throw EReportError(u"表达式“%1”不完整"_s.arg(text_));
        throw EReportError(u"表达式“%1”在“%2”处有错误"_s.arg(text_, t.text));
    }
    bool isPunct(const char* p) const
    {
        return lex_.peek().kind == Token::Punct && lex_.peek().text == QLatin1StringView(p);
    }
    void expect(const char* p)
    {
        if (!isPunct(p))
            fail(lex_.peek());
        lex_.take();
    }
    static std::shared_ptr<TReportExpr> binary(TReportExpr::Op op, std::shared_ptr<TReportExpr> a,
                                               std::shared_ptr<TReportExpr> b)
    {
        auto e = std::make_shared<TReportExpr>();
        e->op = op;
        e->args = {std::move(a), std::move(b)};
        return e;
    }

    std::shared_ptr<TReportExpr> parseSum()
    {
        auto left = parseProduct();
        // The loop groups operators of equal rank from the left: 10-3-2 is (10-3)-2 = 5, where
        // recursion on the right would give 9.
        while (isPunct("+") || isPunct("-")) {
            const bool plus = lex_.take().text == u"+"_s;
            left = binary(plus ? TReportExpr::Add : TReportExpr::Subtract, left, parseProduct());
        }
        return left;
    }
    std::shared_ptr<TReportExpr> parseProduct()
    {
        auto left = parseUnary();
        while (isPunct("*") || isPunct("/")) {
            const bool times = lex_.take().text == u"*"_s;
            left = binary(times ? TReportExpr::Multiply : TReportExpr::Divide, left, parseUnary());
        }
        return left;
    }
    std::shared_ptr<TReportExpr> parseUnary()
    {
        // The sign applies to the nearest operand only, -2*3 being (-2)*3, and may be repeated as
        // in --2.
        if (isPunct("-")) {
            lex_.take();
            auto e = std::make_shared<TReportExpr>();
            e->op = TReportExpr::Negate;
            e->args = {parseUnary()};
            return e;
        }
        return parsePrimary();
    }
    std::shared_ptr<TReportExpr> parsePrimary()
    {
        const Token t = lex_.take();
        auto e = std::make_shared<TReportExpr>();
        switch (t.kind) {
        case Token::Number: {
            auto m = Money::Parse(t.text);
            if (!m)
                fail(t);
            e->op = TReportExpr::Literal;
            e->literal = t.text.contains(u'.') ? TReportValue::Number(*m) : TReportValue::Integer(t.text.toLongLong());
            return e;
        }
        case Token::String:
            e->op = TReportExpr::Literal;
            e->literal = TReportValue::Text(t.text);
            return e;
        case Token::Punct:
            if (t.text == u"("_s) {
                auto inner = parseSum();
                expect(")");
                return inner;
            }
            fail(t);
        case Token::Ident:
            // The token after the name tells its three uses apart: a dot makes a field, an opening
            // parenthesis a call, anything else a variable. A field name that is not a plain
            // identifier goes in quotes, as in 从表.'Unit Price'.
            if (isPunct(".")) {
                lex_.take();
                const Token f = lex_.take();
                if (f.kind != Token::Ident && f.kind != Token::String && f.kind != Token::Number)
                    fail(f);
                e->op = TReportExpr::Field;
                e->source = t.text;
                e->name = f.text;
                return e;
            }
            if (isPunct("(")) {
                lex_.take();
                e->op = TReportExpr::Call;
                e->name = t.text;
                if (!isPunct(")")) {
                    e->args.append(parseSum());
                    while (isPunct(",")) {
                        lex_.take();
                        e->args.append(parseSum());
                    }
                }
                expect(")");
                return e;
            }
            e->op = TReportExpr::Variable;
            e->name = t.text;
            return e;
        case Token::End:
            break;
        }
        fail(t);
    }

    QString text_;
    Lexer lex_;
};

} // namespace

TReportExprPtr ParseReportExpr(const QString& text) { return Parser(text).parseAll(); }

// ---------------------------------------------------------------------------
// Evaluation

namespace {

// The operand with the higher rank names the result's kind and with it the display format: a Count
// times a Price is a Price. Nulls and texts rank as Integer, so they do not override the kind of a
// real amount.
TFieldKind resultKind(const TReportValue& a, const TReportValue& b)
{
    auto rank = [](TFieldKind k) {
        switch (k) {
        case TFieldKind::Money: return 4;
        case TFieldKind::Price: return 3;
        case TFieldKind::Count: return 2;
        default: return 1;
        }
    };
    const TFieldKind ka = a.IsNumber() ? a.kind : TFieldKind::Integer;
    const TFieldKind kb = b.IsNumber() ? b.kind : TFieldKind::Integer;
    const TFieldKind k = rank(ka) >= rank(kb) ? ka : kb;
    return k == TFieldKind::AutoInc ? TFieldKind::Integer : k;
}

// Money is held in units of 1/Scale, so a remainder of 0 means there is no fraction. Only then
// does an Integer result stay one: 6/2 gives 3 as Integer, while 7/2 gives 3.5 as Money.
TReportValue numberResult(Money m, TFieldKind k)
{
    if (k == TFieldKind::Integer && m.raw() % Money::Scale == 0)
        return TReportValue::Integer(m.raw() / Money::Scale);
    return TReportValue::Number(m, k == TFieldKind::Integer ? TFieldKind::Money : k);
}

// True for dates and Booleans as well as texts, so a true value plus 1 prints 是1.
bool isTextOperand(const TReportValue& v) { return !v.IsNull() && !isNumberKind(v.kind); }

} // namespace

TReportValue EvalReportExpr(const TReportExpr& e, const TReportScope& scope)
{
    switch (e.op) {
    case TReportExpr::Literal:
        return e.literal;
    case TReportExpr::Field:
        return scope.FieldValue(e.source, e.name);
    case TReportExpr::Variable:
        return scope.VariableValue(e.name);
    case TReportExpr::Call: {
        const QString fn = e.name.toLower();
        if (fn == u"smalltobig"_s) {
            const TReportValue v = EvalReportExpr(*e.args.value(0), scope);
            return TReportValue::Text(MoneyToUpper(v.AsMoney()));
        }
        if (fn == u"sum"_s || fn == u"pagesum"_s) {
            // The argument is not evaluated: its source and name go to the scope, which does the
            // adding up. It therefore has to be a plain field, as in sum(从表.Amount). The
            // lower-case fn tells the scope which total is wanted.
            const TReportExpr& f = *e.args.value(0);
            return scope.Aggregate(fn, f.source, f.name);
        }
        throw EReportError(u"未知的函数“%1”"_s.arg(e.name));
    }
    case TReportExpr::Negate: {
        const TReportValue v = EvalReportExpr(*e.args[0], scope);
        if (v.IsNull())
            return v;
        return numberResult(-v.AsMoney(), v.IsNumber() ? v.kind : TFieldKind::Money);
    }
    case TReportExpr::Add:
    case TReportExpr::Subtract:
    case TReportExpr::Multiply:
    case TReportExpr::Divide: {
        // Operands are evaluated outside the try, so that an EReportError from a nested call
        // reaches the caller; only failures of the arithmetic below turn into an empty value.
        const TReportValue a = EvalReportExpr(*e.args[0], scope);
        const TReportValue b = EvalReportExpr(*e.args[1], scope);
        // Only + joins texts, the other operators read them as numbers: '5' + 3 gives 53, '5' * 3
        // gives 15. A null is no text operand, so a null plus a number is calculated.
        if (e.op == TReportExpr::Add && (isTextOperand(a) || isTextOperand(b)))
            return TReportValue::Text(a.AsText() + b.AsText());
        const TFieldKind k = resultKind(a, b);
        try {
            switch (e.op) {
            case TReportExpr::Add: return numberResult(a.AsMoney() + b.AsMoney(), k);
            case TReportExpr::Subtract: return numberResult(a.AsMoney() - b.AsMoney(), k);
            case TReportExpr::Multiply: return numberResult(a.AsMoney().Mul(b.AsMoney()), k);
            default:
                if (b.AsMoney().isZero())
                    return {}; // nothing to show rather than a failed printout
                return numberResult(a.AsMoney().Div(b.AsMoney()), k);
            }
        } catch (const std::exception&) {
            return {};
        }
    }
    }
    return {};
}

// Calls fn for a node before its arguments, so for sum(从表.Amount) it sees the Call first and then
// the Field.
void VisitReportExpr(const TReportExpr& e, const std::function<void(const TReportExpr&)>& fn)
{
    fn(e);
    for (const auto& a : e.args)
        VisitReportExpr(*a, fn);
}

// ---------------------------------------------------------------------------
// Texts with inserted expressions

TReportText ParseReportText(const QString& text)
{
    // 合计[sum(从表.Amount)|money]元 becomes three parts: the literal 合计, the expression with the
    // format money, and the literal 元. Characters outside brackets collect in literal until an
    // expression or the end of the text flushes them.
    TReportText out;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            TReportText::Part p;
            p.literal = literal;
            out.parts.append(p);
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Tested before the single bracket, or [[a]] would be read as an expression instead of
        // printing [a].
        if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
        } else if (c == u']' && i + 1 < text.size() && text[i + 1] == u']') {
            literal += u']';
            i += 2;
        } else if (c == u'[') {
            // The closing bracket that is not inside a quoted literal.
            qsizetype j = i + 1;
            // A closing bracket inside quotes belongs to the quoted text. A doubled quote flips
            // the flag twice and so leaves it unchanged. The format after the bar is scanned too,
            // so quotes in it have to come in pairs.
            bool quoted = false;
            for (; j < text.size(); ++j) {
                if (text[j] == u'\'')
                    quoted = !quoted;
                else if (text[j] == u']' && !quoted)
                    break;
            }
            if (j >= text.size())
                throw EReportError(u"文本“%1”中的“[”没有对应的“]”"_s.arg(text));
            const QString inner = text.mid(i + 1, j - i - 1);
            // The format follows the last "|" outside quotes.
            qsizetype bar = -1;
            quoted = false;
            for (qsizetype k = 0; k < inner.size(); ++k) {
                if (inner[k] == u'\'')
                    quoted = !quoted;
                else if (inner[k] == u'|' && !quoted)
                    bar = k;
            }
            flush();
            TReportText::Part p;
            p.expr = ParseReportExpr(bar < 0 ? inner : inner.left(bar));
            if (bar >= 0)
                p.format = inner.mid(bar + 1).trimmed();
            out.parts.append(p);
            i = j + 1;
        } else if (c == u']') {
            throw EReportError(u"文本“%1”中有多余的“]”"_s.arg(text));
        } else {
            literal += c;
            ++i;
        }
    }
    flush();
    return out;
}

QString TReportText::Evaluate(const TReportScope& scope) const
{
    QString out;
    // The parts are only read, so one parsed text can be evaluated again and again with different
    // scopes.
    for (const Part& p : parts)
        out += p.expr ? FormatReportValue(EvalReportExpr(*p.expr, scope), p.format) : p.literal;
    return out;
}

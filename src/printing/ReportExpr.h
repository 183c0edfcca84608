#pragma once
// Expressions inside the text objects of a report template: what stands
// between "[" and "]" in a text, a barcode or a band's fill rule.
//
//   主表.BillCode         a field of a bound record set ("主表" or "从表"),
//                         found by field name, else by caption, letter case ignored
//   RecordCount           a report variable (names ignore letter case)
//   SmallToBig(x)         a function call; functions: SmallToBig(amount),
//                         Sum(从表.field), PageSum(从表.field)
//   12.5, 'text'          literals (a quote inside a text literal is doubled)
//   + - * / ( )           arithmetic on amounts (exact, four places); "+" of two
//                         texts joins them; a unary minus
//
// No statements, no assignments, no loops: a template describes, it does not
// compute beyond this.
#include "core/db/Money.h"
#include "core/db/Schema.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

// A fault of a template or of its binding to the data; the message is the
// text shown to the operator.
class EReportError : public std::exception {
public:
    explicit EReportError(QString message);
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString msg_;
    QByteArray utf8_;
};

// A typed value as expressions produce it. Amounts, prices and quantities
// hold a Money; the kind chooses the default display format.
struct TReportValue {
    TReportValue() = default;
    TReportValue(QVariant v, TFieldKind k) : value(std::move(v)), kind(k) {}

    QVariant value;                       // null: empty
    TFieldKind kind = TFieldKind::Text;
    QString display;                      // a field's own display text, when it is one
    bool hasDisplay = false;

    bool IsNull() const { return !value.isValid() || value.isNull(); }
    bool IsNumber() const;
    Money AsMoney() const;                // empty and unreadable text give 0
    QString AsText() const;               // the default display text

    static TReportValue Text(const QString& s) { return {QVariant(s), TFieldKind::Text}; }
    static TReportValue Number(Money m, TFieldKind k = TFieldKind::Money) { return {QVariant::fromValue(m), k}; }
    static TReportValue Integer(qint64 n) { return {QVariant(n), TFieldKind::Integer}; }
};

// The value in a display format: "money", "price", "count" (the formats of
// the settings), a number pattern ("0.00", "#,##0.00") or, for dates, a
// date pattern ("yyyy-MM-dd", "yyyy年M月d日"). An empty format gives the
// default text; an empty value stays empty whatever the format.
QString FormatReportValue(const TReportValue& v, const QString& format);

struct TReportExpr {
    enum Op { Literal, Field, Variable, Call, Negate, Add, Subtract, Multiply, Divide };
    Op op = Literal;
    TReportValue literal;
    QString source;   // Field: "主表" or "从表"
    QString name;     // Field: the field; Variable, Call: the name as written
    QList<std::shared_ptr<TReportExpr>> args;
};
using TReportExprPtr = std::shared_ptr<const TReportExpr>;

// Parses one expression; raises EReportError naming what is wrong.
TReportExprPtr ParseReportExpr(const QString& text);

// What an expression reads while it is evaluated.
class TReportScope {
public:
    virtual ~TReportScope() = default;
    virtual TReportValue FieldValue(const QString& source, const QString& field) const = 0;
    virtual TReportValue VariableValue(const QString& name) const = 0;
    // Sum and PageSum over the detail rows.
    virtual TReportValue Aggregate(const QString& function, const QString& source, const QString& field) const = 0;
};

TReportValue EvalReportExpr(const TReportExpr& e, const TReportScope& scope);

// Calls every expression node below e (e included), for validation.
void VisitReportExpr(const TReportExpr& e, const std::function<void(const TReportExpr&)>& fn);

// A text with inserted expressions: "供应商：[主表.TheUnit]",
// "[主表.dDate|yyyy年M月d日]". "[[" and "]]" stand for "[" and "]".
struct TReportText {
    struct Part {
        QString literal;      // when expr is empty
        TReportExprPtr expr;
        QString format;       // after "|"
    };
    QList<Part> parts;

    bool IsEmpty() const { return parts.isEmpty(); }
    QString Evaluate(const TReportScope& scope) const;
};

// Raises EReportError for a malformed text.
TReportText ParseReportText(const QString& text);

#pragma once
// Goods rows for the entry and road tests: a goods written as the tests
// need it, and its stock and cost read back.
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "documents/TradingPosting.h"

#include <QSqlQuery>
#include <QStringList>

namespace testing_support {

// A goods "商品<code>" in '个', size 'A4'. The money fields are texts
// ("2.5"); an empty one, and an empty colour or note, is not written.
struct TGoodsRow {
    QString code{};
    QString sn{};
    QString price{};    // SpPrice
    QString outPrice{}; // SpOutPrice
    QString count{};    // SpCount
    QString cost{};     // SpCosPrice
    QString color{};    // SpColor
    QString note{};     // SpNote
};

inline void AddGoods(TAdoConnection& con, const TGoodsRow& g)
{
    QStringList cols{QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpSn"),
                     QStringLiteral("SpDw"), QStringLiteral("SpKg")};
    TParams p{{QStringLiteral("SpCode"), g.code},
              {QStringLiteral("SpName"), QStringLiteral("商品") + g.code},
              {QStringLiteral("SpSn"), g.sn.isNull() ? QStringLiteral("") : g.sn},
              {QStringLiteral("SpDw"), QStringLiteral("个")},
              {QStringLiteral("SpKg"), QStringLiteral("A4")}};
    const auto text = [&](const char* column, const QString& value) {
        if (value.isEmpty())
            return;
        cols << QString::fromLatin1(column);
        p.insert(QString::fromLatin1(column), value);
    };
    const auto money = [&](const char* column, const QString& value) {
        if (value.isEmpty())
            return;
        cols << QString::fromLatin1(column);
        p.insert(QString::fromLatin1(column), QVariant::fromValue(Money::Parse(value).value()));
    };
    text("SpColor", g.color);
    text("SpNote", g.note);
    money("SpPrice", g.price);
    money("SpOutPrice", g.outPrice);
    money("SpCount", g.count);
    money("SpCosPrice", g.cost);
    con.Execute(QStringLiteral("INSERT INTO ZlSpInfo (%1) VALUES (:%2)").arg(cols.join(u", "), cols.join(u", :")), p);
}

// The goods' stock and cost; zero when there is no such goods.
inline TStockCost GoodsCost(const QString& code)
{
    QSqlQuery q = dm->ADOCon.Exec(QStringLiteral("SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode=:c"),
                                  {{QStringLiteral("c"), code}});
    if (!q.next())
        return {};
    return {Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1))};
}

} // namespace testing_support

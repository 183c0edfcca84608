#pragma once
// Steps on the document list pages shared by the list tests: the days of
// the month the tests date documents on, the numbers the tests give a
// kind's documents, choosing a row as the operator clicks
// it, the numbers a list shows, and the checks every list family makes
// (the list page a menu item opens, the state radios and the handler search,
// the toolbar's rights rows).
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "documents/DocumentList.h"
#include "documents/TradingKinds.h"
#include "support/Fixtures.h"
#include "support/GridTitles.h"
#include "support/MenuPages.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

namespace testing_support {

// The day `day` of this month at `hour` o'clock.
inline QDateTime ThisMonth(int day, int hour = 0)
{
    const QDate t = QDate::currentDate();
    return QDateTime(QDate(t.year(), t.month(), day), QTime(hour, 0));
}

// The kind's documents in the tests: "JH.1", "ST.1", "RK.1", "SK.1" ...
template <class Kind>
QString code(const Kind& k, int n)
{
    return k.codeLetters + QStringLiteral(".%1").arg(n);
}

// Makes the document the current row and shows its lines, as a click does;
// false when the list does not show it.
inline bool select(TfrmDocumentList& page, const QString& billCode)
{
    if (!page.List()->Locate(QStringLiteral("BillCode"), billCode))
        return false;
    page.DBGridMainCellClick();
    return true;
}

// The numbers the list shows, sorted.
inline QStringList codes(const TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.Value(r, QStringLiteral("BillCode")).toString();
    out.sort();
    return out;
}

// The account set of a list test, kept by the test class as a second base:
// at each test (Start, from init) a fresh file account set with "admin" as
// the operator; on "pg" (UseServer, from the test's open) the data module
// on one database of the test server instead, made at the first use, the
// tables named emptied at each, dropped by Drop (from cleanupTestCase).
class ListAccount {
public:
    explicit ListAccount(const QString& serverPrefix) : server_(serverPrefix) {}

    void Start()
    {
        fx_ = std::make_unique<FileAccountSet>(QStringLiteral("admin"));
        CurUserCode = QStringLiteral("admin");
    }
    void End() { fx_.reset(); }
    void Drop() { server_.Drop(); }
    void UseServer(const QStringList& emptied = {}) { server_.Open(emptied); }
    TempAppFolder& app() { return fx_->app(); }

    TAdoConnection& con() { return dm->ADOCon; }
    QString stored(const QString& sql, const TParams& p = {}) { return con().Scalar(sql, p).toString(); }
    // The stock and the cost price of the goods A.
    QString stock() { return goodsA(QStringLiteral("SpCount")); }
    QString cost() { return goodsA(QStringLiteral("SpCosPrice")); }

private:
    QString goodsA(const QString& column)
    {
        return Money::fromVariant(con().Scalar(QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE SpCode = 'A'").arg(column)))
            .ToString();
    }

    std::unique_ptr<FileAccountSet> fx_;
    ServerDataModule server_;
};

// The columns of a table of list pages, after the kind's: the caption,
// the page class and the menu item that opens it, its visible titles in
// order and its hidden fields.
inline void AddListPageColumns()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("hidden");
}

// In a test function of such a table: the page the row's menu item opens,
// checked for its name `formName`, caption, titles and hidden fields; null
// when a check failed.
inline std::unique_ptr<TfrmDocumentList> MenuListPage(const QString& formName)
{
    std::unique_ptr<TfrmDocumentList> out;
    [&] {
        QFETCH(QString, caption);
        QFETCH(QString, pageClass);
        QFETCH(QString, menuItem);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, hidden);
        std::unique_ptr<TfrmDocumentList> page = MenuPage<TfrmDocumentList>(menuItem, pageClass);
        if (!page)
            return;
        QCOMPARE(page->objectName(), formName);
        QCOMPARE(page->windowTitle(), caption);
        const DataGrid* g = page->DBGridMain;
        QCOMPARE(VisibleTitles(*g), titles);
        for (const QString& f : hidden) {
            const int pos = g->ColumnPosition(f);
            QVERIFY2(pos >= 0, qPrintable(f));
            QVERIFY2(!g->VisibleColumns().contains(pos), qPrintable(f));
        }
        out = std::move(page);
    }();
    return out;
}

// The page is the one its unit variable `*var` (frmSXTH …) names, and
// closing it clears the variable.
inline void CheckClosingClears(QWidget* const* var, QWidget& page)
{
    QCOMPARE(*var, &page);
    page.close();
    QCOMPARE(*var, nullptr);
}

// The state radios over the kind's documents 1 (a draft), 2 (reviewed) and
// 3 (a draft): all three shown, then the reviewed, then the drafts.
template <class Kind>
void CheckStateRadios(TfrmDocumentList& p, const Kind& k)
{
    const QString c1 = code(k, 1), c2 = code(k, 2), c3 = code(k, 3);
    QCOMPARE(codes(*p.List()), (QStringList{c1, c2, c3}));
    p.btnShed->click();
    QCOMPARE(codes(*p.List()), QStringList{c2});
    p.btnNotSh->click();
    QCOMPARE(codes(*p.List()), (QStringList{c1, c3}));
}

// The family's search over the kind's documents 1 (a draft by 张三), 2
// (reviewed, by 李四) and 3 (a draft by "张%"): the state radios, the
// captions the field box offers (checked by `checkFields`), and the second
// field, the handler, searched for " 李四 " exactly (document 2) and for
// "张%" by substring (document 3 only: "%" is itself). The search is left
// on "张%" over all states.
template <class Kind>
void CheckHandlerSearch(TfrmDocumentList& p, const Kind& k,
                        const std::function<void(const QStringList&)>& checkFields)
{
    CheckStateRadios(p, k);
    if (QTest::currentTestFailed())
        return;
    p.btnAll->click();
    p.cbbFieldDropDown();
    QStringList fields;
    for (int i = 0; i < p.cbbField->count(); ++i)
        fields << p.cbbField->itemText(i);
    checkFields(fields);
    if (QTest::currentTestFailed())
        return;
    p.cbbField->setCurrentIndex(1);
    p.edtKey->setText(QStringLiteral(" 李四 "));
    p.cbxLike->setChecked(true); // exact
    p.btnSearch->click();
    QCOMPARE(codes(*p.List()), QStringList{code(k, 2)});
    p.edtKey->setText(QStringLiteral("张%"));
    p.cbxLike->setChecked(false);
    p.btnSearch->click();
    QCOMPARE(codes(*p.List()), QStringList{code(k, 3)});
}

// The toolbar's rights rows below `upKey` (its buttons in order, then the
// entry form's save at 51); with the rows of 审核 and 删除 not allowed to
// admin, the page that `makePage` opens has those two disabled and the
// others enabled.
inline void CheckToolbarRightsRows(TAdoConnection& con, int upKey,
                                   const std::function<std::unique_ptr<TfrmDocumentList>()>& makePage)
{
    const QStringList names{QStringLiteral("btnAdd"),   QStringLiteral("btnMod"),   QStringLiteral("btnDel"),
                            QStringLiteral("btnView"),  QStringLiteral("btnExcel"), QStringLiteral("btnPrint"),
                            QStringLiteral("btnSh"),    QStringLiteral("btnNoSh")};
    QSqlQuery q = con.Exec(QStringLiteral("SELECT MainKey, ModuleEnName FROM ZlFunModule WHERE UpKey = :u AND "
                                          "MainKey < :m ORDER BY MainKey"),
                           {{QStringLiteral("u"), upKey}, {QStringLiteral("m"), upKey * 100 + 50}});
    QStringList rows;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), upKey * 100 + int(rows.size()) + 1);
        rows << q.value(1).toString();
    }
    QCOMPARE(rows, names);
    QCOMPARE(con.Scalar(QStringLiteral("SELECT ModuleEnName FROM ZlFunModule WHERE MainKey = %1").arg(upKey * 100 + 51))
                 .toString(),
             QStringLiteral("btnSave"));
    con.Execute(QStringLiteral("UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND MainKey IN (:a, :b)"),
                {{QStringLiteral("a"), upKey * 100 + 7}, {QStringLiteral("b"), upKey * 100 + 3}});
    const std::unique_ptr<TfrmDocumentList> page = makePage();
    for (const QString& n : names) {
        auto* b = page->findChild<QToolButton*>(n);
        QVERIFY2(b, qPrintable(n));
        QCOMPARE(b->isEnabled(), n != QStringLiteral("btnSh") && n != QStringLiteral("btnDel"));
    }
}

} // namespace testing_support

// In a test function of a table of trading kinds: the row's kind `kind`
// and its TTradingKind `k`.
#define JXC_FETCH_TRADING_KIND()                                                                \
    QFETCH(int, kind);                                                                          \
    const TTradingKind& k = TradingKind(TTradingKindId(kind))

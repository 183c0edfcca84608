// The document list bases: the quick ranges of the year and month lists,
// the search a list starts with, the list query on both engines (period
// with both days whole, review state, field search with the value only as
// a parameter), the search panel driving SearchRecord, and the field
// choice of both list kinds, which takes no typed key.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseBaseInfoLeftManager.h"
#include "framework/UnitBaseDataLeftManagerForm.h"
#include "framework/UnitBaseDataManagerRules.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/GridTitles.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_DataManagerTest {

using namespace testing_support;

namespace {

// A list that records its searches and offers two fields.
class TRecordingList : public TfrmBaseDataLeftManager {
public:
    // StartList runs here, in the derived constructor, because virtual calls reach the overrides
    // below only once the base part is built. The lists are already initialised then, so the first
    // search is recorded; searchPanel counts on exactly that one.
    TRecordingList() { StartList(); }
    QList<TSearchObj> searches;
    int confirms = 0;
    // The first text is the column name that ends up in FFieldName, the second the title the user
    // sees. The order matters: searchPanel chooses index 1 and expects TheUnit.
    void FillComboBoxField() override
    {
        AddSearchField(QStringLiteral("BillCode"), QStringLiteral("单据编号"));
        AddSearchField(QStringLiteral("TheUnit"), QStringLiteral("供应商名称"));
    }
    // Records the arguments instead of running a query, so the panel can be tested without a
    // database.
    void SearchRecord(const QString& b, const QString& e, const QString& f, const QString& v, bool like,
                      TBillState bs) override
    {
        searches.append(TSearchObj{b, e, f, v, like, bs});
    }
    void ConfirRecord() override { ++confirms; }
    // Gives the tests the page's own record set, the one behind DBGridDetail.
    TRecordSet* lines() { return ado; }
};

QListWidgetItem* item(QListWidget* list, const QString& text)
{
    // The exact match is needed since 2月份 is also the end of 12月份. With no match the answer is
    // null.
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The tests go from the inside out: QuickRange and StartSearch as plain functions,
// DocumentListQuery against real tables on each engine, then the pages with their widgets. The
// database tests share con_, which open sets and cleanup resets, so each data row starts from a
// newly opened account set.
class DataManagerTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("datamgr")};
    // Points to the connection that db_ owns; it is valid from open until cleanup and null
    // otherwise.
    TAdoConnection* con_ = nullptr;

    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, {QStringLiteral("CKJH")});
        struct Row {
            const char* code;
            QDateTime when;
            int reviewed;
            const char* unit;
        };
        // The times sit on the edges of March 2026: JH.a is one second before it, JH.b its first
        // moment, JH.d its last second and JH.e the first moment of April. The units hold a
        // percent sign, an underscore and a quote, characters with a meaning in SQL.
        const Row rows[] = {
            {"JH.a", QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), 1, "北方%公司"},
            {"JH.b", QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 0, "北方公司"},
            {"JH.c", QDateTime(QDate(2026, 3, 15), QTime(10, 0)), 1, "南方_贸易"},
            {"JH.d", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), 0, "o'brien"},
            {"JH.e", QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 1, "北方公司"},
        };
        for (const Row& r : rows)
            con_->Execute(QStringLiteral("INSERT INTO CKJH (BillCode, dDate, IsSH, TheUnit) VALUES (:c, :d, :s, :u)"),
                          {{QStringLiteral("c"), QString::fromLatin1(r.code)},
                           {QStringLiteral("d"), r.when},
                           {QStringLiteral("s"), r.reviewed},
                           {QStringLiteral("u"), QString::fromUtf8(r.unit)}});
    }

    QStringList run(const TSearchObj& s)
    {
        const TListQuery q = DocumentListQuery(QStringLiteral("SELECT  *  FROM CKJH"), s);
        // The sort is appended to the finished text, so the list query must not end in a clause
        // that forbids it. Without the order the comparison of the code lists would depend on the
        // engine.
        QSqlQuery r = con_->Exec(q.sql + QStringLiteral(" ORDER BY BillCode"), q.params);
        QStringList codes;
        while (r.next())
            codes << r.value(QStringLiteral("BillCode")).toString();
        return codes;
    }

private Q_SLOTS:
    // Qt Test calls this after every test row, also after those that never opened a database. The
    // pointer is cleared together with the account set, so no row can use the connection of the
    // one before.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    void quickRanges_data()
    {
        // rangeYear is the year of the range now shown. An empty first date stands for an item
        // that gives no range.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("rangeYear");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The calendar year is 2026 throughout.
        QTest::newRow("上一年") << "上一年" << 2025 << "2024-01-01" << "2024-12-31";
        // Previous and next year count from the range shown: 2025 leads to 2024 and 2026.
        QTest::newRow("下一年") << "下一年" << 2025 << "2026-01-01" << "2026-12-31";
        // These three names count from the calendar year 2026 and ignore the range; 2020 is far
        // enough away to show a mix-up.
        QTest::newRow("前年") << "前年" << 2020 << "2024-01-01" << "2024-12-31";
        QTest::newRow("去年") << "去年" << 2020 << "2025-01-01" << "2025-12-31";
        QTest::newRow("今年") << "今年" << 2020 << "2026-01-01" << "2026-12-31";
        // The month's last day follows the year of the range: the 29th in 2024, the 28th in 2023.
        QTest::newRow("2月份 leap") << "2月份" << 2024 << "2024-02-01" << "2024-02-29";
        QTest::newRow("2月份") << "2月份" << 2023 << "2023-02-01" << "2023-02-28";
        QTest::newRow("12月份") << "12月份" << 2023 << "2023-12-01" << "2023-12-31";
        QTest::newRow("全年") << "全年" << 2020 << "2020-01-01" << "2020-12-31";
        QTest::newRow("上半年") << "上半年" << 2020 << "2020-01-01" << "2020-06-30";
        QTest::newRow("下半年") << "下半年" << 2020 << "2020-07-01" << "2020-12-31";
        QTest::newRow("unknown") << "13月份" << 2020 << "" << "";
    }
    void quickRanges()
    {
        QFETCH(QString, item);
        QFETCH(int, rangeYear);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // The calendar year is passed in, so the expected dates do not depend on the day the test
        // runs.
        const auto r = QuickRange(item, rangeYear, 2026);
        QCOMPARE(r.has_value(), !first.isEmpty());
        if (r) {
            QCOMPARE(r->first.toString(Qt::ISODate), first);
            QCOMPARE(r->last.toString(Qt::ISODate), last);
        }
    }

    void startSearch()
    {
        // A day in the middle of the month shows that both ends are computed: the search covers
        // the whole month, not the time up to the given day.
        const TSearchObj s = StartSearch(QDate(2026, 3, 15));
        QCOMPARE(s.FBeginDate, QStringLiteral("2026-03-01"));
        QCOMPARE(s.FEndDate, QStringLiteral("2026-03-31"));
        QVERIFY(s.FFieldName.isEmpty() && s.FFieldValue.isEmpty());
        QCOMPARE(s.FLike, false);
        QCOMPARE(s.FBs, bsAll);
    }

    void listQuery_data()
    {
        // The state travels as an int in this table and is cast back to TBillState in listQuery.
        AddEngineColumn();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("like");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("expected");
        for (const QString& en : Engines()) {
            EngineRow(en, "month, both days whole") << "" << "" << false << int(bsAll)
                                                          << QStringList{"JH.b", "JH.c", "JH.d"};
            // The state narrows the month and does not replace it: JH.a and JH.e are reviewed as
            // well but lie outside March.
            EngineRow(en, "reviewed") << "" << "" << false << int(bsComfir) << QStringList{"JH.c"};
            EngineRow(en, "unreviewed") << "" << "" << false << int(bsCancel)
                                              << QStringList{"JH.b", "JH.d"};
            // JH.e has the same unit but belongs to April, so period and field have to be joined
            // with AND.
            EngineRow(en, "exact") << "TheUnit" << "北方公司" << false << int(bsAll) << QStringList{"JH.b"};
            EngineRow(en, "exact ignores case") << "TheUnit" << "O'BRIEN" << false << int(bsAll)
                                                      << QStringList{"JH.d"};
            EngineRow(en, "partial") << "TheUnit" << "方" << true << int(bsAll)
                                           << QStringList{"JH.b", "JH.c"};
            // As a wildcard the underscore would match every unit and return three documents. Only
            // JH.c contains the character itself.
            EngineRow(en, "underscore is itself") << "TheUnit" << "_" << true << int(bsAll)
                                                        << QStringList{"JH.c"};
            // Put into the SQL text, this value would make the condition true for all rows. As a
            // parameter it is a plain text that no unit contains.
            EngineRow(en, "quote is a value") << "TheUnit" << "' OR '1'='1" << true << int(bsAll)
                                                    << QStringList{};
            EngineRow(en, "blank value: no field search") << "TheUnit" << "  " << true << int(bsCancel)
                                                                << QStringList{"JH.b", "JH.d"};
            // A field name cannot be a parameter, so one that is no plain column name is dropped
            // with its value. The other conditions stay: the reviewed state still leaves only
            // JH.c.
            EngineRow(en, "bad column left out") << "1=1 OR TheUnit" << "x" << false << int(bsComfir)
                                                       << QStringList{"JH.c"};
        }
    }
    void listQuery()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, like);
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        if (engine == QLatin1String("pg"))
            JXC_REQUIRE_PG();
        open(engine);
        // The fixed day gives the period 1 to 31 March 2026 that the rows of open are built
        // around.
        TSearchObj s = StartSearch(QDate(2026, 3, 15));
        s.FFieldName = field;
        s.FFieldValue = value;
        s.FLike = like;
        s.FBs = TBillState(state);
        QCOMPARE(run(s), expected);
        const TListQuery q = DocumentListQuery(QStringLiteral("SELECT * FROM CKJH"), s);
        // Every text contains the empty one, so blank values have to be skipped. The values of the
        // rows must not occur in the SQL for another reason, or this check fails wrongly.
        if (!value.trimmed().isEmpty())
            QVERIFY(!q.sql.contains(value.trimmed()));
    }

    // The panel: the start state, quick ranges, the state radios and the
    // search button all end in SearchRecord with the search object.
    // The detail grid's titles are its record set's captions, also after a
    // query that failed or a close left the record set without fields.
    void detailTitlesSurviveAFailedQuery()
    {
        open(QStringLiteral("sqlite"));
        TRecordingList page;
        // The captions are set before the first Open and have to outlast everything below, as they
        // belong to the record set and not to one result.
        page.lines()->SetFieldCaption(QStringLiteral("BillCode"), QStringLiteral("单据编号"));
        page.lines()->SetFieldCaption(QStringLiteral("TheUnit"), QStringLiteral("供应商名称"));
        const QStringList titles{QStringLiteral("单据编号"), QStringLiteral("供应商名称")};
        // Reads the titles from the grid anew at each call, so every step is checked against the
        // current state.
        auto shown = [&] { return ColumnTitles(*page.DBGridDetail); };
        page.lines()->Open(*con_, QStringLiteral("SELECT BillCode, TheUnit FROM CKJH"));
        QCOMPARE(shown(), titles);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, page.lines()->Open(*con_, QStringLiteral("SELECT BillCode FROM NoSuch")));
        QCOMPARE(shown(), titles);
        // Opened successfully once more, so that Close is tested from a working state and not from
        // the failed one.
        page.lines()->Open(*con_, QStringLiteral("SELECT BillCode, TheUnit FROM CKJH"));
        page.lines()->Close();
        QCOMPARE(shown(), titles);
    }

    void searchPanel()
    {
        TRecordingList page;
        const QDate today = QDate::currentDate();
        // Building the page has already searched once, for the current month, with the matching
        // year and month items selected.
        QCOMPARE(page.searches.size(), 1);
        QCOMPARE(page.searches.last().FBeginDate, QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
        QCOMPARE(page.lsbYear->currentItem()->text(), QStringLiteral("今年"));
        QCOMPARE(page.lsbMonth->currentItem()->text(), QString::number(today.month()) + QStringLiteral("月份"));
        QVERIFY(!page.btnShed->isChecked() && !page.btnNotSh->isChecked() && !page.btnAll->isChecked());

        // "上一年" twice goes back two years from the range shown; a month
        // then is that month of that year.
        page.lsbYearClick(item(page.lsbYear, QStringLiteral("上一年")));
        page.lsbYearClick(item(page.lsbYear, QStringLiteral("上一年")));
        // The month is applied to the year reached by the two clicks, not to the current one. The
        // last day is computed below, as that year may be a leap year.
        page.lsbMonthClick(item(page.lsbMonth, QStringLiteral("2月份")));
        const int y = today.year() - 2;
        QCOMPARE(page.searches.last().FBeginDate, QDate(y, 2, 1).toString(Qt::ISODate));
        QCOMPARE(page.searches.last().FEndDate, QDate(y, 2, QDate(y, 2, 1).daysInMonth()).toString(Qt::ISODate));
        // The date pickers follow the quick range; the search button reads them later.
        QCOMPARE(page.dt2->date(), QDate(y, 2, QDate(y, 2, 1).daysInMonth()));
        const int before = page.searches.size();
        // A click beside the items arrives as null and must not start a search.
        page.lsbMonthClick(nullptr);
        QCOMPARE(page.searches.size(), before);

        page.btnNotSh->click();
        QCOMPARE(page.searches.last().FBs, bsCancel);

        // The search button: dates of the pickers, the chosen field, the
        // trimmed value, partial unless "确精查询" is ticked; the state kept.
        page.dt1->setDate(QDate(2025, 5, 6));
        page.dt2->setDate(QDate(2025, 5, 7));
        // Opening the field list is what fills it, so this call has to come before an index is
        // chosen.
        page.cbbFieldDropDown();
        page.cbbField->setCurrentIndex(1);
        page.edtKey->setText(QStringLiteral("  北方 "));
        page.btnSearch->click();
        TSearchObj s = page.searches.last();
        QCOMPARE(s.FBeginDate, QStringLiteral("2025-05-06"));
        QCOMPARE(s.FEndDate, QStringLiteral("2025-05-07"));
        QCOMPARE(s.FFieldName, QStringLiteral("TheUnit"));
        QCOMPARE(s.FFieldValue, QStringLiteral("北方"));
        // The box has the opposite sense of FLike: unticked means a partial search, ticked an
        // exact one.
        QCOMPARE(s.FLike, true);
        // The state chosen by the earlier click on btnNotSh is still in force; the search button
        // does not reset it.
        QCOMPARE(s.FBs, bsCancel);
        page.cbxLike->setChecked(true);
        page.btnSearch->click();
        QCOMPARE(page.searches.last().FLike, false);

        // A popup item acts only while its button is enabled.
        page.btnSh->setEnabled(false);
        // The action itself stays enabled and fires, so the handler has to look at the button
        // before it calls ConfirRecord.
        page.N15->trigger();
        QCOMPARE(page.confirms, 0);
        page.btnSh->setEnabled(true);
        page.N15->trigger();
        QCOMPARE(page.confirms, 1);
    }

    // A typed letter never chooses a field: the choice stays where the
    // mouse put it, on the document list (the choice drops the key) and on
    // the basic-information list (the page takes it first).
    void fieldChoiceTakesNoTypedKey_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("document list") << true;
        QTest::newRow("basic-information list") << false;
    }
    void fieldChoiceTakesNoTypedKey()
    {
        QFETCH(bool, documents);
        // page owns the widget, and search points to the same object through its TFieldSearch
        // base. Moving the list into page hands over ownership only, so search stays valid until
        // the end of the test.
        std::unique_ptr<QWidget> page;
        TFieldSearch* search = nullptr;
        if (documents) {
            auto list = std::make_unique<TRecordingList>();
            search = list.get();
            page = std::move(list);
        } else {
            auto list = std::make_unique<TfrmBaseBaseInfoLeftManager>();
            search = list.get();
            page = std::move(list);
        }
        search->AddSearchField(QStringLiteral("BillCode"), QStringLiteral("单据编号"));
        // The title begins with X because a combo box by itself jumps to the entry that starts
        // with the typed letter. Without the guard the key below would move the choice to index 1.
        search->AddSearchField(QStringLiteral("Note"), QStringLiteral("X备注"));
        search->cbbField->setCurrentIndex(0);
        page->show();
        page->activateWindow();
        // Focus and key input need an active window, so the test waits here; otherwise the
        // unchanged index would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        search->cbbField->setFocus();
        QTest::keyClick(search->cbbField, Qt::Key_X);
        QCOMPARE(search->cbbField->currentIndex(), 0);
    }
};

JXC_TEST(DataManagerTest)

} // namespace tst_DataManagerTest
#include "tst_DataManagerTest.moc"

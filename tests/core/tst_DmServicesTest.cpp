// The data module's services on real account sets: document numbers and
// record codes on both engines, goods lookups and existence tests, the
// operator's rights on the main menu and on a form, the stock warning, the
// shared record sets' design queries and the compacting of a file account set.
#include "core/db/TTransaction.h"
#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "basicinfo/PickerRules.h"
#include "core/db/AccountSetBuilder.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"
#include "ui/DmWindows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_DmServicesTest {

using namespace testing_support;

namespace {


// The local date, read anew at each call, so stored rows and expected numbers follow the day of
// the run.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

// "{d}" is today as yyyymmdd, "{y}" yesterday.
QString dated(QString text)
{
    // Each marker becomes eight digits: on 5 January 2024 "JH.{d}-00007" gives "JH.20240105-00007"
    // and "JH.{y}-00007" gives "JH.20240104-00007". Text without a marker comes back as it was.
    // The data functions keep the markers, and the test bodies resolve them just before use.
    text.replace(QStringLiteral("{d}"), today());
    text.replace(QStringLiteral("{y}"), QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd")));
    return text;
}

// Amounts are written as text and wrapped as Money, so no test passes one as a floating literal.
// This matters for rows that differ by 0.0001 only.
QVariant money(const char* text) { return QVariant::fromValue(Money::ParseOr(QString::fromLatin1(text))); }

// The full text of the box that GetAutoCode shows on failure. autoCode compares it as a whole, so
// a change of wording in the program must be repeated here.
QString autoCodeFailure()
{
    return QStringLiteral("获取自动编码失败，请在【系统管理--参数设置】界面把相关的自动编码选项的勾去掉。");
}

} // namespace

// Each test, and each data row, runs on a new folder, file account set and data module from init,
// but on no open connection: the test picks the engine first, through JXC_OPEN_ENGINE or open.
// Only the server database outlives a test, so rows written there must be cleared by open or by
// the test itself.
class DmServicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> app_;
    // Declared after app_ and so destroyed before it: its connection may hold the account set file
    // inside the folder that app_ owns.
    std::unique_ptr<Tdm> dm_;
    QString file_;   // the SQLite account set of the current test
    // Empty until a test first asks for "pg". cleanupTestCase reads the name to know whether there
    // is a database to drop, so a run on files alone never touches the server.
    QString pgDb_;   // one server account set for the whole class

    // Connects dm_ to the wanted engine and sets gEngine to match. Any name other than "pg" means
    // the file account set. Both steps belong together, as the global is not taken from the
    // connection here.
    void open(const QString& engine)
    {
        // The database is made once and reused, so the tables named below are emptied at every
        // opening. A server test that writes to another table has to clear it itself, as
        // billCodeInTransaction does with SXCH, or the table must join this list.
        if (engine == QLatin1String("pg")) {
            if (pgDb_.isEmpty())
                pgDb_ = PgServer::CreateDatabase(QStringLiteral("dmsvc"));
            dm_->ADOCon.Open(PgServer::Params(pgDb_));
            gEngine = TEngine::Server;
            // The server database serves every test: start from empty tables.
            for (const char* t : {"CKJH", "CKJH_2", "ZlSpInfo", "ZlCustom", "ZlBank"})
                exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        } else {
            TConnectionParams p;
            p.fileName = file_;
            dm_->ADOCon.Open(p);
            gEngine = TEngine::File;
        }
    }

    // Runs on the connection of the current dm_, so it can be used only after open.
    int exec(const QString& sql, const TParams& params = {}) { return dm_->ADOCon.Execute(sql, params); }

    // Inserts one goods row with a code and a stock, 0 unless given. Further columns come in
    // through the map, and a typed null as count stores goods without a stock figure, which
    // checkStock needs.
    void addGoods(const QString& code, const QVariant& count = money("0"), const QVariantMap& more = {})
    {
        TParams p{{QStringLiteral("SpCode"), code}, {QStringLiteral("SpCount"), count}};
        p.insert(more);
        InsertRow(dm_->ADOCon, QStringLiteral("ZlSpInfo"), p);
    }

    // Adds one row of the rights tree. MainKey is the row's own key and UpKey that of its parent:
    // button 30101 hangs under menu item 301, which hangs under top menu 3, whose UpKey is 0. In
    // these tests IfForm is 1 for menu items and 0 for the controls of a form.
    void addRight(const char* user, int mainKey, int upKey, const char* name, int ifForm, int canPop)
    {
        exec(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) "
                            "VALUES (:u, :m, :k, :n, :f, :c)"),
             {{QStringLiteral("u"), QString::fromLatin1(user)},
              {QStringLiteral("m"), mainKey},
              {QStringLiteral("k"), upKey},
              {QStringLiteral("n"), QString::fromLatin1(name)},
              {QStringLiteral("f"), ifForm},
              {QStringLiteral("c"), canPop}});
    }

private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per test function. The connection
    // stays closed here because the engine is known only inside the test.
    void init()
    {
        app_ = std::make_unique<TempAppFolder>();
        file_ = app_->CreateAccountSet();
        dm_ = std::make_unique<Tdm>();
        // The operator whose rights MenuPop and ModuleIfTrue apply; the rights tests add their
        // rows for "u1" and use "u2" as the stranger.
        CurUserCode = QStringLiteral("u1");
    }
    // Runs after failed tests too, so a test that returns early leaves no global state behind. The
    // data module goes first to release the account set file before its folder is removed.
    void cleanup()
    {
        dm_.reset();
        app_.reset();
        gEngine = TEngine::File;
        CurUserCode.clear();
    }
    // By now cleanup has destroyed the last dm_ and its connection. PostgreSQL refuses a plain
    // drop of a database that still has sessions.
    void cleanupTestCase()
    {
        if (!pgDb_.isEmpty())
            PgServer::DropDatabase(pgDb_);
    }

    // Document numbers: prefix, the day of numbering, the next serial.
    void billCode_data()
    {
        // The engine column comes first because EngineRow supplies its value, and the values
        // streamed after it fill the remaining columns in the order in which they are added here.
        AddEngineColumn();
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error"); // "", "convert" or "refused"
        // Serves as "no number expected" and as "no error". A row with both expects an empty
        // result without an exception.
        const QString none;
        for (const QString& en : Engines()) {
            // The date is part of what is matched, so yesterday's 00007 does not count and the
            // serial starts again at 1.
            EngineRow(en, "first of the day")
                << QStringList{QStringLiteral("JH.{y}-00007")} << "CKJH" << "BillCode" << "JH."
                << "JH.{d}-00001" << none;
            // The highest serial counts, not the number of rows: 3 and 7 give 8. The 20 under
            // "TH." belongs to another series and is ignored.
            EngineRow(en, "next serial")
                << QStringList{QStringLiteral("JH.{d}-00003"), QStringLiteral("JH.{d}-00007"), QStringLiteral("TH.{d}-00020")}
                << "CKJH" << "BillCode" << "JH." << "JH.{d}-00008" << none;
            EngineRow(en, "prefix trimmed, column in other case")
                << QStringList{QStringLiteral("JH.{d}-00001")} << "ckjh" << "billcode" << " JH. "
                << "JH.{d}-00002" << none;
            // Five digits are a minimum width, not a limit: 99999 + 1 is written with six digits
            // and neither cut nor wrapped to 00000.
            EngineRow(en, "beyond five digits")
                << QStringList{QStringLiteral("JH.{d}-99999")} << "CKJH" << "BillCode" << "JH."
                << "JH.{d}-100000" << none;
            // In a LIKE pattern "_" stands for any one character. Taken that way, "J_." would also
            // match the stored "JH." row and give 00006 instead of 00001.
            EngineRow(en, "a wildcard in the prefix is a plain character")
                << QStringList{QStringLiteral("JH.{d}-00005")} << "CKJH" << "BillCode" << "J_."
                << "J_.{d}-00001" << none;
            // A serial that is no number stops the numbering with EConvertError. It is not
            // skipped, which would have given 00005.
            EngineRow(en, "hand-typed serial")
                << QStringList{QStringLiteral("JH.{d}-00004"), QStringLiteral("JH.{d}-A0001")} << "CKJH"
                << "BillCode" << "JH." << none << "convert";
            // A blank prefix, table or column yields an empty number and no exception, so a caller
            // has to check the result before storing it.
            EngineRow(en, "blank prefix") << QStringList{} << "CKJH" << "BillCode" << "  " << none << none;
            EngineRow(en, "blank table") << QStringList{} << " " << "BillCode" << "JH." << none << none;
            EngineRow(en, "blank column") << QStringList{} << "CKJH" << "" << "JH." << none << none;
            // Table and column names cannot be bound as parameters, so GetBillCode has to refuse
            // names the schema does not know. Both rows for this carry SQL after a real name, to
            // show that the whole text is compared and not just its start.
            EngineRow(en, "table not in the schema")
                << QStringList{QStringLiteral("JH.{d}-00001")} << "CKJH; DELETE FROM CKJH" << "BillCode"
                << "JH." << none << "refused";
            EngineRow(en, "column not in the table")
                << QStringList{QStringLiteral("JH.{d}-00001")} << "CKJH" << "BillCode) FROM CKJH --" << "JH."
                << none << "refused";
        }
    }
    void billCode()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, stored);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        // Has to precede the inserts, as exec writes through the connection opened here.
        JXC_OPEN_ENGINE(engine);
        for (const QString& code : stored)
            exec(QStringLiteral("INSERT INTO CKJH (BillCode) VALUES (:c)"), {{QStringLiteral("c"), dated(code)}});
        if (error == QLatin1String("convert")) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, dm_->GetBillCode(table, field, prefix));
        } else if (error == QLatin1String("refused")) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm_->GetBillCode(table, field, prefix));
            // The count equals what was stored, so the DELETE carried in the table name was not
            // run.
            QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM CKJH")).toInt(), int(stored.size()));
        } else {
            QCOMPARE(dm_->GetBillCode(table, field, prefix), dated(expected));
        }
    }

    // A save draws its number inside its own transaction and sees its own rows.
    void billCodeInTransaction_data()
    {
        AddEngineColumn();
        for (const QString& e : Engines())
            EngineRow(e);
    }
    void billCodeInTransaction()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        TAdoConnection& con = dm_->ADOCon;
        // Declared outside the block because the number is used again after the rollback.
        QString first;
        {
            TTransaction tx(con); // rolled back
            // Draws through the caller's own connection. The row inserted next is not committed
            // yet, so only this connection sees it; a second connection would be given 00001 again
            // where this one gets 00002.
            first = dm_->GetBillCode(con, QStringLiteral("SXCH"), QStringLiteral("BillCode"), QStringLiteral("SX."));
            con.Execute(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES (:c)"), {{QStringLiteral("c"), first}});
            QCOMPARE(dm_->GetBillCode(con, QStringLiteral("SXCH"), QStringLiteral("BillCode"), QStringLiteral("SX.")),
                     dated(QStringLiteral("SX.{d}-00002")));
        }
        // The rollback removed the row, so the number is free again. Drawing a number reserves
        // nothing: two saves can hold the same one, and a save must be ready for the
        // EDatabaseError that the unique key raises on the second insert.
        QCOMPARE(first, dated(QStringLiteral("SX.{d}-00001")));
        // Two saves that drew the same number: the unique key refuses the second.
        con.Execute(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES (:c)"), {{QStringLiteral("c"), first}});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, con.Execute(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES (:c)"),
                                                             {{QStringLiteral("c"), first}}));
        // SXCH is not among the tables that open empties, and a row left in the shared server
        // database would shift the serials of a later run of this test.
        con.Execute(QStringLiteral("DELETE FROM SXCH"));
    }

    // Record codes of basic information, and the box when a code cannot be drawn.
    void autoCode_data()
    {
        // Unlike GetBillCode, GetAutoCode lets no exception out on failure: it shows a box and
        // returns an empty code. The "box" column separates that from the blank prefix, which also
        // gives an empty code but silently.
        AddEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("box");
        for (const QString& en : Engines()) {
            // Record codes carry no date: the prefix is followed directly by five digits, so the
            // series runs on from day to day.
            EngineRow(en, "first goods") << "ZlSpInfo" << QStringList{} << "SpCode" << "S" << "S00001" << false;
            // 9 and 10 under "S" give 11; K00050 has another prefix and does not count although
            // its number is higher.
            EngineRow(en, "next goods")
                << "ZlSpInfo" << QStringList{"S00009", "S00010", "K00050"} << "SpCode" << "S" << "S00011" << false;
            EngineRow(en, "partners") << "ZlCustom" << QStringList{"K00002"} << "CusCode" << " K " << "K00003" << false;
            // "ABC12" cannot be read as a number, so no code is drawn at all, even though S00009
            // alone would have led to S00010.
            EngineRow(en, "code that is no number")
                << "ZlSpInfo" << QStringList{"S00009", "SABC12"} << "SpCode" << "S" << "" << true;
            EngineRow(en, "blank prefix") << "ZlSpInfo" << QStringList{"S00009"} << "SpCode" << " " << "" << false;
            EngineRow(en, "column not in the table")
                << "ZlSpInfo" << QStringList{"S00009"} << "NoSuchCode" << "S" << "" << true;
        }
    }
    void autoCode()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QStringList, stored);
        QFETCH(QString, field);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QFETCH(bool, box);
        JXC_OPEN_ENGINE(engine);
        // The stored codes need a real column, and "field" cannot supply it: in one row it names a
        // column that does not exist.
        const QString column = table == QLatin1String("ZlCustom") ? QStringLiteral("CusCode") : QStringLiteral("SpCode");
        for (const QString& code : stored)
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:c)").arg(table, column), {{QStringLiteral("c"), code}});
        // Has to exist before the call, since a modal box would otherwise wait for a click that
        // nobody makes. It also records the boxes, so an unexpected one fails the comparison
        // below.
        ModalDriver boxes;
        QCOMPARE(dm_->GetAutoCode(table, field, prefix), expected);
        QCOMPARE(boxes.messages(), box ? QStringList{autoCodeFailure()} : QStringList{});
        if (box)
            QCOMPARE(boxes.shown.first().title, QStringLiteral("友情提示"));
    }

    // Stock on hand below the quantity.
    void checkStock_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("below");
        // Only a quantity strictly above the stock counts as below: with 5 in stock, 5 passes and
        // 5.0001 does not, so the comparison must keep four decimals.
        for (const QString& en : Engines()) {
            EngineRow(en, "equal to stock") << "S00001" << "5" << false;
            EngineRow(en, "more than stock") << "S00001" << "5.5" << true;
            EngineRow(en, "a ten-thousandth more") << "S00001" << "5.0001" << true;
            EngineRow(en, "less than stock") << "S00001" << "4.9999" << false;
            EngineRow(en, "code with blanks") << " S00001 " << "6" << true;
            // Unknown goods give false, the same answer as enough stock. A caller that needs to
            // know whether the code exists has to ask separately.
            EngineRow(en, "no such goods") << "S09999" << "6" << false;
            // Without a stored stock: never below on file account sets, 0 on the server.
            EngineRow(en, "no stored stock") << "S00002" << "1" << (en == QLatin1String("pg"));
        }
    }
    void checkStock()
    {
        QFETCH(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, qty);
        QFETCH(bool, below);
        JXC_OPEN_ENGINE(engine);
        addGoods(QStringLiteral("S00001"), money("5"));
        // A typed null, so the row exists but its stock is NULL. The server counts that as 0, and
        // the wanted 1 lies above it; on a file account set the answer stays false.
        addGoods(QStringLiteral("S00002"), QVariant(QMetaType::fromType<qlonglong>()));
        QCOMPARE(dm_->CheckStock(code, Money::ParseOr(qty)), below);
    }

    // Cost price and single columns of a goods record; the column name is checked.
    void goodsLookups_data()
    {
        AddEngineColumn();
        for (const QString& e : Engines())
            EngineRow(e);
    }
    void goodsLookups()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        addGoods(QStringLiteral("S00001"), money("3"),
                 {{QStringLiteral("SpName"), QStringLiteral("钢笔")},
                  {QStringLiteral("SpCosPrice"), money("12.3456")},
                  {QStringLiteral("SpPrice"), money("1.5")},
                  {QStringLiteral("InputDate"), QDateTime(QDate(2024, 1, 5), QTime(9, 30))}});
        QCOMPARE(dm_->GetCosPrice(QStringLiteral("S00001")), Money::ParseOr(QStringLiteral("12.3456")));
        // Unknown goods cost zero and raise no error, so the result does not tell them from goods
        // with a cost price of 0.
        QCOMPARE(dm_->GetCosPrice(QStringLiteral("S09999")), Money());
        QCOMPARE(dm_->GetSpField(QStringLiteral("S00001"), QStringLiteral("SpName")), QStringLiteral("钢笔"));
        // The column name is matched in any letter case, and an amount is given without trailing
        // zeros: "1.5", not "1.5000".
        QCOMPARE(dm_->GetSpField(QStringLiteral("S00001"), QStringLiteral("spprice")), QStringLiteral("1.5"));
        QCOMPARE(dm_->GetSpField(QStringLiteral("S00001"), QStringLiteral("InputDate")), QStringLiteral("2024-01-05 09:30:00"));
        // An unset column, unknown goods and an empty code all give an empty string; the caller
        // cannot tell them apart.
        QCOMPARE(dm_->GetSpField(QStringLiteral("S00001"), QStringLiteral("SpNote")), QString());
        QCOMPARE(dm_->GetSpField(QStringLiteral("S09999"), QStringLiteral("SpName")), QString());
        QCOMPARE(dm_->GetSpField(QString(), QStringLiteral("SpName")), QString());
        // The column name becomes part of the SQL, so anything that is not a column of the table
        // is refused. The count below shows that the goods row is still there.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 dm_->GetSpField(QStringLiteral("S00001"), QStringLiteral("SpName FROM ZlSpInfo; DELETE FROM ZlSpInfo --")));
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo")).toInt(), 1);
    }

    // Existence of a value: trimmed, letter case as the engines compare text.
    void haveValue_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // 1 found, 0 not found, -1 refused
        for (const QString& en : Engines()) {
            EngineRow(en, "exact") << "ZlSpInfo" << "SpCode" << "S00001" << 1;
            EngineRow(en, "trimmed") << "ZlSpInfo" << "SpCode" << "  S00001 " << 1;
            // Codes that differ only in letter case count as the same on both engines, although
            // PostgreSQL by itself compares text exactly.
            EngineRow(en, "letter case") << "ZlSpInfo" << "SpCode" << "s00001" << 1;
            EngineRow(en, "absent") << "ZlSpInfo" << "SpCode" << "S00002" << 0;
            EngineRow(en, "blank") << "ZlSpInfo" << "SpSn" << "   " << 0;
            // The value is treated as data, so its quotes close nothing. Pasted into the SQL, the
            // condition would be true for every row and the result would be 1.
            EngineRow(en, "quote in the value") << "ZlSpInfo" << "SpCode" << "x' OR '1'='1" << 0;
            EngineRow(en, "barcode") << "ZlSpInfo" << "SpSn" << "6901234567890" << 1;
            EngineRow(en, "other table") << "ZlCustom" << "CusCode" << "K00001" << 1;
            EngineRow(en, "table not in the schema") << "ZlSpInfo x, ZlCustom" << "SpCode" << "S00001" << -1;
            // The goods have exactly 5 in stock, so the refusal comes from the column's type and
            // not from a value that is absent.
            EngineRow(en, "not a text column") << "ZlSpInfo" << "SpCount" << "5" << -1;
        }
    }
    void haveValue()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, expected);
        JXC_OPEN_ENGINE(engine);
        addGoods(QStringLiteral("S00001"), money("5"), {{QStringLiteral("SpSn"), QStringLiteral("6901234567890")}});
        exec(QStringLiteral("INSERT INTO ZlCustom (CusCode) VALUES ('K00001')"));
        // HaveValue answers only true or false; a name it does not accept raises an exception and
        // is not reported as "not found".
        if (expected < 0)
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm_->HaveValue(table, field, value));
        else
            QCOMPARE(dm_->HaveValue(table, field, value), expected == 1);
    }

    // Every design query runs on both engines; the trading headers compute
    // their amounts due and open, the bank view its balance.
    void designQueries_data()
    {
        AddEngineColumn();
        for (const QString& e : Engines())
            EngineRow(e);
    }
    void designQueries()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        // One bill with one line on one stored goods record is the least that the joined detail
        // query needs to return a row. SpClass 7 is set on the goods only, so finding it in the
        // detail below proves the join to ZlSpInfo.
        addGoods(QStringLiteral("S00001"), money("5"), {{QStringLiteral("SpClass"), 7}});
        exec(QStringLiteral("INSERT INTO CKJH (BillCode, BillMoney, NotGetMoney, GetedMoney) VALUES ('JH.20240105-00001', "
                            ":b, :n, :g)"),
             {{QStringLiteral("b"), money("100")}, {QStringLiteral("n"), money("10")}, {QStringLiteral("g"), money("30")}});
        exec(QStringLiteral("INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty) VALUES ('JH.20240105-00001', 1, 'S00001', :q)"),
             {{QStringLiteral("q"), money("2")}});
        exec(QStringLiteral("INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES ('现金', '001', :m, :i)"),
             {{QStringLiteral("m"), money("100")}, {QStringLiteral("i"), money("50.5")}});

        // Counts the queries that really ran. Without it the loop would also pass if every record
        // set were skipped for having no SQL.
        int opened = 0;
        for (const QString& name : Tdm::RecordSetNames()) {
            TRecordSet* rs = dm_->FindRecordSet(name);
            QVERIFY(rs);
            // A new data module opens nothing by itself; a page has to open the record set it
            // needs.
            QVERIFY2(!rs->Active(), qPrintable(name));
            const QString sql = Tdm::SQLOf(*rs);
            if (sql.isEmpty() || name == QLatin1String("dsQryOtherInfo")) // OtherInfo lies beside the server's list
                continue;
            try {
                // The record sets stay open after the loop, and the field and amount checks below
                // read from them.
                rs->Open(dm_->ADOCon, sql);
            } catch (const EDatabaseError& e) {
                // The exception is caught only to put the record set's name in front of the
                // message; otherwise the failing query could not be told from the others.
                QFAIL(qPrintable(name + QStringLiteral(": ") + e.Message()));
            }
            ++opened;
        }
        QVERIFY(opened >= 30);
        // The name is found in any letter case, and the result is the data module's own member and
        // not a copy, so opening it is seen by everyone who uses that member. An unknown name
        // gives null.
        QCOMPARE(dm_->FindRecordSet(QStringLiteral("DSQRYCKJH1")), &dm_->dsQryCKJH1);
        QCOMPARE(dm_->FindRecordSet(QStringLiteral("dsQryNone")), nullptr);

        for (TRecordSet* rs : {&dm_->dsQryCKJH1, &dm_->dsQryCKTH1, &dm_->dsQrySXCH1, &dm_->dsQrySXTH1})
            QVERIFY(rs->HasField(QStringLiteral("GetPay")) && rs->HasField(QStringLiteral("NoPay")));
        QVERIFY(!dm_->dsQrySPRK1.HasField(QStringLiteral("GetPay")));
        // The amount due is BillMoney less NotGetMoney, 100 - 10 = 90; what is still open is that
        // less GetedMoney, 90 - 30 = 60.
        QCOMPARE(dm_->dsQryCKJH1.FieldByName(QStringLiteral("GetPay")).AsMoney(), Money::FromInt(90));
        QCOMPARE(dm_->dsQryCKJH1.FieldByName(QStringLiteral("NoPay")).AsMoney(), Money::FromInt(60));
        // The stored balance plus the opening balance: 100 + 50.5 = 150.5.
        QCOMPARE(dm_->dsQryViewBankMoney.FieldByName(QStringLiteral("BMoney")).AsMoney(), Money::ParseOr(QStringLiteral("150.5")));
        QCOMPARE(dm_->dsQryCKJHDetail.RecordCount(), 1);
        QCOMPARE(dm_->dsQryCKJHDetail.FieldByName(QStringLiteral("SpClass")).AsInteger(), 7);
        QCOMPARE(dm_->dsQryCKJHDetail.FieldByName(QStringLiteral("SpQty")).AsMoney(), Money::FromInt(2));

        // A report page keeps the column list and puts its own filter in.
        dm_->dsQryCKJHDetail.Close();
        // CutWhere drops the whole condition, the joins included. The new WHERE therefore has to
        // repeat them, or each bill would be paired with every line and every goods record. No
        // line holds S00009, so no row is left.
        dm_->dsQryCKJHDetail.Open(dm_->ADOCon,
                                  CutWhere(Tdm::SQLOf(dm_->dsQryCKJHDetail)) +
                                      QStringLiteral(" WHERE a.BillCode=b.BillCode AND b.SpCode=c.SpCode AND b.SpCode = :s"),
                                  {{QStringLiteral("s"), QStringLiteral("S00009")}});
        QCOMPARE(dm_->dsQryCKJHDetail.RecordCount(), 0);
        // SQLOf gives the text last opened and not the design query. Code that needs the original
        // columns or condition must allow for an earlier user of the record set.
        QVERIFY(Tdm::SQLOf(dm_->dsQryCKJHDetail).endsWith(QStringLiteral("b.SpCode = :s")));
    }

    // Menu rights: only the items right under the top menus, case ignored.
    void menuPop()
    {
        open(QStringLiteral("sqlite"));
        // Only 1 grants an item: 2 disables it just as 0 does.
        addRight("u1", 101, 1, "mmSysSet", 1, 2);
        addRight("u1", 103, 1, "mmOperMan", 0, 0); // not a main-menu row
        addRight("u1", 106, 1, "MMBACKUP", 1, 0);
        addRight("u1", 3, 0, "mmTrade", 1, 0);    // top menus stay enabled
        addRight("u1", 301, 3, "mmCKJH", 1, 0);
        addRight("u1", 302, 3, "mmCKTH", 1, 1);
        addRight("u1", 10301, 103, "mmNested", 1, 0);
        addRight("u2", 112, 1, "mmClose", 1, 0);  // another operator's row

        QMainWindow window;
        auto* bar = new QMenuBar;
        window.setMenuBar(bar);
        // The rights rows are tied to an item by its object name, so each action gets one. The
        // enabled flag sets the design state, which MenuPop may change in either direction.
        auto item = [](QMenu* m, const char* name, bool enabled) {
            QAction* a = m->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
            a->setEnabled(enabled);
            return a;
        };
        QMenu* system = bar->addMenu(QStringLiteral("系统管理"));
        system->menuAction()->setObjectName(QStringLiteral("mmSystem"));
        QAction* sysSet = item(system, "mmSysSet", true);
        QMenu* oper = system->addMenu(QStringLiteral("系统操作员管理"));
        // A submenu appears in its parent as an action, so the name goes on menuAction and not on
        // the QMenu.
        oper->menuAction()->setObjectName(QStringLiteral("mmOperMan"));
        QAction* nested = item(oper, "mmNested", true);
        // A separator is also an action of the menu, but without a name. MenuPop has to get past
        // it and still reach the items behind it.
        system->addSeparator();
        QAction* backup = item(system, "mmBackup", true);
        QAction* close = item(system, "mmClose", true);
        QAction* lock = item(system, "mmLock", false);
        QMenu* trade = bar->addMenu(QStringLiteral("进销管理"));
        trade->menuAction()->setObjectName(QStringLiteral("mmTrade"));
        QAction* ckjh = item(trade, "mmCKJH", true);
        QAction* ckth = item(trade, "mmCKTH", false);

        MenuPop(*dm_, &window);
        QVERIFY(!sysSet->isEnabled());             // CanPop 2
        QVERIFY(oper->menuAction()->isEnabled()); // row with IfForm 0
        QVERIFY(nested->isEnabled());             // deeper than the second level
        QVERIFY(!backup->isEnabled());            // name in other case
        QVERIFY(close->isEnabled());              // no row of this operator
        QVERIFY(!lock->isEnabled());              // no row: design state kept
        QVERIFY(!ckjh->isEnabled());
        // CanPop 1 enables an item that the design had disabled. ModuleIfTrue differs here: for
        // the controls of a form the same value enables nothing.
        QVERIFY(ckth->isEnabled());
        QVERIFY(trade->menuAction()->isEnabled());
    }

    // Rights that cannot be read allow nothing: every item right under a top
    // menu is disabled, also those without a row; the error reaches the caller.
    void menuPopFailure_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("rights table missing") << QStringLiteral("table");
        QTest::newRow("connection closed") << QStringLiteral("closed");
    }
    void menuPopFailure()
    {
        QFETCH(QString, fault);
        open(QStringLiteral("sqlite"));
        // The operator does hold this right, so the item can end up disabled only because the
        // rights could not be read.
        addRight("u1", 301, 3, "mmCKJH", 1, 1);
        QMainWindow window;
        auto* bar = new QMenuBar;
        window.setMenuBar(bar);
        QMenu* trade = bar->addMenu(QStringLiteral("进销管理"));
        trade->menuAction()->setObjectName(QStringLiteral("mmTrade"));
        QAction* ckjh = trade->addAction(QStringLiteral("mmCKJH"));
        ckjh->setObjectName(QStringLiteral("mmCKJH"));
        // An item without a row keeps its state after a good read, but must be disabled after a
        // failed one; otherwise a failure would leave it open.
        QAction* sql = trade->addAction(QStringLiteral("mmSQL"));
        sql->setObjectName(QStringLiteral("mmSQL"));
        if (fault == u"table")
            exec(QStringLiteral("DROP TABLE ZlUserModule"));
        else
            dm_->ADOCon.Close();
        // The exception leaves only after the items have been disabled, so a caller that catches
        // it and goes on still shows a locked menu.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, MenuPop(*dm_, &window));
        QVERIFY(!ckjh->isEnabled());
        QVERIFY(!sql->isEnabled());
        QVERIFY(trade->menuAction()->isEnabled());
    }

    // Control rights of a form: exact names, CanPop 0 disables, nothing enabled.
    void moduleIfTrue()
    {
        // The rows of a form's controls hang under the key of its menu item. ModuleIfTrue gets
        // from the name mmCKJH to key 301 and applies the rows below it.
        open(QStringLiteral("sqlite"));
        addRight("u1", 301, 3, "mmCKJH", 1, 1);
        addRight("u1", 30101, 301, "btnAdd", 0, 0);
        addRight("u1", 30102, 301, "btnDel", 0, 1);
        // The name is stored with trailing blanks and still governs btnPrint; apart from such
        // blanks the name has to match exactly, letter case included.
        addRight("u1", 30103, 301, "btnPrint  ", 0, 0);
        addRight("u1", 302, 3, "mmCKTH", 1, 1);
        addRight("u1", 30201, 302, "btnView", 0, 0); // under another item
        // Both operators have the menu item under the same key 301, so the control rows must be
        // filtered by operator as well. By key alone, btnMod would be disabled for u1 too.
        addRight("u2", 301, 3, "mmCKJH", 1, 1);
        addRight("u2", 30104, 301, "btnMod", 0, 0);  // another operator's row

        QWidget form;
        auto button = [](QWidget* parent, const char* name, bool enabled = true) {
            auto* b = new QPushButton(parent);
            b->setObjectName(QString::fromLatin1(name));
            b->setEnabled(enabled);
            return b;
        };
        QPushButton* add = button(&form, "btnAdd");
        QPushButton* addOtherCase = button(&form, "btnadd");
        // Disabled by design although its row allows it: rights can only take away, so a button
        // that the form itself has locked stays locked.
        QPushButton* del = button(&form, "btnDel", false);
        QPushButton* mod = button(&form, "btnMod");
        QPushButton* view = button(&form, "btnView");
        // The button sits one level deeper, inside a panel, so the search must go through all
        // descendants of the form and not just its direct children.
        auto* panel = new QFrame(&form);
        QPushButton* print = button(panel, "btnPrint");
        // Has the name of a forbidden button but is an action and no widget, so ModuleIfTrue
        // leaves it alone.
        auto* menuItem = new QAction(&form);
        menuItem->setObjectName(QStringLiteral("btnAdd"));

        // A name without a row in the rights table changes nothing, so a misspelt module name
        // leaves every button as designed.
        ModuleIfTrue(*dm_, QStringLiteral("mmNone"), &form);
        QVERIFY(add->isEnabled() && print->isEnabled());

        ModuleIfTrue(*dm_, QStringLiteral("mmCKJH"), &form);
        QVERIFY(!add->isEnabled());
        QVERIFY(addOtherCase->isEnabled());
        QVERIFY(!del->isEnabled()); // CanPop 1 enables nothing
        QVERIFY(mod->isEnabled());
        QVERIFY(view->isEnabled());
        QVERIFY(!print->isEnabled());
        QVERIFY(menuItem->isEnabled());
    }

    // A read of the rights that fails after its first rows allows nothing:
    // the form's governed buttons, and a menu item asked alone (a picker's
    // 新增), are refused, although every row read before the failure allowed.
    void rightsReadFailingPartWay()
    {
        open(QStringLiteral("sqlite"));
        addRight("u1", 301, 3, "mmCKJH", 1, 1);
        const QStringList governed = TemplateControlRights(QStringLiteral("mmCKJH"));
        // The failure is set on the second control row, key 30102. With fewer than two governed
        // names that row would not exist and nothing would fail part way.
        QVERIFY(governed.size() >= 2);
        // Every row grants its control, so a button found disabled at the end was disabled by the
        // failed read and by no row.
        for (int i = 0; i < governed.size(); ++i)
            addRight("u1", 30101 + i, 301, governed[i].toLatin1().constData(), 0, 1);
        // The rows as a view whose second control row, and whose menu row,
        // raise when read.
        QVERIFY(RegisterFailAt(dm_->ADOCon));
        // The table makes room for a view of the same name, so the program's own queries run
        // unchanged and meet the failure while they read.
        exec(QStringLiteral("ALTER TABLE ZlUserModule RENAME TO ZlUserModuleRows"));
        // The factor 0 keeps CanPop as stored, while FAILAT raises once MainKey reaches the given
        // key. Row 30101 can thus still be read before 30102 fails.
        exec(QStringLiteral("CREATE VIEW ZlUserModule AS SELECT UserCode, MainKey, UpKey, ModuleEnName, IfForm, "
                            "CanPop + 0 * FAILAT(MainKey, 30102) + 0 * FAILAT(MainKey, 301) AS CanPop "
                            "FROM ZlUserModuleRows"));

        QWidget form;
        QList<QPushButton*> buttons;
        for (const QString& name : governed) {
            buttons << new QPushButton(&form);
            buttons.last()->setObjectName(name);
        }
        // Caught by hand because the message is checked too: it has to open with the sentence for
        // the operator, and further text follows after the line break.
        try {
            ModuleIfTrue(*dm_, QStringLiteral("mmCKJH"), &form);
            QFAIL("rights read in part were taken as the whole");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("读取操作员权限失败，受权限控制的按钮已停用。\n")),
                     qPrintable(e.Message()));
        }
        // This includes the first button, whose row had been read and allowed it.
        for (QPushButton* b : buttons)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // A single menu right is refused by an exception and not by false. A caller that swallows
        // it must not take the item as allowed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 MenuRightAllows(dm_->ADOCon, QStringLiteral("u1"), QStringLiteral("mmCKJH")));
    }

    // Goods outside their limits; a limit of 0 is none.
    void stockWarning()
    {
        open(QStringLiteral("sqlite"));
        auto goods = [this](const char* code, const char* count, const char* low, const char* hi) {
            addGoods(QString::fromLatin1(code), money(count), {{QStringLiteral("SpLow"), money(low)}, {QStringLiteral("SpHi"), money(hi)}});
        };
        // A limit is broken only strictly beyond it. S1 has 1 < 2 and S2 has 10 > 5; S5 stands on
        // both limits and S6 exceeds its own by 0.0001. S4 would break a lower limit of 0 if 0
        // counted as a limit.
        goods("S1", "1", "2", "0");     // below the lower limit
        goods("S2", "10", "0", "5");    // above the upper limit
        goods("S3", "3", "2", "5");     // inside
        goods("S4", "-100", "0", "0");  // no limits
        goods("S5", "2", "2", "2");     // on both limits
        goods("S6", "5.0001", "1", "5"); // a ten-thousandth above
        // Reads the result by row number and sorts it, because the order of the rows is not part
        // of what is checked.
        auto codes = [this] {
            QStringList l;
            for (int r = 0; r < dm_->dsQryShowWarning.RecordCount(); ++r)
                l << dm_->dsQryShowWarning.FieldAt(r, QStringLiteral("SpCode")).AsString();
            l.sort();
            return l;
        };
        QVERIFY(dm_->IfShowStockWarning());
        QVERIFY(dm_->dsQryShowWarning.Active());
        QCOMPARE(codes(), (QStringList{"S1", "S2", "S6"}));
        QCOMPARE(dm_->dsQryShowWarning.FieldCount(), 9);

        // Run again after a page used the record set with its own condition.
        dm_->dsQryShowWarning.Open(dm_->ADOCon, CutWhere(Tdm::SQLOf(dm_->dsQryShowWarning)) + QStringLiteral(" WHERE 1=2"));
        exec(QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode IN ('S1', 'S6')"));
        QVERIFY(dm_->IfShowStockWarning());
        QCOMPARE(codes(), QStringList{"S2"});

        exec(QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode = 'S2'"));
        // Without such goods the answer is false, yet the record set is open and empty, so a page
        // can show it without opening it first.
        QVERIFY(!dm_->IfShowStockWarning());
        QVERIFY(dm_->dsQryShowWarning.Active());
    }

    // Compacting keeps every row, shrinks the file and leaves the connection working.
    void compressDB()
    {
        open(QStringLiteral("sqlite"));
        // The character takes three bytes in UTF-8, so each note has about 600 bytes and 3000 of
        // them about 1.8 MB, far more than an empty account set with its tables.
        const QString note = QString(200, u'备');
        // One transaction for all rows; otherwise each of the 3000 inserts would commit by itself
        // and the test would become slow.
        TTransaction tx(dm_->ADOCon);
        for (int i = 0; i < 3000; ++i)
            addGoods(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')), money("1"), {{QStringLiteral("SpNote"), note}});
        tx.Commit();
        // The codes have a fixed width, so comparing them as text is the same as by number: S00000
        // to S00009 remain, ten rows. SQLite normally keeps the freed pages in the file, and
        // compacting is what gives them back.
        exec(QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode > 'S00009'"));
        // Brings pages still waiting in the write-ahead log into the main file. Otherwise the size
        // taken next could miss much of the data.
        dm_->ADOCon.Scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 before = QFileInfo(file_).size();
        // Open during the compacting on purpose: CompressDB has to close record sets, and
        // afterwards this one must be closed but keep its SQL text, so that a page can open it
        // again.
        dm_->dsQrySp.Open(dm_->ADOCon, Tdm::SQLOf(dm_->dsQrySp));

        ModalDriver boxes;
        QVERIFY(dm_->CompressDB(file_));
        QCOMPARE(boxes.messages(), QStringList{});
        // Ten of 3000 rows remain; a quarter of the old size leaves ample room for the tables and
        // the rows of a new account set.
        QVERIFY(QFileInfo(file_).size() < before / 4);
        QVERIFY(dm_->ADOCon.Connected());
        QVERIFY(!dm_->dsQrySp.Active());
        QCOMPARE(Tdm::SQLOf(dm_->dsQrySp), QStringLiteral("SELECT * FROM ZlSpInfo"));
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo")).toInt(), 10);
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT SpNote FROM ZlSpInfo WHERE SpCode = 'S00003'")).toString(), note);
        // These rows come from the new account set and not from this test, so tables that the test
        // never wrote to must survive as well.
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin'")).toInt() > 0, true);
        // Checks that the connection can still write after the file was compacted, not only read.
        addGoods(QStringLiteral("S99999"));
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The working copy carries ".compact" in its name and must not be left beside the account
        // set.
        const QStringList left = QDir(QFileInfo(file_).absolutePath()).entryList(QDir::Files);
        QVERIFY2(left.filter(QStringLiteral(".compact")).isEmpty(), qPrintable(left.join(u' ')));
    }

    // Failures leave the file as it was and the connection open.
    void compressDBFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("box");
        // A missing file gives false without a box; the other two failures also tell the operator.
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("not a database") << "garbage" << true;
        QTest::newRow("open elsewhere") << "in use" << true;
    }
    void compressDBFailure()
    {
        QFETCH(QString, kind);
        QFETCH(bool, box);
        open(QStringLiteral("sqlite"));
        addGoods(QStringLiteral("S00001"));
        QString target = file_;
        // Opened only for "open elsewhere", and checked with Connected at the end, so the other
        // rows pass it by.
        TAdoConnection other;
        if (kind == QLatin1String("missing")) {
            target = app_->file(QStringLiteral("data/无此账套.MDB"));
        } else if (kind == QLatin1String("garbage")) {
            target = app_->file(QStringLiteral("data/坏账套.MDB"));
            // 8192 bytes of 'x' have the size of a small database but not the header that SQLite
            // requires.
            app_->WriteFile(QStringLiteral("data/坏账套.MDB"), QByteArray(8192, 'x'));
        } else {
            TConnectionParams p;
            p.fileName = file_;
            other.Open(p);
            // SQLite opens its file lazily, so a query is made to be sure that the second
            // connection really uses the account set.
            other.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo"));
        }
        QFile f(target);
        // The content before the call; it stays empty when the file is missing, which the last
        // branch below relies on.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();

        ModalDriver boxes;
        QVERIFY(!dm_->CompressDB(target));
        QCOMPARE(boxes.shown.size(), box ? 1 : 0);
        if (box)
            QCOMPARE(boxes.shown.first().title, QStringLiteral("错误提示"));
        // A file that is no database must come back byte for byte. For the missing one "bytes" is
        // empty, so the other check holds only if CompressDB created nothing at that path. The
        // account set in use is checked by its row counts further down.
        if (kind == QLatin1String("garbage"))
            QCOMPARE(app_->ReadFile(QStringLiteral("data/坏账套.MDB")), bytes);
        else
            QVERIFY(!QFile::exists(target) || !bytes.isEmpty());
        // CompressDB may close the connection to do its work, but after a failure it must be open
        // again with the data in place, also when the target was another file.
        QVERIFY(dm_->ADOCon.Connected());
        QCOMPARE(dm_->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo")).toInt(), 1);
        // The second connection must still read the same single row, so its file was not replaced
        // or emptied beneath it.
        if (other.Connected())
            QCOMPARE(other.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo")).toInt(), 1);
        QVERIFY(QDir(app_->file(QStringLiteral("data"))).entryList({QStringLiteral("*.compact*")}, QDir::Files).isEmpty());
    }
};

JXC_TEST(DmServicesTest)


} // namespace tst_DmServicesTest
#include "tst_DmServicesTest.moc"

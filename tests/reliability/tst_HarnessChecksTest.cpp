// The harness's checks catch what they are there for: after a short mix on
// a file account set everything agrees, and each kind of damage — a
// document posted twice, a review flag set without its posting, a posting
// without its flag, lost lines, a shared number, a cost moved by the wrong
// price, a document the journals never saw — is reported.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reliability;

class HarnessChecksTest : public QObject {
    Q_OBJECT

    // One short mix, stored once; each case damages its own copy.
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString pristine_, pristineJournal_;
    std::unique_ptr<TAdoConnection> con_;
    QStringList journals_;
    int copies_ = 0;

    QString firstCode(const char* header, bool reviewed)
    {
        return con_->Scalar(u"SELECT MIN(BillCode) FROM %1 WHERE IsSH = %2"_s.arg(QLatin1String(header))
                                .arg(reviewed ? 1 : 0))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        app_ = std::make_unique<TempAppFolder>();
        dir_ = std::make_unique<QTemporaryDir>();
        pristine_ = app_->CreateAccountSet();
        pristineJournal_ = dir_->filePath(u"journal.txt"_s);
        TConnectionParams p;
        p.fileName = pristine_;
        TAdoConnection con(u"harness-checks-mix"_s);
        con.Open(p);
        PrepareAccountSet(con);
        delete dm;
        dm = new Tdm;
        TWorkloadOptions o;
        o.seed = 7;
        o.operations = 300;
        o.journalFile = pristineJournal_;
        const TFigures f = RunWorkload(con, o);
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
        QCOMPARE(f.operations(), 300);
        QVERIFY(f.done.value(u"review"_s) > 0 && f.done.value(u"delete"_s) > 0);
        con.Close(); // the last connection folds the log into the file
    }
    void init()
    {
        const QString n = QString::number(++copies_);
        const QString file = dir_->filePath(u"copy-"_s + n + u".MDB"_s);
        journals_ = {dir_->filePath(u"journal-"_s + n + u".txt"_s)};
        QVERIFY(QFile::copy(pristine_, file));
        QVERIFY(QFile::copy(pristineJournal_, journals_.first()));
        TConnectionParams p;
        p.fileName = file;
        con_ = std::make_unique<TAdoConnection>(u"harness-checks"_s);
        con_->Open(p);
    }
    void cleanup() { con_.reset(); }
    void cleanupTestCase()
    {
        delete dm;
        dm = nullptr;
        dir_.reset();
        app_.reset();
    }

    void cleanRunAgrees() { QCOMPARE(CheckInvariants(*con_, journals_), QStringList()); }

    void damageIsReported_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reported");
        QTest::newRow("posted twice") << "post again" << "stock";
        QTest::newRow("flag without posting") << "flag draft" << "reviewed, but reviewed";
        QTest::newRow("posting without flag") << "unflag" << "stock";
        QTest::newRow("lines lost") << "drop lines" << "is not the sum";
        QTest::newRow("orphan lines") << "drop header" << "lines without their document";
        QTest::newRow("shared number") << "copy number" << "share the number";
        QTest::newRow("wrong cost") << "cost" << "traded only at";
        QTest::newRow("unknown document") << "forget journal" << "saved 0 times";
    }
    void damageIsReported()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reported);
        const QString reviewed = firstCode("CKJH", true);
        const QString draft = firstCode("CKJH", false);
        QVERIFY(!reviewed.isEmpty() && !draft.isEmpty());
        const TParams r{{u"c"_s, reviewed}};
        if (damage == u"post again"_s) {
            con_->Execute(u"UPDATE ZlSpInfo SET SpCount = SpCount + (SELECT SpQty FROM CKJH_2 WHERE BillCode = :c "
                          "AND SH = 1) WHERE SpCode = (SELECT SpCode FROM CKJH_2 WHERE BillCode = :c AND SH = 1)"_s,
                          r);
        } else if (damage == u"flag draft"_s) {
            con_->Execute(u"UPDATE CKJH SET IsSH = 1 WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        } else if (damage == u"unflag"_s) {
            con_->Execute(u"UPDATE CKJH SET IsSH = 0 WHERE BillCode = :c"_s, r);
        } else if (damage == u"drop lines"_s) {
            con_->Execute(u"DELETE FROM CKJH_2 WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        } else if (damage == u"drop header"_s) {
            con_->Execute(u"DELETE FROM CKJH WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        } else if (damage == u"copy number"_s) {
            con_->Execute(u"INSERT INTO SXCH (BillCode, IsSH) VALUES (:c, 0)"_s, {{u"c"_s, draft}});
        } else if (damage == u"cost"_s) {
            con_->Execute(u"UPDATE ZlSpInfo SET SpCosPrice = SpCosPrice + 1 WHERE SpCode = 'RG02'"_s);
        } else if (damage == u"forget journal"_s) {
            journals_.clear();
        }
        const QStringList v = CheckInvariants(*con_, journals_);
        QVERIFY2(!v.filter(reported).isEmpty(), qPrintable(v.join(u'\n')));
    }

    // A killed workstation's last operation has no outcome in its journal:
    // either ending of it is accepted, nothing else.
    void pendingOperationEitherWay()
    {
        const QString draft = firstCode("CKJH", false);
        QFile f(journals_.first());
        QVERIFY(f.open(QIODevice::Append));
        f.write(u"?\treview\tCKJH\t%1\n"_s.arg(draft).toUtf8());
        f.close();
        QCOMPARE(CheckInvariants(*con_, journals_), QStringList());
        con_->Execute(u"UPDATE CKJH SET IsSH = 1 WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        QVERIFY(CheckInvariants(*con_, journals_).filter(u"reviewed, but reviewed"_s).isEmpty());
        QVERIFY(!CheckInvariants(*con_, journals_).filter(u"stock"_s).isEmpty());
    }
};

JXC_TEST(HarnessChecksTest)
#include "tst_HarnessChecksTest.moc"

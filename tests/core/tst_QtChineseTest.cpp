// Qt's own texts in Chinese: the standard buttons of boxes and the labels and
// buttons of the file dialogs; Qt's dates in Chinese: the calendar's month
// names and the date column of the file dialogs, whatever the desktop's
// regional settings.
#include "core/QtChinese.h"
#include "core/RunState.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tst_QtChineseTest {

class QtChineseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(LoadQtChineseTranslation(*qApp)); }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << QStringLiteral("确定");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消");
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << QStringLiteral("保存");
    }
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QDialogButtonBox buttons{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(buttons.button(QDialogButtonBox::StandardButton(button))->text().remove(u'&'), text);
        // The login's failure box too.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("岚栎进销存精简版"), QStringLiteral("x"),
                        QMessageBox::StandardButtons(button));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text().remove(u'&'), text);
    }

    // The program's own file dialogs (not the desktop's) speak Chinese.
    void fileDialog()
    {
        QFileDialog dlg;
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        const QString lookIn = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
        QVERIFY2(!lookIn.contains(QStringLiteral("Look in")), qPrintable(lookIn));
        const QString name = dlg.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
        QVERIFY2(!name.contains(QStringLiteral("File name")), qPrintable(name));
        auto* box = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text().remove(u'&');
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(u',')));
        QVERIFY2(!texts.contains(QStringLiteral("Save")), qPrintable(texts.join(u',')));
    }

    // Dates Qt writes by the program's locale: Chinese month names; numbers
    // still read and write with "." and no thousands separator.
    void datesAndNumbers()
    {
        SetDisplayFormats();
        const QLocale l;
        QCOMPARE(l.toString(QDate(2026, 12, 16), QStringLiteral("MMM")), QStringLiteral("12月"));
        QCOMPARE(l.monthName(12), QStringLiteral("十二月"));
        QCOMPARE(l.toString(1234567.5, 'f', 2), QStringLiteral("1234567.50"));
        bool ok = false;
        QCOMPARE(l.toDouble(QStringLiteral("1234.5"), &ok), 1234.5);
        QVERIFY(ok);
    }

    // The file dialogs' date column follows the system locale, which Qt
    // reads once before the program has its application object: checked
    // in this test program started again as the program starts, here with
    // the C locale of a desktop without regional settings.
    void fileDialogDates()
    {
        if (!qEnvironmentVariableIsSet("JXC_TEST_AS_PROGRAM")) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("JXC_TEST_AS_PROGRAM"), QStringLiteral("1"));
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("QtChineseTest"), QStringLiteral("fileDialogDates")});
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAll().constData());
            return;
        }
        // The environment is as it was: programs started from here see it.
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("C"));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("a.MDB")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime stamp(QDate(2026, 12, 16), QTime(20, 15));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();
        QFileSystemModel model;
        QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
        model.setRootPath(dir.path());
        QVERIFY(loaded.wait(10000));
        const QModelIndex file = model.index(f.fileName(), 3);
        QTRY_VERIFY(!model.data(file).toString().isEmpty());
        const QString shown = model.data(file).toString();
        QCOMPARE(shown, QLocale(QLocale::Chinese, QLocale::China).toString(stamp, QLocale::ShortFormat));
        QVERIFY2(!shown.contains(QStringLiteral("Dec")), qPrintable(shown));
    }

    void installedOnce()
    {
        QVERIFY(LoadQtChineseTranslation(*qApp));
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
    }
};

JXC_TEST(QtChineseTest)

} // namespace tst_QtChineseTest
#include "tst_QtChineseTest.moc"

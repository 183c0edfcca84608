// An exported list opened on a desktop that has a launcher (xdg-open) and
// may have no program for workbooks: the operator exports the partners'
// list with 导出, names the file in the save dialog, answers "是" to
// opening it, and is told when the desktop has nothing to open it with.
// The launcher and the desktop's handler table (xdg-mime) are small scripts
// of the test, first on PATH.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "framework/UnitMain.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace tst_OpenExportTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

void writeScript(const QString& file, const QByteArray& body)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// The file name field of the open file dialog.
QLineEdit* nameField()
{
    QWidget* d = QApplication::activeModalWidget();
    return d ? d->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
}

} // namespace

class OpenExportTest : public QObject {
    Q_OBJECT

    // One folder for the whole run: Qt finds the launcher once and keeps it.
    QTemporaryDir bin_;
    QByteArray path_;

    QString launched() const { return bin_.filePath(u"launched"_s); }
    QString handler() const { return bin_.filePath(u"handler"_s); }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
        path_ = qgetenv("PATH");
        writeScript(bin_.filePath(u"xdg-open"_s), "printf '%s\\n' \"$*\" >> '" + QFile::encodeName(launched()) + "'\n");
        writeScript(bin_.filePath(u"xdg-mime"_s),
                    "case \"$1 $2\" in\n"
                    "'query filetype') echo application/vnd.openxmlformats-officedocument.spreadsheetml.sheet ;;\n"
                    "'query default') cat '" + QFile::encodeName(handler()) + "' 2>/dev/null ;;\n"
                    "esac\nexit 0\n");
        qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + path_);
    }
    void cleanupTestCase() { qputenv("PATH", path_); }
    void cleanup() { QFile::remove(launched()); }

    void openingTheExportedFile_data()
    {
        QTest::addColumn<QString>("handler"); // what the desktop names for workbooks
        QTest::addColumn<bool>("warned");
        QTest::newRow("a launcher and no program") << QString() << true;
        QTest::newRow("a launcher and a program") << u"calc.desktop"_s << false;
    }
    void openingTheExportedFile()
    {
        QFETCH(QString, handler);
        QFETCH(bool, warned);
        {
            QFile f(this->handler());
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!handler.isEmpty())
                f.write(handler.toUtf8() + '\n');
        }
        const QString launched = this->launched();

        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        const QString typed = QDir(books.App().path()).filePath(u"partners.xlsx"_s);

        QWidget* page = nullptr;
        QElapsedTimer clock;
        DesktopScript s;
        s.ChooseMenuItem(u"mmCustom"_s)
            .Until(u"the partners' page"_s, [&] {
                page = books.Main()->OpenPage(u"TfrmZlCustom"_s);
                return page && page->isVisible();
            })
            .Click(u"导出"_s, [&] { return page->findChild<QWidget*>(u"btnExcel"_s); })
            .WaitModal("QFileDialog")
            .WaitFocus(u"the file name field"_s, [] { return nameField(); })
            .Type(typed)
            .Until(u"the whole name typed"_s, [typed] { return nameField() && nameField()->text() == typed; })
            .Key(Qt::Key_Return)
            .AnswerBox() // "是": open it now
            .Do(u"the clock"_s, [&] { clock.start(); })
            // A warning comes at once; a launcher runs within a moment.
            .AnswerBoxIfShown(Qt::Key_Return, 3000)
            .Until(u"the warning closed"_s, [] { return !ActiveMessageBox(); })
            .WaitNoModal();
        QVERIFY2(s.Run(), qPrintable(s.Failure()));

        const QString shown = QDir::toNativeSeparators(typed);
        QStringList expected{u"系统询问|文件已经成功导出，是否现在打开该文件？"_s};
        if (warned)
            expected << u"系统警告|没有找到可以打开该文件的程序："_s + shown;
        QCOMPARE(s.AllBoxes(), expected);
        QVERIFY(QFile::exists(typed));
        // The launcher runs only when there is a program to open the file.
        QFile log(launched);
        const QString opened = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
        QVERIFY2(warned ? opened.isEmpty() : opened.contains(typed), qPrintable(opened));
    }
};

JXC_TEST(OpenExportTest)

} // namespace tst_OpenExportTest
#include "tst_OpenExportTest.moc"

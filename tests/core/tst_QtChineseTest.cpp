// Qt's own texts in Chinese: the standard buttons of boxes and the labels and
// buttons of the file dialogs.
#include "core/QtChinese.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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

    void installedOnce()
    {
        QVERIFY(LoadQtChineseTranslation(*qApp));
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
    }
};

JXC_TEST(QtChineseTest)
#include "tst_QtChineseTest.moc"

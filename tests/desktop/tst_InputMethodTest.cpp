// Chinese typed through the desktop's input method (fcitx5 with pinyin, as
// on the operator's desktop): into the read-only picker fields of a sale
// and of an advance nothing arrives, into an editable field the Chinese
// does; a save whose picker fields name no stored partner or employee is
// refused with the form's own warning and stores nothing.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/UnitDm.h"
#include "money/Unit_YsYfMoneyBill.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_InputMethodTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

qlonglong count(const QString& sql) { return dm->ADOCon.Scalar(sql).toLongLong(); }

// A click on the field until it has the keyboard focus (a panel of the
// input method may still stand over it for a moment), a click at most
// every 700 ms.
DesktopScript& clickUntilFocus(DesktopScript& s, const QString& what, DesktopScript::Widget field)
{
    auto last = std::make_shared<qint64>(0);
    return s.Until(u"%1 focused by a click"_s.arg(what), [=] {
        QWidget* w = field();
        if (w && QApplication::focusWidget() == w)
            return true;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (w && w->isVisible() && now - *last >= 700) {
            *last = now;
            XInput::Click(w);
        }
        return false;
    });
}

// Pinyin typed into the field that `field` names, after a click on it: the
// input method switched on (Control+Space), "xingfu" and Space (its first
// candidate, 幸福), switched off again.
DesktopScript& typePinyin(DesktopScript& s, const QString& what, DesktopScript::Widget field)
{
    return clickUntilFocus(s, what, field)
        .Key(Qt::Key_Space, Qt::ControlModifier)
        .Type(u"xingfu"_s)
        .Key(Qt::Key_Space)
        .Key(Qt::Key_Space, Qt::ControlModifier);
}

// Pinyin into an editable field until it shows `expected` + 幸福: the
// input method makes its context for a window when the window first takes
// the keyboard, and keys sent before that exists pass by it. An attempt
// that went by it leaves Latin letters, which are taken away before the
// next one, a second and a half later.
DesktopScript& typePinyinInto(DesktopScript& s, const QString& what, std::function<QLineEdit*()> field,
                              const QString& before)
{
    auto last = std::make_shared<qint64>(0);
    clickUntilFocus(s, what, [field] { return static_cast<QWidget*>(field()); });
    return s.Until(u"幸福 typed into %1"_s.arg(what), [=] {
        QLineEdit* f = field();
        if (!f)
            return false;
        if (f->text() == before + u"幸福"_s)
            return true;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - *last < 1500)
            return false;
        *last = now;
        f->setText(before);
        XInput::Key(Qt::Key_Space, Qt::ControlModifier);
        XInput::Type(u"xingfu"_s);
        XInput::Key(Qt::Key_Space);
        XInput::Key(Qt::Key_Space, Qt::ControlModifier);
        return false;
    }, 30000);
}

// The same into a picker field, and then the text an input method commits
// handed to the field as the platform's input context hands it (whether or
// not the input method sent it for a field that takes none).
DesktopScript& typeIntoPicker(DesktopScript& s, const QString& what, DesktopScript::Widget field)
{
    return typePinyin(s, what, field).Do(u"幸福 committed to %1"_s.arg(what), [field] {
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(u"幸福"_s);
        QApplication::sendEvent(field(), &commit);
    });
}

TfrmYsYfMoneyBill* activeAdvance() { return qobject_cast<TfrmYsYfMoneyBill*>(QApplication::activeModalWidget()); }

const QString kDiscard = u"系统询问|单据尚未保存，是否放弃本次录入的内容？"_s;

} // namespace

class InputMethodTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
        QVERIFY2(qgetenv("QT_IM_MODULE") == "fcitx", "the desktop has no input method (on-desktop with JXC_DESKTOP_IM)");
    }

    // The sale's partner and handler fields take nothing the input method
    // commits; its remark takes the Chinese.
    void saleFieldsTyped()
    {
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
        s.WaitModal("TfrmSXCHBill");
        typePinyinInto(s, u"the remark"_s, [] { return ActiveTradingForm()->edtRemark; }, QString());
        typeIntoPicker(s, u"the customer"_s, [] { return ActiveTradingForm()->edtCustomName; });
        typeIntoPicker(s, u"the handler"_s, [] { return ActiveTradingForm()->edtEmp; });
        // The remark again: what the picker fields refused went nowhere.
        typePinyinInto(s, u"the remark again"_s, [] { return ActiveTradingForm()->edtRemark; }, u"幸福"_s)
            .Check(u"the customer and the handler empty"_s, [] {
                TfrmTradingBill* f = ActiveTradingForm();
                return f->edtCustomName->text().isEmpty() && f->edtEmp->text().isEmpty();
            })
            .Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
            .AnswerBox()
            .WaitModal("TfrmSXCHBill")
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .AnswerBox()
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        QCOMPARE(s.AllBoxes(), (QStringList{u"系统警告|请选择经手人。"_s, kDiscard}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH"_s), qlonglong(0));
    }

    // A partner chosen in the picker and deleted before the save (on
    // another workstation): the field still shows it, the save refuses it.
    void salePartnerGone()
    {
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        DesktopBooks books(nullptr, settings);
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
        FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s);
        s.Do(u"the partner deleted"_s, [] { dm->ADOCon.Execute(u"DELETE FROM ZlCustom"_s); })
            .Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
            .AnswerBox()
            .WaitModal("TfrmSXCHBill")
            .Do(u"closed unsaved"_s, [] { ActiveTradingForm()->close(); })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        QCOMPARE(s.Boxes(), QStringList{u"系统警告|请选择销售出库客户。"_s});
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH"_s), qlonglong(0));
    }

    // The advance's partner and handler: the same, in the money editor's
    // picker fields.
    void advanceFieldsTyped()
    {
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        dm->ADOCon.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankInitMoney) VALUES ('现金', '0001', 0)"_s);
        DesktopScript s;
        s.Do(u"a new advance"_s, [] {
            QMetaObject::invokeMethod(qApp, [] {
                TfrmYsYfMoneyBill f;
                f.iBillType = 1;
                f.AddRecord();
            }, Qt::QueuedConnection);
        });
        s.WaitModal("TfrmYsYfMoneyBill");
        typePinyinInto(s, u"the note"_s, [] { return activeAdvance()->edtNote; }, QString());
        typeIntoPicker(s, u"the partner"_s, [] { return activeAdvance()->edtCustom; });
        typeIntoPicker(s, u"the handler"_s, [] { return activeAdvance()->edtMan; });
        typePinyinInto(s, u"the note again"_s, [] { return activeAdvance()->edtNote; }, u"幸福"_s)
            .Check(u"the partner and the handler empty"_s, [] {
                TfrmYsYfMoneyBill* f = activeAdvance();
                return f->edtCustom->text().isEmpty() && f->edtMan->text().isEmpty();
            })
            .Do(u"closed"_s, [] { activeAdvance()->close(); })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        QCOMPARE(count(u"SELECT COUNT(*) FROM YSYFMoney"_s), qlonglong(0));
    }
};

JXC_TEST(InputMethodTest)

} // namespace tst_InputMethodTest
#include "tst_InputMethodTest.moc"

/*
 * Checks the message boxes from three sides: what the Show… routines hand to the box, how the real
 * TfrmMsgDialog answers and lays itself out, and how a dimming layer covers the main window while
 * a box exists. The global frmMain is the shared state: init() points it at a plain QWidget before
 * a test or data row runs, and cleanup() clears it again. Tests of the Show… routines put a driver
 * in place of the modal run, so the call returns at once and what was shown can be examined. The
 * other tests build the dialog directly and read its public widgets.
 */
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "ui/UnitLayer.h"
#include "ui/UnitMsgDialog.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_MsgBoxTest {

using namespace Qt::StringLiterals;
using testing_support::ModalDriver;

namespace {
// Searches the whole child tree, so a layer is found however deep it sits. The pointers are
// borrowed and go stale once a layer is freed, so callers ask again after each change.
QList<TfrmLayer*> layersOver(QWidget* w) { return w->findChildren<TfrmLayer*>(); }
} // namespace

class MsgBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void routinesShowTitleAndText_data();
    void routinesShowTitleAndText();
    void answersOfTheShownBox_data();
    void answersOfTheShownBox();
    void boxSizesToItsMessage_data();
    void boxSizesToItsMessage();
    void boxDimsMainWindowWhileUp();
    void boxAddsNoSecondLayer();
    void noMainWindowNoLayer();

private:
    // Owns the window that frmMain points to. Qt Test calls init() for each data row too, so no
    // row sees a window resized by an earlier one.
    std::unique_ptr<QWidget> main_;
};

void MsgBoxTest::init()
{
    main_ = std::make_unique<QWidget>();
    main_->setGeometry(100, 80, 900, 640);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    // Set last, once the window is on screen, so boxes centre on and dim a window with settled
    // geometry.
    frmMain = main_.get();
}

void MsgBoxTest::cleanup()
{
    // Cleared before the window is destroyed, so the global does not dangle between tests.
    frmMain = nullptr;
    main_.reset();
}

void MsgBoxTest::routinesShowTitleAndText_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("title"); // empty: the routine's default
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<bool>("question");

    QTest::newRow("info") << u"info"_s << QString() << u"友情提示"_s << false;
    QTest::newRow("warning") << u"warning"_s << QString() << u"系统警告"_s << false;
    QTest::newRow("error") << u"error"_s << QString() << u"错误提示"_s << false;
    QTest::newRow("tip") << u"tip"_s << QString() << u"友情提示"_s << false;
    QTest::newRow("question") << u"question"_s << QString() << u"系统询问"_s << true;
    QTest::newRow("question, own title") << u"question"_s << u"删除确认"_s << u"删除确认"_s << true;
    QTest::newRow("error, own title") << u"error"_s << u"保存失败"_s << u"保存失败"_s << false;
}

void MsgBoxTest::routinesShowTitleAndText()
{
    QFETCH(QString, routine);
    QFETCH(QString, title);
    QFETCH(QString, expectedTitle);
    QFETCH(bool, question);

    ModalDriver driver;
    // The line break and the tags are there to show that the text arrives character for character;
    // the comparison with driver.shown[0].message would fail if either were changed.
    const QString msg = u"单据已成功存入草稿。\n<b>不是富文本</b>"_s;
    // An empty title selects the call without a title argument. Passing an empty string instead
    // would not exercise the routine's default.
    const bool own = !title.isEmpty();
    if (routine == u"info")
        own ? ShowInfo(msg, title) : ShowInfo(msg);
    else if (routine == u"warning")
        own ? ShowWarning(msg, title) : ShowWarning(msg);
    else if (routine == u"error")
        own ? ShowError(msg, title) : ShowError(msg);
    else if (routine == u"tip")
        own ? ShowTip(msg, title) : ShowTip(msg);
    else
        own ? ShowQuestion(msg, title) : ShowQuestion(msg);

    // The count comes first because a failed QCOMPARE leaves the function, which protects the
    // shown[0] reads below from an empty list.
    QCOMPARE(driver.shown.size(), 1);
    QCOMPARE(driver.shown[0].objectName, u"frmMsgDialog"_s);
    QCOMPARE(driver.shown[0].title, expectedTitle);
    QCOMPARE(driver.shown[0].message, msg);
    QCOMPARE(driver.shown[0].question, question);
}

void MsgBoxTest::answersOfTheShownBox_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");

    QTest::newRow("Enter") << u"Enter"_s << true;
    QTest::newRow("keypad Enter") << u"KeypadEnter"_s << true;
    QTest::newRow("Esc") << u"Esc"_s << false;
    QTest::newRow("click 是") << u"btnOK"_s << true;
    QTest::newRow("click 否") << u"btnCancel"_s << false;
    QTest::newRow("click X") << u"SpeedButton1"_s << false;
}

// The real box, shown without a modal loop: keys and clicks answer it and
// close it.
void MsgBoxTest::answersOfTheShownBox()
{
    QFETCH(QString, action);
    QFETCH(bool, answer);

    TfrmMsgDialog box;
    box.SetMessage(u"系统询问"_s, u"是否审核？"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The answer is already false before any input. For the Esc, 否 and X rows the later visibility
    // check is therefore what proves that the key or click had an effect.
    QVERIFY(!box.Answer());

    // Main-keyboard Return and keypad Enter are different key codes in Qt, so each needs its own
    // row.
    if (action == u"Enter")
        QTest::keyClick(&box, Qt::Key_Return);
    else if (action == u"KeypadEnter")
        QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    else if (action == u"Esc")
        QTest::keyClick(&box, Qt::Key_Escape);
    else {
        // For the click rows the action is the button's object name. Searching for QAbstractButton
        // finds push buttons and tool buttons alike, and a renamed button fails here instead of
        // crashing in mouseClick.
        auto* b = box.findChild<QAbstractButton*>(action);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QVERIFY(!box.isVisible());
    QCOMPARE(box.Answer(), answer);
    QCOMPARE(box.result(), answer ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

void MsgBoxTest::boxSizesToItsMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("minimal");

    QTest::newRow("short, one line") << u"保存成功。"_s << true;
    // One row forces the width to grow with 60 characters on a line, the other the height with 12
    // lines.
    QTest::newRow("long line") << QString(60, QChar(u'错')) << false;
    QTest::newRow("many lines") << QStringList(12, u"第几行"_s).join(u'\n') << false;
}

void MsgBoxTest::boxSizesToItsMessage()
{
    QFETCH(QString, message);
    QFETCH(bool, minimal);

    TfrmMsgDialog box;
    // Brings up the second button before the message is set, so that the positions of both buttons
    // can be checked below.
    box.btnCancel->setHidden(false);
    box.SetMessage(u"友情提示"_s, message);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QRect msg = box.lbMsg->geometry();
    const QRect area = box.screen()->availableGeometry();
    QCOMPARE(msg.topLeft(), QPoint(36, 56));
    // A growing box adds 120 to the message width and 100 to its height, with 399 × 187 as the
    // floor. A 600 × 20 message asks for 720 × 187, which is then cut to the screen's available
    // size.
    if (minimal) {
        QCOMPARE(box.size(), QSize(399, 187));
    } else {
        // ... as far as the screen has room: the box stays whole on it.
        QCOMPARE(box.size(), QSize(qMax(399, msg.width() + 120), qMax(187, msg.height() + 100)).boundedTo(area.size()));
        QVERIFY(area.contains(box.frameGeometry()));
        // Guards the row itself: a long message that still gave the minimum size would not test
        // growth.
        QVERIFY(box.width() > 399 || box.height() > 187);
    }
    QVERIFY(box.lbMsg->sizeHint().width() <= msg.width()); // the whole text fits

    // Title bar across the top, buttons 85 × 31 at the bottom right, "否"
    // right of "是", below the message.
    QCOMPARE(box.Panel1->geometry(), QRect(0, 0, box.width(), 29));
    const QRect ok = box.btnOK->geometry(), cancel = box.btnCancel->geometry();
    QCOMPARE(ok.size(), QSize(85, 31));
    QCOMPARE(cancel.size(), QSize(85, 31));
    QVERIFY(ok.right() < cancel.left());
    QCOMPARE(ok.top(), cancel.top());
    // QRect::right() is the last pixel inside, left + width - 1. In a box 399 wide the edge must
    // lie from 360 to 398, and in one 187 high the bottom from 158 to 186.
    QVERIFY(cancel.right() < box.width() && cancel.right() > box.width() - 40);
    QVERIFY(cancel.bottom() < box.height() && cancel.bottom() > box.height() - 30);
    QVERIFY(msg.bottom() < ok.top());
    QCOMPARE(box.Shape1->geometry(), box.rect());

    // Centred on the main window, moved only as far as the screen's edges make it.
    QRect centred = box.frameGeometry();
    centred.moveCenter(main_->frameGeometry().center());
    // Limits the left edge to the range where the whole box fits: on an area from 0 to 1920, a box
    // 399 wide may start between 0 and 1521. Left plus width is used because right() would be one
    // pixel short.
    centred.moveLeft(qMin(qMax(centred.left(), area.left()), area.left() + area.width() - centred.width()));
    centred.moveTop(qMin(qMax(centred.top(), area.top()), area.top() + area.height() - centred.height()));
    const QPoint d = box.frameGeometry().topLeft() - centred.topLeft();
    // Allows two pixels in total over both axes, since halving odd sizes in integers can shift the
    // centre.
    QVERIFY2(d.manhattanLength() <= 2, qPrintable(u"off centre by %1,%2"_s.arg(d.x()).arg(d.y())));
}

void MsgBoxTest::boxDimsMainWindowWhileUp()
{
    // Starts at -1 so that a driver that was not called differs from one that saw no layer.
    int layersSeen = -1;
    QRect layerRect;
    bool layerVisible = false;
    // Runs while the box is up. The findings are copied to locals because the layer is gone
    // afterwards, and the checks wait until after the call because QVERIFY leaves just the
    // function it stands in.
    const TModalDriver previous = SetModalDriver([&](QDialog&) {
        const auto layers = layersOver(main_.get());
        layersSeen = int(layers.size());
        if (!layers.isEmpty()) {
            layerRect = layers[0]->geometry();
            layerVisible = layers[0]->isVisible();
        }
        return int(QDialog::Accepted);
    });
    ShowError(u"保存失败：磁盘已满"_s);
    // Restored before any check: a failing one returns early and would leave a driver installed
    // that refers to dead locals.
    SetModalDriver(previous);

    QCOMPARE(layersSeen, 1);
    QVERIFY(layerVisible);
    QCOMPARE(layerRect, main_->rect());
    QVERIFY(layersOver(main_.get()).isEmpty()); // the dimming ends with the box
}

// An editor's layer already dims the main window: boxes opened over it, one
// inside the other, add none and leave it in place; the layer follows the
// main window's size.
void MsgBoxTest::boxAddsNoSecondLayer()
{
    // A QPointer becomes null when its object is deleted, which lets the test see both that the
    // layer survives the box and that FreeLayer() destroys it.
    QPointer<TfrmLayer> editorLayer = CreateLayerIfNone();
    QVERIFY(editorLayer);
    QVERIFY(editorLayer->isVisible());
    // With a layer in place the function returns null, so a caller can tell that it has no layer
    // of its own to free.
    QVERIFY(!CreateLayerIfNone());

    {
        ModalDriver driver;
        ShowWarning(u"编码不能为空。"_s);
        QCOMPARE(driver.shown.size(), 1);
    }
    QVERIFY(editorLayer);
    QCOMPARE(layersOver(main_.get()).size(), 1);

    main_->resize(700, 500);
    // Read straight after the resize, with no event processing in between by the test.
    QCOMPARE(editorLayer->geometry(), QRect(0, 0, 700, 500));

    FreeLayer(editorLayer);
    QVERIFY(!editorLayer);
    QVERIFY(layersOver(main_.get()).isEmpty());

    // Without an editor: the first box dims, a second one inside it does not,
    // and the layer goes with the first.
    auto outer = std::make_unique<TfrmMsgDialog>();
    QCOMPARE(layersOver(main_.get()).size(), 1);
    // Neither box is shown here: construction takes the layer and destruction gives it back. The
    // order matters, as the inner box must go first for its destruction to be seen leaving the
    // layer alone.
    auto inner = std::make_unique<TfrmMsgDialog>();
    QCOMPARE(layersOver(main_.get()).size(), 1);
    inner.reset();
    QCOMPARE(layersOver(main_.get()).size(), 1);
    outer.reset();
    QVERIFY(layersOver(main_.get()).isEmpty());
}

void MsgBoxTest::noMainWindowNoLayer()
{
    // The window itself still exists, so the last check can confirm that nothing was laid over it.
    frmMain = nullptr;
    QVERIFY(!CreateLayerIfNone());
    // A false answer alone could also mean that no box came up; this flag proves that the question
    // was still put.
    bool asked = false;
    const TModalDriver previous = SetModalDriver([&](QDialog& dlg) {
        asked = true;
        return int(QDialog::Rejected);
    });
    const bool yes = ShowQuestion(u"连接失败，是否重试？"_s);
    SetModalDriver(previous);
    QVERIFY(asked);
    QVERIFY(!yes);
    QVERIFY(layersOver(main_.get()).isEmpty());
}

JXC_TEST(MsgBoxTest)

} // namespace tst_MsgBoxTest
#include "tst_MsgBoxTest.moc"

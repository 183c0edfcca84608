// What the windowless part of the program says and asks: with nothing
// installed (the build tools, worker processes) a question is declined and
// no window opens; with a notice installed, the data module's messages and
// busy steps reach it with their kinds, titles and texts.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UserNotice.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "ui/UnitProcess.h"

#include <QApplication>
#include <QTest>

namespace tst_UserNoticeTest {

using testing_support::TempAppFolder;

namespace {

// Installs itself for its lifetime and records what it is given.
class TRecordingNotice : public TUserNotice {
public:
    struct TShown {
        TNoticeKind kind;
        QString title, message;
    };
    QList<TShown> shown;
    QStringList asked;
    QStringList busy; // each busy step's label, then "→ " and any later label

    TRecordingNotice() : previous_(SetUserNotice(this)) {}
    ~TRecordingNotice() override { SetUserNotice(previous_); }

    void Show(TNoticeKind kind, const QString& msg, const QString& title) override
    {
        shown.append({kind, title, msg});
    }
    bool Ask(const QString& msg, const QString& title) override
    {
        asked << title + u'|' + msg;
        return false;
    }
    std::unique_ptr<TBusyView> Busy(const QString& label) override
    {
        busy << label;
        return std::make_unique<TView>(busy);
    }

private:
    struct TView : TBusyView {
        explicit TView(QStringList& log) : log_(log) {}
        void SetLabel(const QString& text) override { log_ << QStringLiteral("→ ") + text; }
        QStringList& log_;
    };
    TUserNotice* previous_;
};

} // namespace

class UserNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutWindowsNothingOpensAndQuestionsAreDeclined()
    {
        TUserNotice* installed = SetUserNotice(nullptr);
        const int windows = QApplication::topLevelWidgets().size();
        ShowInfo(QStringLiteral("只写到错误输出"));
        ShowError(QStringLiteral("只写到错误输出"));
        bool sawBusyBox = true;
        {
            TBusyStep busy(QStringLiteral("正在处理..."));
            busy.SetLabel(QStringLiteral("仍在处理..."));
            sawBusyBox = TBusyBox::Current() != nullptr;
        }
        const bool answered = ShowQuestion(QStringLiteral("是否继续？"));
        SetUserNotice(installed);
        QVERIFY(!answered);
        QVERIFY(!sawBusyBox);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void theDataModuleSpeaksThroughTheInstalledNotice()
    {
        TempAppFolder app;
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        Tdm data;
        data.ADOCon.Open(p);
        const TEngine engine = gEngine;
        gEngine = TEngine::File;
        TRecordingNotice notice;

        data.GetSysTip();
        // A table name outside the schema is a failure of the lookup: the
        // tip says so and no code is given.
        const QString code = data.GetAutoCode(QStringLiteral("NoSuchTable"), QStringLiteral("SpCode"), QStringLiteral("S"));
        gEngine = engine;

        QCOMPARE(notice.busy, QStringList{QStringLiteral("正在载入系统提醒信息，请稍后...")});
        QCOMPARE(code, QString());
        QCOMPARE(notice.shown.size(), 1);
        QCOMPARE(notice.shown[0].kind, TNoticeKind::Info);
        QCOMPARE(notice.shown[0].title, QStringLiteral("友情提示"));
        QVERIFY(notice.shown[0].message.startsWith(QStringLiteral("获取自动编码失败")));
        QVERIFY(notice.asked.isEmpty());
    }
};

JXC_TEST(UserNoticeTest)

} // namespace tst_UserNoticeTest
#include "tst_UserNoticeTest.moc"

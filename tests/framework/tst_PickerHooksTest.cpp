// The picker hooks: each picker asks its own hook, and one left unset
// answers as a cancelled picker.
#include "framework/PickerHooks.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_PickerHooksTest {

// The hooks are shared by the whole program and outlive a test, so unsetAll hands each setter an
// empty function both before and after every test. A hook left over from one test would otherwise
// answer in the next.
class PickerHooksTest : public QObject {
    Q_OBJECT

    static void unsetAll()
    {
        SetGoodsPicker({});
        SetEmpPicker({});
        SetCustomPicker({});
        SetFeePicker({});
        SetClassPicker({});
    }

private Q_SLOTS:
    void init() { unsetAll(); }
    void cleanup() { unsetAll(); }

    void eachPickerAsksItsOwnHook()
    {
        // This hook echoes its arguments: kind "SX" with scanning gives "SX+scan" and "JH" without
        // gives "JH", so the code compared below shows what PickGoods passed on. The rows 2 and 5
        // must come back in that order.
        SetGoodsPicker([](const QString& kind, bool snScan) {
            return TGoodsPick{kind + (snScan ? QStringLiteral("+scan") : QString()), {2, 5}};
        });
        SetEmpPicker([] { return QStringLiteral("张三"); });
        SetCustomPicker([] { return QStringLiteral("C01)北方公司"); });
        SetFeePicker([] { return QStringLiteral("运费"); });
        SetClassPicker([] { return QStringLiteral("3)文具"); });

        const TGoodsPick pick = PickGoods(QStringLiteral("SX"), true);
        QCOMPARE(pick.code, QStringLiteral("SX+scan"));
        QCOMPARE(pick.rows, (QList<int>{2, 5}));
        // The scan flag is left out here and must reach the hook as false, or the suffix would
        // appear.
        QCOMPARE(PickGoods(QStringLiteral("JH")).code, QStringLiteral("JH"));
        QCOMPARE(PickEmp(), QStringLiteral("张三"));
        QCOMPARE(PickCustom(), QStringLiteral("C01)北方公司"));
        QCOMPARE(PickFee(), QStringLiteral("运费"));
        QCOMPARE(PickClass(), QStringLiteral("3)文具"));

        // Unsetting one leaves the others as they were.
        SetCustomPicker({});
        QCOMPARE(PickCustom(), QString());
        QCOMPARE(PickEmp(), QStringLiteral("张三"));
        QCOMPARE(PickFee(), QStringLiteral("运费"));
    }

    void unsetHooksAnswerAsCancelled()
    {
        // Scanning is asked for on purpose: without a hook the arguments must make no difference.
        const TGoodsPick pick = PickGoods(QStringLiteral("JH"), true);
        QVERIFY(pick.code.isEmpty());
        QVERIFY(pick.rows.isEmpty());
        // All four text pickers are called while the list is built. QString's comparison treats
        // null and empty as equal, so either passes.
        for (const QString& answer : {PickEmp(), PickCustom(), PickFee(), PickClass()})
            QCOMPARE(answer, QString());
    }
};

JXC_TEST(PickerHooksTest)

} // namespace tst_PickerHooksTest
#include "tst_PickerHooksTest.moc"

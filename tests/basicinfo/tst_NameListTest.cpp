// The six name lists through their dialog on both engines: caption and
// prompts of each list, adding (trimmed, refused when a shown name matches
// exactly), renaming and deleting exactly the chosen row although the
// engines compare the column without letter case, picking, and an empty
// list.
#include "basicinfo/ClassRules.h"
#include "basicinfo/ClassesFixture.h"
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "ui/DataGrid.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace tst_NameListTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Answers the input prompts in order (none left: cancelled) and records
// "title|prompt|default" of each.
struct PromptAnswers {
    // A null entry cancels its prompt, a text is typed and accepted. The list is used from the
    // front, one entry for each prompt that opens.
    QList<std::optional<QString>> answers;
    QStringList seen;

    // Returns the dialog code for the handler to pass on. Nothing is shown to a user; the line
    // edit is found by its object name and filled directly.
    int answer(QDialog& d)
    {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edtValue"));
        auto* label = d.findChild<QLabel*>(QStringLiteral("lbPrompt"));
        // Recorded before the answer is typed, so the third part is the text the prompt came up
        // with: empty for an add, the old name for a rename.
        seen << d.windowTitle() + u'|' + (label ? label->text() : QString()) + u'|' + (edit ? edit->text() : QString());
        // A null answer has to be taken off here too, otherwise it would stay in front and cancel
        // the prompts after it as well.
        if (answers.isEmpty() || !answers.first() || !edit) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return QDialog::Rejected;
        }
        edit->setText(*answers.takeFirst());
        return QDialog::Accepted;
    }
};

// Compares with QString's ==, which tells "Abc" from "abc". A lookup without regard to letter case
// could stop at the wrong one of the two rows. Gives -1 when no row has the name.
int rowOf(const TRecordSet& rs, const QString& name)
{
    for (int r = 0; r < rs.RecordCount(); ++r)
        if (rs.FieldAt(r, NameListField()).AsString() == name)
            return r;
    return -1;
}

// Sorted, so that the comparison with the expected names does not depend on the order in which the
// list shows its rows.
QStringList shownNames(const TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, NameListField()).AsString();
    out.sort();
    return out;
}

} // namespace

class NameListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void maintain_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("tableType");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("addPrompt");
        QTest::addColumn<QString>("renamePrompt");
        struct K {
            int type;
            const char16_t *table, *column, *caption, *add, *rename;
        };
        // The number is what ShowME receives; the other texts are what the list must then use: its
        // table and column, window title, and the prompts for adding and renaming.
        const K kinds[] = {
            {1, u"ZlSpColor", u"SpColor", u"商品颜色管理", u"新增商品颜色", u"输入新的商品颜色"},
            {2, u"ZlSpPinPai", u"SpPinPai", u"商品品牌管理", u"新增商品品牌", u"输入新的商品品牌"},
            {3, u"ZlSpKg", u"SpKg", u"商品规格管理", u"新增商品规格", u"输入新的商品规格"},
            {4, u"ZlInOutType", u"ClassName", u"出入库类型管理", u"新增出入库类型", u"输入新的出入库类型"},
            {5, u"ZlMoneyType", u"MoneyType", u"结算方式管理", u"新增结算方式", u"输入新的结算方式"},
            {6, u"ZlDW", u"DWName", u"计量单位管理", u"新增计量单位", u"输入新的计量单位"},
        };
        // Six rows for each engine, told apart by the type number in the row's tag.
        for (const QString& engine : Engines())
            for (const K& k : kinds)
                EngineRow(engine, QString::number(k.type)) << k.type << QString::fromUtf16(k.table)
                    << QString::fromUtf16(k.column) << QString::fromUtf16(k.caption) << QString::fromUtf16(k.add)
                    << QString::fromUtf16(k.rename);
    }

    // One session of a list: the names "Abc" and "甲" are there; "  乙 " is
    // added trimmed, "甲" again is refused, "abc" (another case) and a blank
    // answer are not; "Abc" is renamed (not "abc"), "甲" kept on "否" and
    // deleted on "是"; "乙" is picked.
    void maintain()
    {
        JXC_FETCH_ENGINE();
        QFETCH(int, tableType);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, addPrompt);
        QFETCH(QString, renamePrompt);
        EngineAccount db(engine);
        // Stored before the dialog opens, so the list has them from the start. Table and column
        // names cannot be bound as parameters and are put into the text; the name itself is bound.
        for (const char16_t* n : {u"Abc", u"甲"})
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:n)").arg(table, column),
                    {{QStringLiteral("n"), QString::fromUtf16(n)}});

        PromptAnswers prompts;
        QString shownCaption, columnTitle;
        QStringList shown;
        // Runs for the list and again, nested inside its button clicks, for each input prompt. The
        // object name tells the two apart; whatever is not a prompt is taken for the list form.
        db.driver.onDialog = [&](QDialog& d) -> int {
            if (d.objectName() == QLatin1String("frmInputPrompt"))
                return prompts.answer(d);
            auto& f = static_cast<TfrmGroup&>(d);
            shownCaption = f.windowTitle();
            columnTitle = f.DBGrid->ColumnTitle(0);
            // The answer is queued before the click because the prompt opens and is answered while
            // click() is still running.
            auto click = [&](QPushButton* b, std::optional<QString> answer = std::nullopt) {
                if (answer)
                    prompts.answers << answer;
                b->click();
            };
            click(f.btnAdd, QStringLiteral("  乙 "));
            click(f.btnAdd, QStringLiteral("甲"));
            // Differs from the stored "Abc" only in letter case, so it is accepted. From here on
            // two rows are equal to the engines but not to the list, which is what the rename
            // below has to cope with.
            click(f.btnAdd, QStringLiteral("abc"));
            click(f.btnAdd, QStringLiteral("   "));
            // Selects "Abc" and not "abc". A rename that found its row by comparing names in the
            // engine would change both.
            f.dsQry.SetCurrentRow(rowOf(f.dsQry, QStringLiteral("Abc")));
            click(f.btnMod, QStringLiteral(" 丙 "));
            f.dsQry.SetCurrentRow(rowOf(f.dsQry, QStringLiteral("甲")));
            // Set anew before each click: false declines the question and keeps "甲", true lets the
            // second click delete it.
            db.driver.answers = {false};
            f.btnDel->click();
            db.driver.answers = {true};
            f.btnDel->click();
            // Taken before the pick, while the form is still at work on its rows.
            shown = shownNames(f.dsQry);
            f.dsQry.SetCurrentRow(rowOf(f.dsQry, QStringLiteral("乙")));
            f.BitBtn1->click();
            // The button click has already set the result; handing it back lets ShowME go on as
            // after a real pick.
            return d.result();
        };

        TfrmGroup dlg;
        dlg.ShowME(tableType);

        QCOMPARE(shownCaption, caption);
        QCOMPARE(columnTitle, QStringLiteral("名称"));
        // Four adds and one rename, in the order of the clicks. Only the rename offers a text, the
        // old name "Abc".
        QCOMPARE(prompts.seen,
                 (QStringList{u"新增记录|"_s + addPrompt + u"|"_s, u"新增记录|"_s + addPrompt + u"|"_s,
                              u"新增记录|"_s + addPrompt + u"|"_s, u"新增记录|"_s + addPrompt + u"|"_s,
                              u"修改记录|"_s + renamePrompt + u"|Abc"_s}));
        QStringList boxes;
        for (const TShownBox& b : db.driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog"))
                boxes << b.title + u'|' + b.message;
        // One refusal, for "甲", and the two delete questions. So neither "abc" nor the blank
        // answer raised a box.
        QCOMPARE(boxes, (QStringList{u"错误提示|已存在该名称，请重新输入。"_s, u"系统询问|确定要删除选中的项目吗？"_s,
                                     u"系统询问|确定要删除选中的项目吗？"_s}));
        // Abc and 甲 at the start, 乙 and abc added, Abc turned into 丙, 甲 deleted: abc, 丙 and 乙
        // remain.
        QStringList expected{u"abc"_s, u"丙"_s, u"乙"_s};
        expected.sort();
        QCOMPARE(db.column(table, column), expected);
        // The table and the list on screen are compared with the same names, so a change that
        // reached only one of them fails.
        QCOMPARE(shown, expected);
        QCOMPARE(dlg.FClassName, QStringLiteral("乙"));
    }

    // Nothing to pick, rename or delete in an empty list: picking leaves
    // FClassName empty, deleting reports an error, nothing is stored.
    void emptyList()
    {
        EngineAccount db;
        db.driver.onDialog = [&](QDialog& d) -> int {
            // A prompt that opens although there is no row to rename is cancelled, so it cannot
            // store anything.
            if (d.objectName() == QLatin1String("frmInputPrompt"))
                return QDialog::Rejected;
            auto& f = static_cast<TfrmGroup&>(d);
            f.BitBtn1->click();
            f.btnMod->click();
            f.btnDel->click();
            return QDialog::Rejected;
        };
        TfrmGroup dlg;
        // Type 6 is the list kept in ZlDW, the table read at the end.
        dlg.ShowME(6);
        QVERIFY(dlg.FClassName.isEmpty());
        QStringList titles;
        for (const TShownBox& b : db.driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog"))
                titles << b.title;
        // Titles of the whole session in order: one question, then one error, and no further box
        // from the three clicks.
        QCOMPARE(titles, (QStringList{u"系统询问"_s, u"错误提示"_s}));
        QVERIFY(db.column(QStringLiteral("ZlDW"), QStringLiteral("DWName")).isEmpty());
    }
};

JXC_TEST(NameListTest)

} // namespace tst_NameListTest
#include "tst_NameListTest.moc"

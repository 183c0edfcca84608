// Fee items through their list page and editor on both engines: adding
// (trimmed, refused blank or repeated), changing the name in place,
// deleting also while an income or expense line carries the name (the line
// keeps it), and
// the warnings of an empty list.
#include "basicinfo/ClassesFixture.h"
#include "basicinfo/Unit_EditFeeClass.h"
#include "basicinfo/Unit_ZlFeeClass.h"
#include "support/TestRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace tst_FeeClassTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

class FeeClassTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lifeCycle_data()
    {
        AddEngineRows();
    }

    void lifeCycle()
    {
        JXC_FETCH_ENGINE();
        EngineAccount db(engine);
        db.exec(u"INSERT INTO ZlFeeClass (FeeName, OperMan, InputDate) VALUES ('房租', 'x', '2020-01-02 03:04:05')"_s);
        TfrmZlFeeClass page;
        page.RefreshRecord(QString());
        TRecordSet& rs = db.data.dsQryFeeClass;
        QCOMPARE(rs.RecordCount(), 1);

        // Add: each save keeps the editor open for the next item.
        std::function<void(TfrmEditFeeClass&)> script;
        db.driver.onDialog = [&](QDialog& d) {
            if (auto* f = qobject_cast<TfrmEditFeeClass*>(&d))
                script(*f);
            return int(QDialog::Rejected);
        };
        QString caption;
        script = [&](TfrmEditFeeClass& f) {
            caption = f.windowTitle();
            for (const QString& typed : {u"  差旅费 "_s, u"差旅费"_s, u"房租 "_s, u"   "_s}) {
                f.edtCode->setText(typed);
                f.btnSave->click();
            }
        };
        page.AddRecord();
        QCOMPARE(caption, u"新增记录"_s);
        QCOMPARE(db.TakeBoxes(), (QStringList{u"友情提示|保存成功，可继续录入下笔记录。"_s,
                                               u"系统警告|系统已存在相同的费用费用名称。"_s,
                                               u"系统警告|系统已存在相同的费用费用名称。"_s,
                                               u"系统警告|费用名称不能为空。"_s}));
        QCOMPARE(db.column(u"ZlFeeClass"_s, u"FeeName"_s), (QStringList{u"差旅费"_s, u"房租"_s}));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.FieldByName(u"FeeName"_s).AsString(), u"差旅费"_s);
        QCOMPARE(rs.FieldByName(u"OperMan"_s).AsString(), u"张会计"_s);
        QVERIFY(qAbs(rs.FieldByName(u"InputDate"_s).AsDateTime().secsTo(QDateTime::currentDateTime())) < 60);

        // Edit the current row: the name box is open; a name in use passes.
        rs.Locate(u"FeeName"_s, u"房租"_s);
        QString shownName;
        bool nameEnabled = false;
        script = [&](TfrmEditFeeClass& f) {
            shownName = f.edtCode->text();
            nameEnabled = f.edtCode->isEnabled();
            f.edtCode->setText(u" 水电费 "_s);
            f.btnSave->click();
        };
        page.EditRecord();
        QCOMPARE(shownName, u"房租"_s);
        QVERIFY(nameEnabled);
        QCOMPARE(db.TakeBoxes(), QStringList{u"友情提示|保存成功，即将关闭该窗口。"_s});
        QCOMPARE(db.column(u"ZlFeeClass"_s, u"FeeName"_s), (QStringList{u"差旅费"_s, u"水电费"_s}));
        QCOMPARE(rs.FieldByName(u"FeeName"_s).AsString(), u"水电费"_s);
        QCOMPARE(rs.FieldByName(u"InputDate"_s).AsDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));

        // Delete, also while an expense line carries the name: the line keeps it.
        db.exec(u"INSERT INTO ZCDJ_2 (BillCode, SH, FeeName) VALUES ('ZC.1', 1, '水电费')"_s);
        db.driver.answers = {false};
        page.DelRecord();
        QCOMPARE(rs.RecordCount(), 2);
        page.DelRecord();
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统询问|是否真的要删除当前选中的费用项目类别。"_s,
                                               u"系统询问|是否真的要删除当前选中的费用项目类别。"_s}));
        QCOMPARE(db.column(u"ZlFeeClass"_s, u"FeeName"_s), QStringList{u"差旅费"_s});
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(db.column(u"ZCDJ_2"_s, u"FeeName"_s), QStringList{u"水电费"_s});
    }

    void emptyList()
    {
        EngineAccount db;
        TfrmZlFeeClass page;
        page.RefreshRecord(QString());
        page.EditRecord();
        page.ViewRecord();
        page.DelRecord();
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统警告|当前没有费用项目记录。"_s, u"系统警告|当前没有费用项目类别记录。"_s,
                                               u"系统警告|当前没有费用项目类别记录。"_s}));
    }
};

JXC_TEST(FeeClassTest)

} // namespace tst_FeeClassTest
#include "tst_FeeClassTest.moc"

/*
 * Checks the shared helpers for text, SQL, numbers, dates, money and files, then the Enter key
 * handling of TfrmBase forms and the life of the busy box. The helper tests are mainly tables: a
 * data method fills rows of input and expected output, and its partner fetches one row and
 * compares it with the result of the real function. The form and busy box tests show real widgets,
 * send key presses to them and read back focus, text and visibility. Some tests replace state that
 * the whole process shares, namely the hook for opening files, PATH and frmMain, and put it back
 * before they end.
 */
#include "core/Common.h"
#include "core/RunState.h"
#include "ui/UnitBaseForm.h"
#include "ui/UnitProcess.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

namespace tst_CommonTest {

using namespace Qt::StringLiterals;

namespace {

// A form of the program's kind: edits, a memo, a disabled and a hidden edit,
// a default button that would close the dialog on Enter.
class TfrmSample : public TfrmBase {
public:
    // Passing false tells the base class to leave Enter to the form, so that a memo can take it as
    // a line break.
    explicit TfrmSample(bool enterMovesFocus = true)
    {
        FEnterMovesFocus = enterMovesFocus;
        auto* v = new QVBoxLayout(this);
        // Qt's focus chain follows the order in which the children are created, so this list is
        // also the order in which Enter must walk: edtCode, mmNote, edtName, then edtPhone. A new
        // control placed between these changes what enterMovesFocus expects.
        for (const char* name : {"edtCode", "mmNote", "edtName", "edtOff", "edtHidden", "edtPhone"}) {
            // The prefix of the name picks the control: mmNote becomes a memo, the others become
            // line edits. The cast gives both branches of the conditional a common type.
            QWidget* w = QByteArray(name).startsWith("mm") ? static_cast<QWidget*>(new QPlainTextEdit(this))
                                                           : new QLineEdit(this);
            w->setObjectName(QString::fromLatin1(name));
            v->addWidget(w);
        }
        // The disabled and the hidden edit stand next to each other between edtName and edtPhone,
        // so one Enter has to pass over two controls in a row.
        child(u"edtOff"_s)->setEnabled(false);
        child(u"edtHidden"_s)->hide();
        auto* ok = new QPushButton(u"保存(&S)"_s, this);
        ok->setObjectName(u"btnSave"_s);
        // A QDialog presses its default button on Enter. The click accepts and hides the form, so
        // a form that is still visible shows that Enter was caught before the dialog saw it.
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        v->addWidget(ok);
    }
    // Returns null for an unknown name, and callers use the result unchecked, so they may ask just
    // for names created in the constructor.
    QWidget* child(const QString& name) { return findChild<QWidget*>(name); }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration here. A slot whose name ends in
// _data is not a test of its own: it is called first to fill the rows of its partner.
class CommonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file the desktop has no program for is named in a warning; one it
    // opens says nothing.
    void openFileWithProgram_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("no program") << false;
        QTest::newRow("opened") << true;
    }
    void openFileWithProgram()
    {
        QFETCH(bool, program);
        const QString file = QDir::temp().filePath(QStringLiteral("导入模板.xlsx"));
        QList<QUrl> asked;
        // The hook answers in place of the desktop and notes what it was asked. It holds
        // references to locals of this method, so it must not stay installed after the method
        // returns.
        const TOpenUrlHook previous = SetOpenUrlHook([&](const QUrl& u) {
            asked << u;
            return program;
        });
        testing_support::ModalDriver boxes;
        const bool opened = OpenFileWithProgram(file);
        // Put back before the first comparison, because a failing QCOMPARE returns from the method
        // at once and would skip this line.
        SetOpenUrlHook(previous);
        QCOMPARE(opened, program);
        // Comparing the whole list also proves that the desktop was asked once, with an absolute
        // path.
        QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
        QCOMPARE(boxes.messages(), program ? QStringList()
                                           : QStringList{QStringLiteral("没有找到可以打开该文件的程序：") +
                                                         QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())});
    }

    // On a desktop with the launcher xdg-open: the desktop is asked for a
    // program for the file's type (xdg-mime, here stand-ins on PATH) before
    // the launcher starts, which would start and fail where nobody sees it.
    void openFileOnTheDesktop_data()
    {
        QTest::addColumn<QString>("handled"); // the type the desktop has a program for, "" none
        QTest::addColumn<bool>("opened");
        QTest::newRow("a program for .xlsx")
            << u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s << true;
        // An .xlsx file is a zip archive, so a desktop that only knows a program for zip still
        // counts as able to open it. The query therefore has to go on to the more general type.
        QTest::newRow("a program for the zip archives .xlsx is a kind of") << u"application/zip"_s << true;
        QTest::newRow("no program") << QString() << false;
    }
    void openFileOnTheDesktop()
    {
        QFETCH(QString, handled);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString launched = bin.filePath(u"launched"_s);
        auto script = [&](const QString& name, const QString& body) {
            QFile f(bin.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((u"#!/bin/sh\n"_s + body).toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        // Prints a program name only when asked for the default of exactly the row's type. It
        // exits with 0 in either case, so the missing output, not the exit code, has to tell that
        // there is no program.
        script(u"xdg-mime"_s, u"[ \"$1 $2 $3\" = \"query default %1\" ] && echo calc.desktop\nexit 0\n"_s.arg(handled));
        // Written whole, then named: the test waits for the name.
        script(u"xdg-open"_s, u"printf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n"_s.arg(launched));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        // The guard also runs when a failing check returns early, so later tests get the real PATH
        // back.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        // The blank in the name shows whether the path reaches the launcher as one argument: a
        // path split there would be written as two lines.
        const QString file = bin.filePath(u"商品 列表.xlsx"_s);
        testing_support::ModalDriver boxes;
        QCOMPARE(OpenFileWithProgram(file), opened);
        if (opened) {
            QCOMPARE(boxes.messages(), QStringList());
            // The launcher is a process of its own and may finish after OpenFileWithProgram has
            // returned, so the check is repeated until the file appears or the time is up.
            QTRY_VERIFY(QFileInfo::exists(launched));
            QFile f(launched);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The script writes each argument followed by a line break, so one argument gives the
            // path and a single line break.
            QCOMPARE(QString::fromUtf8(f.readAll()), file + u'\n');
        } else {
            QCOMPARE(boxes.messages(),
                     QStringList{u"没有找到可以打开该文件的程序："_s + QDir::toNativeSeparators(file)});
            // Nothing signals that a process was not started, so a launcher started by mistake
            // gets a moment to leave its file.
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(launched));
        }
    }

    void strBeforeAfter_data();
    void strBeforeAfter();
    void bankItem_data();
    void bankItem();
    void bankIdNotAnInteger();
    void cutWhere_data();
    void cutWhere();
    void formatNumStr_data();
    void formatNumStr();
    void isDate_data();
    void isDate();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void versionOfProgramFile();
    void moneyToUpper_data();
    void moneyToUpper();

    void enterMovesFocus();
    void enterLeftToFormThatHandlesIt();
    void embeddedPageKeepsEsc();
    void busyBoxGoneAfterFailure();
    void nestedBusyBoxes();
};

void CommonTest::strBeforeAfter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("picked goods") << u"S00012)钢笔"_s << u")"_s << u"S00012"_s << u"钢笔"_s;
    // Without the separator both halves are empty. StrBefore does not fall back to the whole text.
    QTest::newRow("no separator") << u"钢笔"_s << u")"_s << QString() << QString();
    QTest::newRow("first separator counts") << u"12)工商银行)6222"_s << u")"_s << u"12"_s << u"工商银行)6222"_s;
    QTest::newRow("separator first") << u")钢笔"_s << u")"_s << QString() << u"钢笔"_s;
    QTest::newRow("separator last") << u"S00012)"_s << u")"_s << u"S00012"_s << QString();
    // StrAfter skips one character, not the length of the separator. The match is at index 2, so
    // the rest starts at index 3 and still holds the second separator character: #cd.
    QTest::newRow("two-character separator: one skipped") << u"ab)#cd"_s << u")#"_s << u"ab"_s << u"#cd"_s;
    QTest::newRow("empty text") << QString() << u")"_s << QString() << QString();
}

void CommonTest::strBeforeAfter()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(StrBefore(text, sep), before);
    QCOMPARE(StrAfter(text, sep), after);
}

void CommonTest::bankItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("full item") << u"12)工商银行)6222"_s << 12 << u"工商银行"_s << u"6222"_s;
    // Just the first two brackets divide the item into number, name and code. Later ones belong to
    // the code, so 62)01 stays whole.
    QTest::newRow("code holds a bracket") << u"3)农行)62)01"_s << 3 << u"农行"_s << u"62)01"_s;
    QTest::newRow("empty name and code") << u"5))"_s << 5 << QString() << QString();
    // The number needs one closing bracket, the name and the code need two. With one bracket 7 is
    // read, and 建设银行 is not returned as a name.
    QTest::newRow("one bracket only") << u"7)建设银行"_s << 7 << QString() << QString();
    // An item without a bracket gives -1 and raises no error, unlike an item whose part before the
    // bracket is not an integer.
    QTest::newRow("no bracket") << u"现金"_s << -1 << QString() << QString();
}

void CommonTest::bankItem()
{
    QFETCH(QString, item);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(GetBankID(item), id);
    QCOMPARE(GetBankName(item), name);
    QCOMPARE(GetBankCode(item), code);
}

void CommonTest::bankIdNotAnInteger()
{
    // Three ways for the part before the first bracket to be no integer: a word, nothing at all,
    // and a fraction. In each case GetBankID must throw and not return -1 or a rounded number.
    for (const QString& item : {u"现金)库存现金)001"_s, u")工商银行)6222"_s, u"1.5)x)y"_s}) {
        try {
            GetBankID(item);
            QFAIL(qPrintable(u"no error for "_s + item));
        } catch (const EConvertError& e) {
            QVERIFY(!e.Message().isEmpty());
        }
    }
}

void CommonTest::cutWhere_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    // The cut text comes back in upper case and keeps the blank that stood before WHERE. The ORDER
    // BY behind the condition is lost with it.
    QTest::newRow("query with WHERE")
        << u"select * from CKJH where BillCode = :sCode order by dDate"_s << u"SELECT * FROM CKJH "_s;
    QTest::newRow("first WHERE only")
        << u"Select a From t Where x In (select y from u where z=1)"_s << u"SELECT A FROM T "_s;
    QTest::newRow("literals up-cased, Chinese kept")
        << u"select '钢笔' as spName, 'abc' from t WHERE 1=1"_s << u"SELECT '钢笔' AS SPNAME, 'ABC' FROM T "_s;
    // The search does not look at word boundaries: nowhere contains where at its third letter, so
    // the result ends after NO.
    QTest::newRow("inside a longer word") << u"select nowhere from t"_s << u"SELECT NO"_s;
    // Upper case comes only with a cut. A query without WHERE is returned in its own spelling.
    QTest::newRow("no WHERE: unchanged") << u"select * from CKJH order by dDate"_s
                                         << u"select * from CKJH order by dDate"_s;
    QTest::newRow("empty") << QString() << QString();
}

void CommonTest::cutWhere()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(CutWhere(sql), expected);
}

void CommonTest::formatNumStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Text that is blank or cannot be read as a number gives 0 and no error, which the rows for
    // letters, a comma and infinity also expect.
    QTest::newRow("blank") << u"   "_s << u"0"_s;
    QTest::newRow("empty") << QString() << u"0"_s;
    QTest::newRow("comma is no decimal point") << u"1,5"_s << u"0"_s;
    QTest::newRow("trailing zero, blanks around") << u"  2.50 "_s << u"2.5"_s;
    QTest::newRow("not a number") << u"abc"_s << u"0"_s;
    QTest::newRow("digits then letters") << u"12kg"_s << u"0"_s;
    QTest::newRow("infinity is no number") << u"inf"_s << u"0"_s;
    QTest::newRow("whole") << u"100"_s << u"100"_s;
    QTest::newRow("whole with point") << u"100.000"_s << u"100"_s;
    QTest::newRow("negative") << u"-3.10"_s << u"-3.1"_s;
    // A zero loses its sign, so -0 is not shown.
    QTest::newRow("minus zero") << u"-0"_s << u"0"_s;
    QTest::newRow("exponent") << u"1e3"_s << u"1000"_s;
    // The result has at most 15 significant digits. The 4 stands in the 17th place and is rounded
    // away, which leaves 0.3.
    QTest::newRow("binary noise rounded away") << u"0.30000000000000004"_s << u"0.3"_s;
    QTest::newRow("small, fixed") << u"0.00001"_s << u"0.00001"_s;
    // The change to an exponent lies between this row and the one before: 0.00001 is still written
    // out, 0.0000015 is not.
    QTest::newRow("smaller, scientific") << u"0.0000015"_s << u"1.5E-6"_s;
    // 18 digits do not fit into 15 significant ones, so the number is rounded to 1.23456789012346
    // and written with the exponent 17.
    QTest::newRow("huge, scientific") << u"123456789012345678"_s << u"1.23456789012346E17"_s;
}

void CommonTest::formatNumStr()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumStr(text), expected);
}

void CommonTest::isDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: not a date

    // Rows with a missing or short year depend on today's date, so their expected values are built
    // from the current year.
    const int y = QDate::currentDate().year();
    QTest::newRow("display format") << u"2011-01-01"_s << QDate(2011, 1, 1);
    QTest::newRow("leap day") << u"2024-02-29"_s << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << u"2023-02-29"_s << QDate();
    QTest::newRow("month 13") << u"2024-13-01"_s << QDate();
    QTest::newRow("blanks around") << u" 2024-01-05 "_s << QDate(2024, 1, 5);
    QTest::newRow("single digits") << u"2024-1-5"_s << QDate(2024, 1, 5);
    QTest::newRow("month and day: this year") << u"3-8"_s << QDate(y, 3, 8);
    // Padding to two digits keeps the row valid in years that end in 00 to 09, where y % 100 has a
    // single digit.
    QTest::newRow("two-digit year") << QString::number(y % 100).rightJustified(2, u'0') + u"-06-01"_s
                                    << QDate(y, 6, 1);
    // Only dashes separate the parts. Slashes are refused even though the date itself would be
    // valid.
    QTest::newRow("slashes") << u"2024/01/05"_s << QDate();
    QTest::newRow("with time") << u"2024-01-05 10:00:00"_s << QDate();
    QTest::newRow("letters") << u"2024-0a-05"_s << QDate();
    QTest::newRow("negative part") << u"2024--1-05"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void CommonTest::isDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // IsDate and ParseDisplayDate must agree on every row: a text that passes the check has to
    // yield a date. Two invalid QDate values compare equal, so the refused rows pass the next line
    // as well.
    QCOMPARE(IsDate(text), expected.isValid());
    QCOMPARE(ParseDisplayDate(text), expected);
}

void CommonTest::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("February 2024, first") << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("February 2024, leap day") << QDate(2024, 2, 29) << QDate(2024, 2, 29);
    QTest::newRow("February 2023") << QDate(2023, 2, 10) << QDate(2023, 2, 28);
    // 1900 is divisible by 100 but not by 400, so its February has 28 days. A rule that looks only
    // at division by 4 would give 29.
    QTest::newRow("February 1900, no leap year") << QDate(1900, 2, 3) << QDate(1900, 2, 28);
    QTest::newRow("December") << QDate(2024, 12, 5) << QDate(2024, 12, 31);
    // A date that is already the last day must come back unchanged and not move on to May.
    QTest::newRow("April, last day") << QDate(2024, 4, 30) << QDate(2024, 4, 30);
}

void CommonTest::lastDayOfMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(LastDayOfMonth(date), expected);
}

void CommonTest::versionOfProgramFile()
{
    // The running test program serves as the file that carries a version, so the exact numbers are
    // unknown here and only their form is checked.
    const QString exe = QCoreApplication::applicationFilePath();
    const QString full = GetFileVersionStr(exe);
    const QStringList parts = full.split(u'.');
    QCOMPARE(parts.size(), 4);
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        QVERIFY2(ok, qPrintable(full));
    }
    QCOMPARE(GetVersionNo(exe), parts[0] + u'.' + parts[1]);

    QTemporaryFile other;
    // A QTemporaryFile has no name until it is opened. The file is empty, so it exists but carries
    // no version, which must give an empty string just like a missing path.
    QVERIFY(other.open());
    QCOMPARE(GetFileVersionStr(other.fileName()), QString());
    QCOMPARE(GetVersionNo(other.fileName()), QString());
    QCOMPARE(GetFileVersionStr(u"/no/such/file"_s), QString());
}

void CommonTest::moneyToUpper_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << u"0"_s << u"零元零角零分"_s;
    QTest::newRow("whole") << u"7"_s << u"柒元零角零分"_s;
    QTest::newRow("jiao") << u"1234.5"_s << u"壹仟贰佰叁拾肆元伍角零分"_s;
    QTest::newRow("fen only") << u"0.08"_s << u"零元零角捌分"_s;
    // Each place from the highest digit down to fen is written, zeros included, so 100.05 reads
    // 壹佰, 零拾, 零元, 零角, 伍分 with nothing merged.
    QTest::newRow("inner zeros kept") << u"100.05"_s << u"壹佰零拾零元零角伍分"_s;
    QTest::newRow("negative") << u"-3"_s << u"负叁元零角零分"_s;
    QTest::newRow("negative with fen") << u"-20.01"_s << u"负贰拾零元零角壹分"_s;
    // As a double 1.005 lies slightly below its decimal value and would round down to 1.00. Money
    // must therefore keep the decimal digits of the text to reach 1.01.
    QTest::newRow("1.005 rounds up, no binary float") << u"1.005"_s << u"壹元零角壹分"_s;
    QTest::newRow("2.675 rounds up") << u"2.675"_s << u"贰元陆角捌分"_s;
    QTest::newRow("below half a fen") << u"9.9949"_s << u"玖元玖角玖分"_s;
    // 9.995 rounds up to 10.00 before the digits are written, so the yuan part gains a place. The
    // row before stays at 9.99 because 9.9949 is below the half.
    QTest::newRow("rounding carries into yuan") << u"9.995"_s << u"壹拾零元零角零分"_s;
    QTest::newRow("ten digits") << u"1000000000"_s << u"壹拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
    QTest::newRow("twelve digits, every unit")
        << u"123456789012.34"_s << u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零佰壹拾贰元叁角肆分"_s;
    // Thirteen digits need a place above 仟亿. The amount splits into 12345 亿, 6789 万 and 0123 元,
    // and the first group starts with 壹万.
    QTest::newRow("beyond the table: 万亿")
        << u"1234567890123.45"_s << u"壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零仟壹佰贰拾叁元肆角伍分"_s;
}

void CommonTest::moneyToUpper()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    const auto m = Money::Parse(amount);
    // Parse returns an optional, so this check has to come before the value is read.
    QVERIFY(m.has_value());
    QCOMPARE(MoneyToUpper(*m), expected);
}

void CommonTest::enterMovesFocus()
{
    TfrmSample form;
    form.show();
    // Focus and key handling need an active window. Without the wait focusWidget() could still be
    // null.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* code = qobject_cast<QLineEdit*>(form.child(u"edtCode"_s));
    auto* memo = qobject_cast<QPlainTextEdit*>(form.child(u"mmNote"_s));
    auto* name = qobject_cast<QLineEdit*>(form.child(u"edtName"_s));
    QWidget* phone = form.child(u"edtPhone"_s);

    code->setFocus();
    QTest::keyClicks(code, u"S1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    QVERIFY(form.isVisible()); // the default button was not pressed
    QCOMPARE(code->text(), u"S1"_s);

    QTest::keyClicks(memo, u"note"_s);
    // The Enter key of the number pad has a key code of its own, so both Return and Enter have to
    // move the focus.
    QTest::keyClick(memo, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(memo->toPlainText(), u"note"_s); // no line break inserted

    // Disabled and hidden controls are passed over.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), phone);

    // Other keys reach the control.
    QTest::keyClick(phone, Qt::Key_A);
    QCOMPARE(qobject_cast<QLineEdit*>(phone)->text(), u"a"_s);

    // A focused button takes Enter as a click.
    QTest::keyClick(phone, Qt::Key_Return);
    // The button is the next control after edtPhone, so the first Enter only moves the focus to
    // it, and the second one clicks it and accepts the form.
    QCOMPARE(QApplication::focusWidget(), form.child(u"btnSave"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void CommonTest::enterLeftToFormThatHandlesIt()
{
    TfrmSample form(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* memo = qobject_cast<QPlainTextEdit*>(form.child(u"mmNote"_s));
    memo->setFocus();
    QTest::keyClicks(memo, u"a"_s);
    // With the flag off the memo gets the key itself and inserts a line break, and the focus stays
    // where it is.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"b"_s);
    QCOMPARE(memo->toPlainText(), u"a\nb"_s);
    QCOMPARE(QApplication::focusWidget(), memo);
}

void CommonTest::embeddedPageKeepsEsc()
{
    QWidget host;
    auto* page = new TfrmSample;
    // A dialog is a window of its own by default. Qt::Widget turns it into a plain child of the
    // host, which from here on also owns and deletes it.
    page->setParent(&host, Qt::Widget);
    (new QVBoxLayout(&host))->addWidget(page);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    auto* code = page->child(u"edtCode"_s);
    code->setFocus();
    // By default Esc rejects a QDialog and hides it, which would leave an empty place in the host
    // window.
    QTest::keyClick(code, Qt::Key_Escape);
    QVERIFY(page->isVisible());
    QTest::keyClick(code, Qt::Key_Return); // Enter still moves within the page
    QCOMPARE(QApplication::focusWidget(), page->child(u"mmNote"_s));
}

void CommonTest::busyBoxGoneAfterFailure()
{
    QWidget main;
    main.setGeometry(50, 60, 700, 500); // inside the screen, so the box centred on it is too
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The box is centred on the widget that frmMain points to. The pointer refers to a local here,
    // so it is cleared again before the checks that could return early.
    frmMain = &main;
    // A QPointer turns null when its object is deleted, so it can tell after the failure whether
    // the box was freed.
    QPointer<TfrmProcess> seen;
    QString label;
    QRect geometry;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    try {
        // The values are only collected while the box is alive and compared after the block. The
        // exception leaves the scope and runs the destructor, which has to remove the box and the
        // wait cursor.
        TBusyBox busy(u"正在存入数据，请稍后..."_s);
        seen = TBusyBox::Current();
        if (seen) {
            label = seen->Label1->text();
            geometry = seen->frameGeometry();
        }
        if (QApplication::overrideCursor())
            cursor = QApplication::overrideCursor()->shape();
        throw std::runtime_error("保存失败");
    } catch (const std::runtime_error&) {
    }
    frmMain = nullptr;

    QVERIFY(seen.isNull()); // freed
    QCOMPARE(TBusyBox::Current(), nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(cursor, Qt::WaitCursor);
    QCOMPARE(label, u"正在存入数据，请稍后..."_s);
    QCOMPARE(geometry.size(), QSize(511, 44));
    // The distance is the sum of both directions. It allows two pixels because halving odd and
    // even sizes rounds differently.
    QVERIFY((geometry.center() - main.frameGeometry().center()).manhattanLength() <= 2);
}

void CommonTest::nestedBusyBoxes()
{
    TBusyBox outer;
    TfrmProcess* first = TBusyBox::Current();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), u"下载数据"_s);
    QCOMPARE(first->Label1->text(), u"正在获取数据...请稍后！"_s);
    {
        TBusyBox inner(u"正在审核数据，请稍后..."_s);
        // The inner box opens a window of its own and does not reuse the outer one, so changing
        // its label leaves the outer text alone.
        QVERIFY(TBusyBox::Current() != first);
        inner.SetLabel(u"正在载入系统提醒信息，请稍后..."_s);
        QCOMPARE(TBusyBox::Current()->Label1->text(), u"正在载入系统提醒信息，请稍后..."_s);
    }
    // The end of the inner scope makes the outer box the current one again.
    QCOMPARE(TBusyBox::Current(), first);
    QVERIFY(QApplication::overrideCursor()); // still busy until the outer step ends
}

JXC_TEST(CommonTest)

} // namespace tst_CommonTest
#include "tst_CommonTest.moc"

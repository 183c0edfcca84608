#pragma once
// Shared by the printing tests: a program folder with an account set, the
// project's report templates copied into its Reports/, trading documents
// with any number of lines, and the text and page count of a PDF file as
// poppler reads them.
#include "core/RunState.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "printing/ReportEngine.h"
#include "printing/ReportTemplate.h"
#include "printing/Unit_Report.h"
#include "support/Fixtures.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace printing_test {

// The amounts of line i (1-based) of a test document: three fixed lines
// that add up to 1284.50, then 10.00 × i for every further line.
struct TestLine {
    QString code, name, kg, dw, color;
    Money qty, price, amount;
};

inline TestLine testLine(int i)
{
    static const Money qty[] = {Money::FromInt(10), Money::FromInt(5), Money::FromInt(2)};
    static const Money price[] = {Money::FromInt(50), *Money::Parse(QStringLiteral("120.9")), Money::FromInt(90)};
    TestLine l;
    l.code = QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
    l.name = QStringLiteral("测试商品%1").arg(i);
    l.kg = QStringLiteral("规格%1").arg(i);
    l.dw = QStringLiteral("个");
    l.color = QStringLiteral("红");
    l.qty = i <= 3 ? qty[i - 1] : Money::FromInt(i);
    l.price = i <= 3 ? price[i - 1] : Money::FromInt(10);
    l.amount = l.qty.Mul(l.price);
    return l;
}

inline Money testTotal(int lines)
{
    Money m;
    for (int i = 1; i <= lines; ++i)
        m += testLine(i).amount;
    return m;
}

inline Money testQty(int lines)
{
    Money m;
    for (int i = 1; i <= lines; ++i)
        m += testLine(i).qty;
    return m;
}

class PrintFixture {
public:
    PrintFixture()
    {
        gMoneySet = gPriceSet = QStringLiteral("0.00");
        gCountSet = QStringLiteral("0.");
        gCompanyName = QStringLiteral("O'Neil 商贸有限公司");
        gCompanyAddr = QStringLiteral("上海市黄浦区南京东路 100 号");
        gCompanyPhone = QStringLiteral("021-12345678");
        gCompanyFax = QStringLiteral("021-87654321");
        gCompanyMan = QStringLiteral("王经理");
        gCompanyEmail = QStringLiteral("sales@example.com");
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        con.Open(p);
    }

    // Copies the project's templates (all of them, or the ones named).
    void CopyTemplates(const QStringList& names = {}) const
    {
        const QDir src(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports"));
        for (const QString& f : src.entryList({QStringLiteral("*.jxr")}, QDir::Files)) {
            if (!names.isEmpty() && !names.contains(QFileInfo(f).completeBaseName()))
                continue;
            QFile::remove(app.file(QStringLiteral("Reports/") + f));
            QFile::copy(src.filePath(f), app.file(QStringLiteral("Reports/") + f));
        }
    }

    static QString TemplateSource(const QString& name)
    {
        QFile f(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + name + QStringLiteral(".jxr"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Stores a trading document (table "CKJH", "SXCH" …) with `lines` lines;
    // the goods of the lines are stored too.
    void AddDocument(const QString& table, const QString& code, int lines, const QString& partner = QStringLiteral("华联五金"))
    {
        const bool purchase = table.startsWith(QStringLiteral("CK"));
        const QString man = table == QStringLiteral("CKJH") ? QStringLiteral("JhMan")
                            : table == QStringLiteral("CKTH") ? QStringLiteral("ThMan")
                                                              : QStringLiteral("SXMan");
        const QString note = table == QStringLiteral("CKJH") ? QStringLiteral("JhNote")
                             : table == QStringLiteral("CKTH") ? QStringLiteral("ThNote")
                                                               : QStringLiteral("SxNote");
        con.Execute(QStringLiteral("INSERT INTO %1 (BillCode, dDate, %2, UnitCode, TheUnit, UnitAddr, UnitPhone, UnitMan, "
                                   "DBillCode, MoneyType, BillQty, BillMoney, NotGetMoney, GetedMoney, %3, IsSH, SHMan, "
                                   "FpCode, OperMan) VALUES (:c, :d, :man, 'K00001', :p, '北京市朝阳区建国路 8 号', "
                                   "'010-66668888', '李四', 'DD-001', '现金', :q, :m, :n, 0, :note, 1, '审核员', "
                                   "'FP-2024-01', '制单员')")
                        .arg(table, man, note),
                    {{QStringLiteral("c"), code},
                     {QStringLiteral("d"), QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
                     {QStringLiteral("man"), purchase ? QStringLiteral("赵采购") : QStringLiteral("钱销售")},
                     {QStringLiteral("p"), partner},
                     {QStringLiteral("q"), QVariant::fromValue(testQty(lines))},
                     {QStringLiteral("m"), QVariant::fromValue(testTotal(lines))},
                     {QStringLiteral("n"), QVariant::fromValue(Money::FromInt(50))},
                     {QStringLiteral("note"), QStringLiteral("一月补货")}});
        for (int i = 1; i <= lines; ++i) {
            const TestLine l = testLine(i);
            if (i > goods_) {
                con.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpPinPai) VALUES (:c, :n, :sn, '金牌')"),
                            {{QStringLiteral("c"), l.code},
                             {QStringLiteral("n"), l.name},
                             {QStringLiteral("sn"), QStringLiteral("69012345%1").arg(i, 5, 10, QLatin1Char('0'))}});
                goods_ = i;
            }
            con.Execute(QStringLiteral("INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpQty, SpPrice, "
                                       "JK, JKPrice, SpMoney, SpNote) VALUES (:b, :sh, :c, :n, :color, :kg, :dw, :q, :p, "
                                       ":jk, :p, :m, '')")
                            .arg(table),
                        {{QStringLiteral("b"), code},
                         {QStringLiteral("sh"), i},
                         {QStringLiteral("c"), l.code},
                         {QStringLiteral("n"), l.name},
                         {QStringLiteral("color"), l.color},
                         {QStringLiteral("kg"), l.kg},
                         {QStringLiteral("dw"), l.dw},
                         {QStringLiteral("q"), QVariant::fromValue(l.qty)},
                         {QStringLiteral("p"), QVariant::fromValue(l.price)},
                         {QStringLiteral("jk"), QVariant::fromValue(Money::FromInt(1))},
                         {QStringLiteral("m"), QVariant::fromValue(l.amount)}});
        }
    }

    // The header and the lines as a document's printout reads them.
    void OpenDocument(TBillType type, const QString& table, const QString& code)
    {
        header.Open(con, QStringLiteral("SELECT * FROM %1 WHERE BillCode = :sCode").arg(table),
                    {{QStringLiteral("sCode"), code}});
        OpenBillLines(type, lines, con, code);
    }

    // The opened document laid out by the project's template `templ` and
    // exported to `pdf`; with JXC_PRINT_PNG_DIR set, also as a PNG image
    // there.
    TReportDocument PrintDocument(const QString& templ, const QString& pdf)
    {
        const TReportTemplate t =
            LoadReportTemplate(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + templ + QStringLiteral(".jxr"));
        TReportDocument doc = TReportDocument::Build(t, TReportData::FromRunState(&header, &lines));
        doc.ExportPdf(pdf);
        const QString dir = qEnvironmentVariable("JXC_PRINT_PNG_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            doc.ExportImages(QDir(dir).filePath(templ + QStringLiteral(".png")), 120);
        }
        return doc;
    }

    testing_support::TempAppFolder app;
    TAdoConnection con;
    TRecordSet header;
    TRecordSet lines;

private:
    int goods_ = 0; // goods S00001 … stored so far
};

// The text of a PDF file (pdftotext), white space removed, and its pages.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

inline int PdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString NoSpace(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

// The columns of a table of stored documents printed through a template:
// the template, the document's kind (a TBillType), its number and the texts
// its PDF holds (white space removed).
inline void AddPrintoutColumns()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
}

} // namespace printing_test

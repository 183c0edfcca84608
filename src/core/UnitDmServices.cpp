// The data module's shared record sets and services: document numbers and
// record codes, goods lookups, existence tests, the operator's rights on the
// main menu and on forms, the stock warning and the compacting of a file
// account set.
#include "core/UnitDm.h"
#include "core/StockWarning.h"

#include "core/db/EngineChecks.h"
#include "core/AccountSetManager.h"
#include "core/Common.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UserNotice.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the query of an existence test gave a row. No row is only an
// answer when the read came to its end: one that failed first raises.
bool gaveRow(TAdoConnection& con, QSqlQuery& q)
{
    if (q.next())
        return true;
    CheckReadEnd(con, q);
    return false;
}

// ---------------------------------------------------------------------------
// the shared record sets

enum : unsigned {
    // The values are single bits, so one definition can carry several; the set-up constructor
    // tests each with its own mask.
    kPayFields = 1,   // GetPay and NoPay
    kBankBalance = 2, // BMoney is an amount
};

// Ties a member of Tdm to its name and design query. The pointer to member holds no object, so the
// one constant table serves whichever Tdm it is applied to.
struct TRecordSetDef {
    TRecordSet Tdm::*member;
    const char* name;
    const char* sql; // design query, or nullptr
    unsigned flags;
};

// Line-detail report texts. Goods kinds join the goods table for the class;
// the report pages replace everything from WHERE on.
#define JXC_TRADE_DETAIL(H, MAN, NOTE)                                                                         \
    "SELECT a.BillCode, a.dDate, a." NOTE ", a.UnitCode, a.TheUnit, a.UnitMan, a.UnitPhone, a.UnitAddr, a." MAN \
    ", a.DBillCode, a.FpCode, a.MoneyType, a.IsSH, b.SpCode, b.SpName, b.SpColor, b.SpKg, b.SpDw, b.SpQty, "     \
    "b.SpPrice, b.JK, b.JKPrice, b.SpMoney, b.SpNote, c.SpClass FROM " H " a, " H "_2 b, ZlSpInfo c "            \
    "WHERE a.BillCode=b.BillCode AND b.SpCode=c.SpCode"
// P is spliced into column names: "RK" gives a.RKMan, a.RKNote and a.RKRemark. Both arguments must
// be string literals, because the text is put together by joining adjacent literals.
#define JXC_STOCK_DETAIL(H, P)                                                                                 \
    "SELECT a.BillCode, a.dDate, a." P "Man, a.IsSH, b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpQty, b.SpNote, "   \
    "b.SpColor, a.BillMoney, a.InOutType, b.SpPrice, b.SpMoney, a." P "Note, a." P "Remark, c.SpClass FROM " H \
    " a, " H "_2 b, ZlSpInfo c WHERE a.BillCode=b.BillCode AND b.SpCode=c.SpCode"
// The header and line tables are joined in FROM, so this text has no WHERE of its own, unlike the
// goods reports above. The same holds for JXC_FEE_DETAIL.
#define JXC_SETTLE_DETAIL(H, P)                                                                                \
    "SELECT a.BillCode, a.dDate, a.BankName, a.BankCode, a.UnitCode, a." P "Note, a.TheUnit, a." P "Man, "      \
    "a.IsSH, b.BusBillCode, b.BillType, b.ThisGet, b.GetNote FROM " H " a INNER JOIN " H "_2 b ON "            \
    "a.BillCode=b.BillCode"
#define JXC_FEE_DETAIL(H, P)                                                                                   \
    "SELECT a.BillCode, a.dDate, a." P "Man, a.BankName, a." P "Remark, a." P "Note, a.BankCode, b.FeeName, "   \
    "b.FeeMoney, b.FeeNote FROM " H " a INNER JOIN " H "_2 b ON a.BillCode=b.BillCode"

// The name is made from the member itself, so the text that FindRecordSet compares cannot drift
// from the member it returns.
#define JXC_RS(member, sql, flags) {&Tdm::member, #member, sql, flags}

// The one list behind set-up, FindRecordSet, RecordSetNames and CloseAllRecordSets. A record set
// added to Tdm needs a row here, or those methods pass over it. With nullptr for the query, SQLOf
// gives an empty text until the set has a command text.
const TRecordSetDef kRecordSets[] = {
    JXC_RS(dsQryCKJH1, "SELECT * FROM CKJH", kPayFields),
    JXC_RS(dsQryCKTH1, "SELECT * FROM CKTH", kPayFields),
    JXC_RS(dsQrySXCH1, "SELECT * FROM SXCH", kPayFields),
    JXC_RS(dsQrySXTH1, "SELECT * FROM SXTH", kPayFields),
    JXC_RS(dsQrySPRK1, "SELECT * FROM SPRK", 0),
    JXC_RS(dsQrySPCK1, "SELECT * FROM SPCK", 0),
    JXC_RS(dsQryKCPD1, "SELECT * FROM KCPD", 0),
    JXC_RS(dsQrySK1, "SELECT * FROM SXSK", 0),
    JXC_RS(dsQryFK1, "SELECT * FROM JHFK", 0),
    JXC_RS(dsQrySRDJ1, "SELECT * FROM SRDJ", 0),
    JXC_RS(dsQryZCDJ1, "SELECT * FROM ZCDJ", 0),

    JXC_RS(dsQryRsMoney, "SELECT * FROM YSYFMoney WHERE BillType=1", 0),
    JXC_RS(dsQryRfMoney, "SELECT * FROM YSYFMoney WHERE BillType=2", 0),
    JXC_RS(dsQryYsMoney, "SELECT * FROM ZlInitMoney WHERE BillType=1", 0),
    JXC_RS(dsQryYfMoney, "SELECT * FROM ZlInitMoney WHERE BillType=2", 0),

    JXC_RS(dsQrySp, "SELECT * FROM ZlSpInfo", 0),
    JXC_RS(dsQryZlCustom, "SELECT * FROM ZlCustom", 0),
    JXC_RS(dsQryZlEmployee, "SELECT * FROM ZlEmployee", 0),
    JXC_RS(dsQryBank, "SELECT * FROM ZlBank", 0),
    JXC_RS(dsQryFeeClass, "SELECT * FROM ZlFeeClass", 0),
    JXC_RS(dsQryUser, "SELECT * FROM ZlUserInfo", 0),
    JXC_RS(dsQrySelectSp, "SELECT * FROM ZlSpInfo", 0),

    JXC_RS(dsQryCKJHDetail, JXC_TRADE_DETAIL("CKJH", "JhMan", "JhNote"), 0),
    JXC_RS(dsQryCKTHDetail, JXC_TRADE_DETAIL("CKTH", "ThMan", "ThNote"), 0),
    JXC_RS(dsQrySXCHDetail, JXC_TRADE_DETAIL("SXCH", "SXMan", "SxNote"), 0),
    JXC_RS(dsQrySXTHDetail, JXC_TRADE_DETAIL("SXTH", "SXMan", "SxNote"), 0),
    JXC_RS(dsQrySpRKDetail, JXC_STOCK_DETAIL("SPRK", "RK"), 0),
    JXC_RS(dsQrySpCKDetail, JXC_STOCK_DETAIL("SPCK", "CK"), 0),
    JXC_RS(dsQryKCPDDetail,
           "SELECT a.BillCode, a.dDate, a.PDMan, a.IsSH, b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpQty, b.SpNote, "
           "b.SpPdQty, b.SpSysQty, b.SpColor, a.PDNote, c.SpClass FROM KCPD a, KCPD_2 b, ZlSpInfo c "
           "WHERE a.BillCode=b.BillCode AND b.SpCode=c.SpCode",
           0),
    JXC_RS(dsQrySRDJDetail, JXC_FEE_DETAIL("SRDJ", "SR"), 0),
    JXC_RS(dsQryZCDJDetail, JXC_FEE_DETAIL("ZCDJ", "ZC"), 0),
    JXC_RS(dsQrySXSKDetail, JXC_SETTLE_DETAIL("SXSK", "SK"), 0),
    JXC_RS(dsQryJHFKDetail, JXC_SETTLE_DETAIL("JHFK", "FK"), 0),

    JXC_RS(dsQryDaySale, nullptr, 0),
    JXC_RS(dsQryMonthSale, nullptr, 0),
    JXC_RS(dsQryYearSale, nullptr, 0),
    JXC_RS(dsQryCustomSale, nullptr, 0),
    JXC_RS(dsQryInOutDetail, nullptr, 0),
    JXC_RS(dsQryInOutSum, nullptr, 0),
    JXC_RS(dsQryViewStock, nullptr, 0),
    JXC_RS(dsQryCountSpCos, nullptr, 0),
    JXC_RS(dsQryCountNotGet, nullptr, 0),
    JXC_RS(dsQryCountNotPay, nullptr, 0),
    JXC_RS(dsQryYsSum, nullptr, 0),
    JXC_RS(dsQryYfSum, nullptr, 0),
    JXC_RS(dsQryBankDetail, nullptr, 0),
    JXC_RS(dsQryCKJHCount, nullptr, 0),
    JXC_RS(dsQryCKTHCount, nullptr, 0),
    JXC_RS(dsQrySXCHCount, nullptr, 0),
    JXC_RS(dsQrySXTHCount, nullptr, 0),
    JXC_RS(dsQrySPRKCount, nullptr, 0),
    JXC_RS(dsQrySPCKCount, nullptr, 0),
    JXC_RS(dsQrySXSKCount, nullptr, 0),
    JXC_RS(dsQryJHFKCount, nullptr, 0),

    JXC_RS(dsQryShowWarning, "SELECT SpCode, SpName, SpKg, SpDW, SpColor, SpPinPai, SpLow, SpHi, SpCount FROM ZlSpInfo",
           0),
    JXC_RS(dsQryViewBankMoney, "SELECT *, (BankMoney+BankInitMoney) AS BMoney FROM ZlBank", kBankBalance),
    JXC_RS(dsQrySelectBill, nullptr, 0),
    JXC_RS(dsQryQueryPrice, nullptr, 0),
    JXC_RS(dsQryLog, "SELECT * FROM SysLog", 0),

    JXC_RS(dsQryBase, nullptr, 0),
    JXC_RS(dsQryShare, nullptr, 0),
    JXC_RS(dsQryOtherInfo, "SELECT * FROM OtherInfo", 0),

    JXC_RS(cdsBarCode, nullptr, 0),
    JXC_RS(cdsPrintBarCode, nullptr, 0),
};

#undef JXC_RS
#undef JXC_TRADE_DETAIL
#undef JXC_STOCK_DETAIL
#undef JXC_SETTLE_DETAIL
#undef JXC_FEE_DETAIL

// Key of the dynamic property through which the set-up constructor leaves the design query for
// SQLOf.
constexpr const char* kDesignSqlProperty = "jxcDesignSQL";

// ---------------------------------------------------------------------------
// names from the calling code

const TTableDef& requireTable(const QString& table)
{
    // Table and column names cannot be bound as parameters and have to be put into the SQL text.
    // Callers therefore use the name from the definition found here, not the text they were given,
    // and an unknown name raises before a statement is built.
    const TTableDef* t = Schema::Instance().Table(table.trimmed(), QStringLiteral("account"));
    if (!t)
        throw EDatabaseError(QStringLiteral("账套中没有数据表“%1”。").arg(table.trimmed()));
    return *t;
}

const TColumnDef& requireColumn(const TTableDef& t, const QString& column)
{
    // Plays the same part for columns: the caller's text only selects a definition, and the
    // definition's own name goes into the statement.
    const TColumnDef* c = t.Column(column.trimmed());
    if (!c)
        throw EDatabaseError(QStringLiteral("数据表 %1 中没有字段“%2”。").arg(t.name, column.trimmed()));
    return *c;
}

// A LIKE pattern matching texts that begin with `stem`.
QString startsWithPattern(const QString& stem)
{
    // A stem A_1 becomes A\_1%, so the underscore matches only itself and not any character. The
    // backslash works only in a query that says ESCAPE '\', as greatestStartingWith does.
    QString p;
    for (QChar ch : stem) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            p += u'\\';
        p += ch;
    }
    return p + u'%';
}

// The greatest stored value of the column that starts with `stem` (text
// order), trimmed; "" when there is none.
QString greatestStartingWith(TAdoConnection& con, const QString& table, const QString& field, const QString& stem)
{
    // Text order agrees with number order here because fiveDigits pads the serials with zeros:
    // 00010 sorts above 00009, whereas a bare 10 would sort below 9.
    const TTableDef& t = requireTable(table);
    const TColumnDef& c = requireColumn(t, field);
    const QString sql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 LIKE :sCode ESCAPE '\\'").arg(c.name, t.name);
    return con.Scalar(sql, {{QStringLiteral("sCode"), startsWithPattern(stem)}}).toString().trimmed();
}

// A serial read back from a stored number or code, as a strict integer.
qint64 serialOf(const QString& text)
{
    // Leading spaces and a sign are let through; an empty text, letters or a space after the
    // digits are not. So "00041" gives 41, while "A0041" and "" raise EConvertError.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+$"));
    bool ok = integer.match(text).hasMatch();
    // The conversion sets ok again, which catches a number that has the right form but is too
    // large for 64 bits.
    const qint64 n = ok ? text.trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' 不是有效的整数值").arg(text));
    return n;
}

// At least five digits ("00000").
QString fiveDigits(qint64 n)
{
    // The sign is taken off before padding, so that the zeros go between it and the digits: 42
    // gives 00042 and -7 gives -00007. Five is the least width, not a limit: 123456 keeps its six
    // digits.
    const QString digits = QStringLiteral("%1").arg(n < 0 ? -n : n, 5, 10, QLatin1Char('0'));
    return n < 0 ? u'-' + digits : digits;
}

QString autoCodeFailure()
{
    return QStringLiteral("获取自动编码失败，请在【系统管理--参数设置】界面把相关的自动编码选项的勾去掉。");
}

// ---------------------------------------------------------------------------
// compaction

void syncPath(const QString& path, bool directory)
{
    // A directory cannot be opened for writing, hence the read-only mode for it; fsync works on
    // such a descriptor too.
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0)
        throw EDatabaseError(QStringLiteral("无法打开 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const int rc = ::fsync(fd);
    // Kept before the close, which may overwrite errno and so spoil the message.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw EDatabaseError(QStringLiteral("无法写入 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

// The copy must be a sound database before it may take the file's place.
void checkCopy(const QString& copy)
{
    // Connection names are shared by the whole process, and adding one that exists replaces it;
    // the unique name keeps this check clear of other connections.
    const QString name = QStringLiteral("jxc-compact-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stays empty if the copy cannot be opened or the check gives no row. Empty is not "ok", so
    // these cases raise like a damaged copy does.
    QString result;
    {
        // The inner block ends the life of db and of its query before removeDatabase runs. Qt
        // requires this: a connection still referred to is reported as in use and its queries stop
        // working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // SQLite answers with the single row "ok" when it finds nothing wrong, and otherwise
            // with rows describing the damage. The first of those goes into the error message.
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                result = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (result != QStringLiteral("ok"))
        throw EDatabaseError(QStringLiteral("压缩后的账套副本检查未通过：") + result);
}

// Writes a compacted copy beside the file and renames it over the file.
// While it works it holds the file's write lock, so nobody changes the
// file between the copy and the rename; the file must not be open
// elsewhere (leaving write-ahead logging needs sole access), so that no
// log of the old file can outlive it.
void compactSqliteFile(const QString& file)
{
    // The copy lies in the same directory, hence normally on the same file system, because rename
    // cannot move a file across file systems.
    const QString copy = file + QStringLiteral(".compact");
    auto removeCopy = [&] {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
    };
    // Clears what an interrupted run may have left: VACUUM INTO refuses a target that already
    // exists and is not empty.
    removeCopy();
    try {
        TAdoConnection src;
        OpenForSoleUse(src, file);
        if (TProgress* work = TProgress::Current()) {
            // The bytes of the compacted copy so far, of at most the file's.
            work->SetStage(QStringLiteral("正在压缩账套文件..."), QFileInfo(file).size(), TProgressUnit::Bytes);
            // The path is captured by value, so the meter does not depend on this function's
            // locals. A new QFileInfo is made at each call because an existing one may answer with
            // a cached size.
            work->SetMeter([copy] { return QFileInfo(copy).size(); });
        }
        src.Execute(QStringLiteral("VACUUM INTO :sFile"), {{QStringLiteral("sFile"), copy}});
        // The order matters: the copy is checked and then forced to disk before it takes the name.
        // Renamed first, a power failure could leave the account set's name on a file whose
        // contents were never written.
        checkCopy(copy);
        syncPath(copy, false);
        // Pages still in the log would be missing from the main file, and a log left beside the
        // new file would not belong to it. A log that does not exist has size 0 and passes.
        if (QFileInfo(file + QStringLiteral("-wal")).size() > 0)
            throw EDatabaseError(QStringLiteral("账套文件的日志尚未写回，不能压缩。"));
        // The rename replaces the target in one step, so the path names either the whole old file
        // or the whole new one. src is still open on the old file at this point and is closed only
        // afterwards, which keeps its lock through the exchange.
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) != 0)
            throw EDatabaseError(QStringLiteral("无法替换账套文件：") + QString::fromLocal8Bit(std::strerror(errno)));
        src.Close();
    } catch (...) {
        // src was destroyed as the exception left the try block, so its connection is gone before
        // the copy is removed.
        removeCopy();
        throw;
    }
    // Makes the changed directory entry itself durable. It stands outside the try because after
    // the rename there is no copy left to remove.
    syncPath(QFileInfo(file).absolutePath(), true);
}

} // namespace

// ---------------------------------------------------------------------------
// record sets

Tdm::TRecordSetSetUp::TRecordSetSetUp(Tdm* dm)
{
    // The record sets of dm must already be constructed, since the loop calls their methods. No
    // set is opened here; the design query is only stored as a property.
    for (const TRecordSetDef& d : kRecordSets) {
        TRecordSet& rs = dm->*d.member;
        rs.setObjectName(QString::fromLatin1(d.name));
        if (d.sql)
            rs.setProperty(kDesignSqlProperty, QString::fromLatin1(d.sql));
        if (d.flags & kPayFields)
            CaleField(rs);
        if (d.flags & kBankBalance)
            rs.SetFieldKind(QStringLiteral("BMoney"), TFieldKind::Money);
    }
}

// The command text takes precedence over the design query, so a set that was given another
// statement answers with that one. With neither, the result is empty.
QString Tdm::SQLOf(const TRecordSet& rs)
{
    if (!rs.CommandText().isEmpty())
        return rs.CommandText();
    return rs.property(kDesignSqlProperty).toString();
}

// The whole name is compared, without regard to case; an unknown name gives nullptr. The pointer
// leads to a member of this Tdm, so the caller must not delete it or use it longer than the Tdm
// lives.
TRecordSet* Tdm::FindRecordSet(const QString& name)
{
    for (const TRecordSetDef& d : kRecordSets)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return &(this->*d.member);
    return nullptr;
}

// The names come in the order of the table, including sets that have no design query.
QStringList Tdm::RecordSetNames()
{
    QStringList names;
    for (const TRecordSetDef& d : kRecordSets)
        names << QString::fromLatin1(d.name);
    return names;
}

// A set without a connection is passed over, so this can be called whatever the state of the
// single sets.
void Tdm::CloseAllRecordSets()
{
    for (const TRecordSetDef& d : kRecordSets) {
        TRecordSet& rs = this->*d.member;
        if (rs.Connection())
            rs.Close();
    }
}

void Tdm::CaleField(TRecordSet& DataSet) { DataSet.AddPayFields(); }

// Differs from PrintBarCodeFields in order and in spelling: SpPinPai stands fifth here and last
// there, and Spkg and SpSn are written SpKg and SpSN there. Code that moves rows between the two
// cannot pair the fields by position.
QList<TFieldDef> Tdm::BarCodeFields()
{
    const auto t = TFieldKind::Text;
    return {{QStringLiteral("SpCode"), t},    {QStringLiteral("SpName"), t},
            {QStringLiteral("Spkg"), t},      {QStringLiteral("SpDw"), t},
            {QStringLiteral("SpPinPai"), t},  {QStringLiteral("IMCode"), t},
            {QStringLiteral("SpSn"), t},      {QStringLiteral("SpColor"), t},
            {QStringLiteral("SpOutPrice"), TFieldKind::Price},
            {QStringLiteral("SpNote"), t},    {QStringLiteral("SpPrintQty"), TFieldKind::Count}};
}

QList<TFieldDef> Tdm::PrintBarCodeFields()
{
    const auto t = TFieldKind::Text;
    return {{QStringLiteral("SpCode"), t},
            {QStringLiteral("SpName"), t},
            {QStringLiteral("SpKg"), t},
            {QStringLiteral("SpDw"), t},
            {QStringLiteral("IMCode"), t},
            {QStringLiteral("SpSN"), t},
            {QStringLiteral("SpColor"), t},
            {QStringLiteral("SpOutPrice"), TFieldKind::Price},
            {QStringLiteral("SpPrintQty"), TFieldKind::Count},
            {QStringLiteral("SpNote"), t},
            {QStringLiteral("SpPinPai"), t}};
}

// ---------------------------------------------------------------------------
// numbers and codes

QString Tdm::GetBillCode(const QString& ATableName, const QString& AFieldName, const QString& ABillCodeHeader)
{
    return GetBillCode(ADOCon, ATableName, AFieldName, ABillCodeHeader);
}

namespace {

// The stem of today's numbers of a prefix: the prefix and the day.
QString billCodeStem(const QString& prefix)
{
    // The day is part of the stem, so the first number of a new day finds nothing stored under it
    // and starts again at 00001. The day comes from this machine's clock.
    return prefix.trimmed() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// One more than the greatest number stored under `stem`.
QString nextBillCode(TAdoConnection& con, const QString& table, const QString& field, const QString& stem)
{
    // With the prefix ABC the stem has 3 + 8 = 11 characters, the dash stands at index 11 and the
    // serial begins at index 12. From a greatest number ending in -00041, mid(12, 5) takes 00041,
    // and the result ends in -00042.
    const QString greatest = greatestStartingWith(con, table, field, stem);
    if (greatest.isEmpty())
        return stem + QStringLiteral("-00001");
    // The serial follows a three-character prefix, eight date digits and "-".
    return stem + u'-' + fiveDigits(serialOf(greatest.mid(12, 5)) + 1);
}

} // namespace

// Only reads and reserves nothing: until a number is stored, a second call gets the same one. Use
// it to propose a number, and DrawBillCode when saving. A blank argument gives an empty string,
// whereas an unknown table or field raises.
QString Tdm::GetBillCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                         const QString& ABillCodeHeader)
{
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty() || ABillCodeHeader.trimmed().isEmpty())
        return QString();
    return nextBillCode(con, ATableName, AFieldName, billCodeStem(ABillCodeHeader));
}

QString Tdm::DrawBillCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                          const QString& ABillCodeHeader)
{
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty() || ABillCodeHeader.trimmed().isEmpty())
        return QString();
    // Outside a transaction nothing would hold the lock from the read until the number is stored,
    // and two savers could draw the same one.
    if (!con.InTransaction())
        throw EDatabaseError(QStringLiteral("新单据的编号只能在保存它的事务中取得。"));
    // Worked out once, so that the lock key and the read speak of the same day even when midnight
    // falls during the wait.
    const QString stem = billCodeStem(ABillCodeHeader);
    // On the server the lock goes with the transaction: its commit stores
    // the number and lets the next one in, whose read then sees it. A
    // statement of its own, so that the read after it takes its snapshot
    // after the wait. A file account set's BEGIN took the write lock.
    if (const QString lock = con.Dialect().TransactionLock(QStringLiteral("jxc bill number"), QStringLiteral(":sKey"));
        !lock.isEmpty()) {
        // Built from the schema's table name and in lower case, so that callers who spell the
        // table or prefix differently still wait for the same lock. Another table or another day
        // gives another key and does not wait.
        const QString key = requireTable(ATableName).name.toLower() + u' ' + stem.toLower();
        con.Exec(lock, {{QStringLiteral("sKey"), key}});
    }
    return nextBillCode(con, ATableName, AFieldName, stem);
}

QString Tdm::GetAutoCode(const QString& ATableName, const QString& AFieldName, const QString& ABillCodeHeader)
{
    return GetAutoCode(ADOCon, ATableName, AFieldName, ABillCodeHeader);
}

// Codes carry no date, so the serial runs on without a daily restart. Unlike GetBillCode, this
// reports a failed read to the operator and returns an empty string, which the caller must be
// ready for.
QString Tdm::GetAutoCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                         const QString& ABillCodeHeader)
{
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty() || ABillCodeHeader.trimmed().isEmpty())
        return QString();
    const QString prefix = ABillCodeHeader.trimmed();
    // From K00041, mid(1, 5) takes 00041 and the result is K00042. A code entered by hand such as
    // KA001 may sort above it; its A001 is no integer, so serialOf raises, the empty handler
    // swallows that and control falls through to the message.
    try {
        const QString greatest = greatestStartingWith(con, ATableName, AFieldName, prefix);
        if (greatest.isEmpty())
            return prefix + QStringLiteral("00001");
        // One-letter prefixes: the serial is characters 2 to 6.
        return prefix + fiveDigits(serialOf(greatest.mid(1, 5)) + 1);
    } catch (const EDatabaseError&) {
    } catch (const EConvertError&) {
    }
    ShowInfo(autoCodeFailure(), QStringLiteral("友情提示"));
    return QString();
}

// ---------------------------------------------------------------------------
// goods lookups and existence

bool Tdm::CheckStock(const QString& sSpCode, Money spQty)
{
    // True means that the stock is short: a count of 3 against a quantity of 5 gives true, 5
    // against 5 gives false. A code that does not exist also gives false. On the server a NULL
    // count is compared as 0; the bare column is used otherwise, and a NULL there never satisfies
    // the comparison.
    const QString stock = ADOCon.Engine() == TEngine::Server ? QStringLiteral("COALESCE(SpCount, 0)") : QStringLiteral("SpCount");
    const QString sql = QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpCode = :sCode AND %1 < :sQty LIMIT 1").arg(stock);
    QSqlQuery q = ADOCon.Exec(sql, {{QStringLiteral("sCode"), sSpCode.trimmed()},
                                    {QStringLiteral("sQty"), QVariant::fromValue(spQty)}});
    return gaveRow(ADOCon, q);
}

Money Tdm::GetCosPrice(const QString& sSpCode)
{
    // The stored integer is taken as Money's raw value, without scaling. A null result becomes
    // zero, so the caller cannot tell a missing price from a price of zero. The code is bound as
    // given, not trimmed as in CheckStock.
    const QVariant v = ADOCon.Scalar(QStringLiteral("SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = :sCode LIMIT 1"),
                                     {{QStringLiteral("sCode"), sSpCode}});
    return Money::FromRaw(v.isNull() ? 0 : v.toLongLong());
}

QString Tdm::GetSpField(const QString& SpCode, const QString& SpField)
{
    const TTableDef& t = requireTable(QStringLiteral("ZlSpInfo"));
    const TColumnDef& c = requireColumn(t, SpField);
    // Read through a record set rather than Scalar, so that the result is the field's own AsString
    // text whatever the column's kind.
    TRecordSet rs;
    rs.Open(ADOCon, QStringLiteral("SELECT %1 FROM %2 WHERE SpCode = :sCode LIMIT 1").arg(c.name, t.name),
            {{QStringLiteral("sCode"), SpCode}});
    // An unknown goods code is an ordinary answer and gives a null string; only an unknown field
    // name raises.
    if (rs.IsEmpty())
        return QString();
    return rs.FieldAt(0, c.name).AsString();
}

bool Tdm::HaveValue(const QString& ATableName, const QString& AFieldName, const QString& AFieldValue)
{
    const TTableDef& t = requireTable(ATableName);
    const TColumnDef& c = requireColumn(t, AFieldName);
    // The value is bound as text, so other kinds of column are refused instead of being compared
    // with a text.
    if (c.kind != TFieldKind::Text)
        throw EDatabaseError(QStringLiteral("字段 %1.%2 不是文本字段。").arg(t.name, c.name));
    // Only the value searched for is trimmed; the stored one is compared as it stands.
    QSqlQuery q = ADOCon.Exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :sValue LIMIT 1").arg(t.name, c.name),
                              {{QStringLiteral("sValue"), AFieldValue.trimmed()}});
    return gaveRow(ADOCon, q);
}

// ---------------------------------------------------------------------------
// rights

QList<Tdm::TMenuRight> Tdm::MenuRights()
{
    // A module is allowed only if CanPop is exactly 1; NULL and other values count as no. A module
    // without a row for this user does not appear in the list, so the caller has to decide what
    // its absence means.
    QList<TMenuRight> rights;
    QSqlQuery q = ADOCon.Exec(
        QStringLiteral("SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode = :sUser AND IfForm = :iForm"),
        {{QStringLiteral("sUser"), CurUserCode}, {QStringLiteral("iForm"), 1}});
    while (q.next())
        rights.append({q.value(0).toString(), !q.value(1).isNull() && q.value(1).toLongLong() == 1});
    CheckReadEnd(ADOCon, q);
    return rights;
}

QSet<QString> Tdm::RefusedControls(const QString& AParentName)
{
    QSet<QString> refused;
    try {
        // The inner query finds the form's own row by name and takes its MainKey; the outer one
        // takes the rows whose UpKey points to it. If the user has no row for the form, nothing
        // matches and the set comes back empty.
        QSqlQuery q = ADOCon.Exec(
            QStringLiteral("SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode = :sUser AND UpKey IN "
                           "(SELECT MainKey FROM ZlUserModule WHERE UserCode = :sUser2 AND ModuleEnName = :sName)"),
            {{QStringLiteral("sUser"), CurUserCode},
             {QStringLiteral("sUser2"), CurUserCode},
             {QStringLiteral("sName"), AParentName}});
        // Here NULL or 0 refuses and other values allow, which differs from MenuRights for a value
        // such as 2.
        while (q.next())
            if (q.value(1).isNull() || q.value(1).toLongLong() == 0)
                refused.insert(q.value(0).toString().trimmed());
        CheckReadEnd(ADOCon, q);
    } catch (const EDatabaseError& e) {
        // The kind and native code are carried over, so a caller can still tell the causes apart.
        // The message says that the buttons are disabled, but this method only raises: the
        // disabling falls to the caller.
        throw EDatabaseError(QStringLiteral("读取操作员权限失败，受权限控制的按钮已停用。") + u'\n' + e.Message(), e.Kind(),
                             e.NativeCode());
    }
    return refused;
}

// ---------------------------------------------------------------------------
// stock warning and compaction

bool Tdm::IfShowStockWarning()
{
    // SQLOf may return the text of an earlier run, which already ends in a condition. Cutting it
    // first keeps a second WHERE from being added with each call.
    const QString sql = CutWhere(SQLOf(dsQryShowWarning)) + QStringLiteral(" WHERE ") + StockWarningCondition();
    dsQryShowWarning.Close();
    // The set is left open, so that the rows behind a true answer can be shown without running the
    // query again.
    dsQryShowWarning.Open(ADOCon, sql);
    return !dsQryShowWarning.IsEmpty();
}

// Under a work (TProgress) the compacted bytes are counted; 取消 leaves the
// file as it was, opens ADOCon again and raises ECancelled.
bool Tdm::CompressDB(const QString& sFileName)
{
    const QFileInfo info(sFileName);
    if (!info.isFile())
        return false;
    // State and parameters are copied before the close, because the reopening below depends on
    // them.
    const bool wasOpen = ADOCon.Connected();
    const TConnectionParams params = ADOCon.Params();
    // ADOCon may have this very file open, and the compacting needs sole use of it. The record
    // sets go first, as they work on that connection. They are not opened again here, so callers
    // must reopen those they need.
    CloseAllRecordSets();
    ADOCon.Close();

    // Failures are noted in these two variables instead of leaving at once, so that the connection
    // is restored before the outcome is reported.
    QString error;
    bool cancelled = false;
    try {
        compactSqliteFile(info.absoluteFilePath());
    } catch (const ECancelled&) {
        cancelled = true; // the file is as it was, the copy gone
    } catch (const EDatabaseError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (wasOpen) {
        TProgress::TSuspend reopening;
        try {
            ADOCon.Open(params);
        } catch (const EDatabaseError& e) {
            // A failed reopening is added to the earlier message rather than replacing it, so the
            // operator sees both causes.
            error = error.isEmpty() ? e.Message() : error + u'\n' + e.Message();
        }
    }
    // A cancel is passed on only when the connection is back. If the reopening failed, that error
    // is shown instead and the result is false.
    if (cancelled && error.isEmpty())
        throw ECancelled();
    if (!error.isEmpty()) {
        ShowError(error, QStringLiteral("错误提示"));
        return false;
    }
    return true;
}

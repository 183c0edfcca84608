/*
 * Asks the server's own SQL functions to move balances, clear tables and post documents, and finds
 * out beforehand whether those functions exist. The probes in Installed and PostsOnServer go
 * through AskedOnce, which keeps each answer with the connection under a key of its own. MoveBank,
 * InitClear and PostDocument probe nothing themselves, so a caller settles that question first.
 */
#include "core/ServerRights.h"

#include "core/db/TAdoConnection.h"

#include <functional>

namespace server_rights {

namespace {

// What the server has installed, asked once per connection: a posting
// asks before it takes any lock, and does not ask again.
bool AskedOnce(TAdoConnection& con, const QString& key, const std::function<bool()>& ask)
{
    // A kept false is an answer too: the optional separates "not asked yet" from "not there", so a
    // server without the functions is not queried at each posting either.
    if (const std::optional<QVariant> known = con.SessionAnswer(key))
        return known->toBool();
    // When the query raises, nothing has been kept yet and the next call asks again.
    const bool answer = ask();
    con.KeepSessionAnswer(key, answer);
    return answer;
}

} // namespace

bool Installed(TAdoConnection& con)
{
    if (con.Engine() != TEngine::Server)
        return false;
    // One function stands for the whole set. to_regprocedure yields NULL for an unknown name or
    // argument list instead of an error, which would abort a transaction already open.
    return AskedOnce(con, QStringLiteral("server_rights installed"), [&con] {
        return con
            .Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_may_post(text, integer, boolean)') IS NOT NULL"))
            .toBool();
    });
}

int MoveBank(TAdoConnection& con, const QString& headerTable, const QString& billCode, std::optional<int> billType,
             int bankId, Money delta)
{
    // A kind without a type sends a null that still carries the int type, and the casts settle
    // which argument types PostgreSQL looks the function up with.
    return con
        .Scalar(QStringLiteral("SELECT public.jxc_move_bank(:sTable, :sCode, CAST(:iType AS integer), :iID, "
                               "CAST(:d AS bigint))"),
                {{QStringLiteral("sTable"), headerTable},
                 {QStringLiteral("sCode"), billCode},
                 {QStringLiteral("iType"), billType ? QVariant(*billType) : QVariant(QMetaType::fromType<int>())},
                 {QStringLiteral("iID"), bankId},
                 {QStringLiteral("d"), delta.toVariant()}})
        .toInt();
}

int InitClear(TAdoConnection& con, const QString& table)
{
    return con.Scalar(QStringLiteral("SELECT public.jxc_init_clear(:sTable)"), {{QStringLiteral("sTable"), table}})
        .toInt();
}

namespace {

// The header tables whose documents the server posts: the name goes into
// the function's name, so only these.
bool IsPostedTable(const QString& table)
{
    // The comparison is case-sensitive, so callers lower the name first.
    static const QStringList tables{QStringLiteral("ckjh"), QStringLiteral("ckth"), QStringLiteral("sxch"),
                                    QStringLiteral("sxth"), QStringLiteral("sprk"), QStringLiteral("spck"),
                                    QStringLiteral("kcpd"), QStringLiteral("srdj"), QStringLiteral("zcdj"),
                                    QStringLiteral("sxsk"), QStringLiteral("jhfk"), QStringLiteral("ysyfmoney")};
    return tables.contains(table);
}

} // namespace

bool PostsOnServer(TAdoConnection& con, const QString& headerTable)
{
    const QString table = headerTable.toLower();
    if (con.Engine() != TEngine::Server || !IsPostedTable(table))
        return false;
    // Both directions must exist, otherwise a document could be reviewed on the server and not
    // un-reviewed there. The key ends in the lowered table name, so "SPRK" and "sprk" share one
    // answer.
    return AskedOnce(con, QStringLiteral("server_rights posts ") + table, [&con, &table] {
        return con
            .Scalar(QStringLiteral("SELECT to_regprocedure(:sReview) IS NOT NULL AND to_regprocedure(:sUnReview) IS NOT NULL"),
                    {{QStringLiteral("sReview"), QStringLiteral("public.jxc_review_%1(text)").arg(table)},
                     {QStringLiteral("sUnReview"), QStringLiteral("public.jxc_unreview_%1(text)").arg(table)}})
            .toBool();
    });
}

int PostDocument(TAdoConnection& con, const QString& headerTable, const QString& billCode, bool review)
{
    const QString table = headerTable.toLower();
    // Checked again here, before any statement is built, because the name cannot be bound as a
    // value.
    if (!IsPostedTable(table))
        throw EDatabaseError(QStringLiteral("服务器不能过账这种单据（%1）。").arg(headerTable));
    // With review false and "CKJH" this calls public.jxc_unreview_ckjh.
    return con
        .Scalar(QStringLiteral("SELECT public.jxc_%1_%2(:sCode)").arg(review ? u"review" : u"unreview", table),
                {{QStringLiteral("sCode"), billCode}})
        .toInt();
}

QString RefusalText(const EDatabaseError& e)
{
    if (e.NativeCode().isEmpty())
        return e.Message();
    // The server's text is "SEVERITY:  message" (the severity in the
    // server's language), then its detail and context on lines of their own.
    QString text = e.Message().section(u'\n', 0, 0).trimmed();
    // "ERROR:  no stock" has the separator at 5, so the text from position 8 stays. The limit of
    // 16 keeps a colon further along in the message from being taken for the end of a severity.
    if (const qsizetype at = text.indexOf(u":  "); at > 0 && at < 16)
        text = text.mid(at + 3);
    return text.trimmed();
}

} // namespace server_rights

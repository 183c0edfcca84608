#include "core/db/SqliteFunctions.h"

#include "core/db/MoneyInput.h"
#include "core/db/TAdoConnection.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <stdexcept>

namespace {

void mmul(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 a = sqlite3_value_int64(argv[0]);
    sqlite3_int64 b = sqlite3_value_int64(argv[1]);
    try {
        sqlite3_result_int64(ctx, RoundHalfEvenDiv((__int128)a * b, Money::Scale));
    } catch (const std::exception&) {
        static const QByteArray text = MoneyTexts::ProductOutOfRange.toUtf8();
        sqlite3_result_error(ctx, text.constData(), int(text.size()));
    }
}

} // namespace

void RegisterSqliteFunctions(QSqlDatabase& db)
{
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("SQLite handle not available"));
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle)
        throw EDatabaseError(QStringLiteral("SQLite handle not available"));
    int rc = sqlite3_create_function_v2(handle, "MMUL", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, mmul,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

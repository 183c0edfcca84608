#include "core/db/SqliteFunctions.h"

#include "core/db/MoneyInput.h"
#include "core/db/TAdoConnection.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// A value as `x IN (SELECT ...)` compares it with a NOCASE text, written
// into `key`: a text equals another of the same length whose bytes, A-Z
// folded to a-z, are the same up to their first zero byte (the collation
// compares no further); a blob equals the same bytes only, and never a
// text.
void MemberKey(sqlite3_value* v, std::string& key)
{
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        const int n = sqlite3_value_bytes(v);
        key.assign(1, 'b');
        if (n > 0)
            key.append(static_cast<const char*>(sqlite3_value_blob(v)), size_t(n));
        return;
    }
    const unsigned char* text = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    key.resize(1 + sizeof n + size_t(n));
    char* out = key.data();
    *out++ = 't';
    std::memcpy(out, &n, sizeof n);
    out += sizeof n;
    int i = 0;
    for (; i < n && text[i] != 0; ++i)
        out[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + ('a' - 'A') : text[i]);
    key.resize(1 + sizeof n + size_t(i));
}

struct TKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
};

// The first column of a statement's result as the keys of its values, kept
// with the calling statement for as long as the engine keeps it, beside the
// arguments it was read with.
struct TMemberSet {
    std::unordered_set<std::string, TKeyHash, std::equal_to<>> keys;
    bool hasNull = false;
    std::vector<std::string> args;
};

// An argument's type and bytes, to tell whether a kept set was read with
// the same values.
std::string_view ArgumentBytes(sqlite3_value* v, int type)
{
    if (type == SQLITE_NULL)
        return {};
    const int n = sqlite3_value_bytes(v);
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v));
    return n > 0 ? std::string_view(static_cast<const char*>(bytes), size_t(n)) : std::string_view();
}

std::string ArgumentKey(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return char('0' + type) + std::string(ArgumentBytes(v, type));
}

bool SameArguments(const TMemberSet& set, int argc, sqlite3_value** argv)
{
    if (set.args.size() != size_t(argc - 2))
        return false;
    for (int i = 2; i < argc; ++i) {
        const std::string& kept = set.args[size_t(i - 2)];
        const int type = sqlite3_value_type(argv[i]);
        if (kept[0] != char('0' + type) || std::string_view(kept).substr(1) != ArgumentBytes(argv[i], type))
            return false;
    }
    return true;
}

// IN_RESULT(x, 'SELECT ...', a1, a2, ...) is `x IN (SELECT ...)` for a
// NOCASE x, with a1, a2 ... the statement's ?1, ?2 ...: 1 when a value of
// its first column equals x, NULL when none does and one of them is NULL
// or x is NULL (and the result not empty), otherwise 0. The engine looks each x up in a tree of the
// result, comparing them letter by letter, which over a few hundred
// thousand lines is most of a statement's time; here the result is read
// once, when the statement that calls the function first does, and kept
// as a hash set for that run (the engine drops it when the statement is
// reset, so a run again reads the data then). The statement must be one
// read-only statement.
void inResult(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_error(ctx, "IN_RESULT takes a value and the text of a SELECT", -1);
        return;
    }
    thread_local std::string key;
    auto* set = static_cast<TMemberSet*>(sqlite3_get_auxdata(ctx, 1));
    if (!set || !SameArguments(*set, argc, argv)) {
        auto fresh = std::make_unique<TMemberSet>();
        for (int i = 2; i < argc; ++i)
            fresh->args.push_back(ArgumentKey(argv[i]));
        sqlite3* db = sqlite3_context_db_handle(ctx);
        const char* sql = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, sqlite3_value_bytes(argv[1]), &stmt, &tail);
        const auto fail = [&](const char* message) {
            sqlite3_finalize(stmt);
            sqlite3_result_error(ctx, message, -1);
        };
        if (rc != SQLITE_OK)
            return fail(sqlite3_errmsg(db));
        while (tail && (*tail == ' ' || *tail == '\n' || *tail == '\t' || *tail == '\r' || *tail == ';'))
            ++tail;
        if (!stmt || !sqlite3_stmt_readonly(stmt) || (tail && *tail) || sqlite3_column_count(stmt) < 1 ||
            sqlite3_bind_parameter_count(stmt) > argc - 2)
            return fail("IN_RESULT takes one read-only SELECT with a value for each of its parameters");
        for (int i = 2; i < argc; ++i)
            if (i - 1 <= sqlite3_bind_parameter_count(stmt) && sqlite3_bind_value(stmt, i - 1, argv[i]) != SQLITE_OK)
                return fail(sqlite3_errmsg(db));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            sqlite3_value* v = sqlite3_column_value(stmt, 0);
            if (sqlite3_value_type(v) == SQLITE_NULL)
                fresh->hasNull = true;
            else {
                MemberKey(v, key);
                fresh->keys.insert(key);
            }
        }
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_errcode(db);
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            sqlite3_result_error(ctx, message.c_str(), -1);
            sqlite3_result_error_code(ctx, code);
            return;
        }
        sqlite3_finalize(stmt);
        sqlite3_set_auxdata(ctx, 1, fresh.release(), [](void* p) { delete static_cast<TMemberSet*>(p); });
        set = static_cast<TMemberSet*>(sqlite3_get_auxdata(ctx, 1));
        if (!set) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        // NULL is in no empty result, and unknown in any other.
        if (set->keys.empty() && !set->hasNull)
            sqlite3_result_int(ctx, 0);
        else
            sqlite3_result_null(ctx);
        return;
    }
    MemberKey(argv[0], key);
    if (set->keys.find(std::string_view(key)) != set->keys.end())
        sqlite3_result_int(ctx, 1);
    else if (set->hasNull)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, 0);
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
    // Only the program's own statements call it: a view or trigger of a
    // file brought from elsewhere cannot.
    rc = sqlite3_create_function_v2(handle, "IN_RESULT", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, inResult,
                                    nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

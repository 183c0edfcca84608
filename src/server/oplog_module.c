/*
 * The operation log's fast path on the server: functions in the schema
 * jxc_native, made by scripts/oplog.sql from this library when the
 * installing administrator names it (the setting jxc.oplog_module) and the
 * server loads it, and called by the log's PL/pgSQL triggers while the
 * database's setting jxc.oplog_native is on.
 *
 * The log's statement triggers (jxc_log_capture) keep what each statement
 * changed in jxc_log_pending, and a deferred trigger folds it into SysLog
 * rows at commit. The commonest transaction, a document saved new (its
 * header, then its lines), pays there for a kept row, its deletion and the
 * fold's statements. With this library that transaction is kept in the
 * server's process instead:
 *
 *   keep_new(tbl, row)     a new document's header, when it is the
 *                          transaction's first logged change: kept here.
 *   lines_kept(tbl, codes) an insert of lines all of the kept document
 *                          (codes: their documents' numbers, the same as
 *                          its by lower(btrim())): nothing is kept of them,
 *                          the row lists the lines as they stand at commit.
 *   spill()                anything else: what is kept here goes first to
 *                          jxc_log_pending, as the capture would have kept
 *                          it (jxc_log_keep_new), and the capture goes on.
 *   fold(tbl, number)      the deferred row trigger of the documents'
 *                          headers (jxc_log_folded): the kept document's
 *                          row, the row jxc_log_stored writes, in one
 *                          statement.
 *
 *   moved(codes, n0, n1, p0, p1)
 *                          a goods posting's moves as the details show them
 *                          (jxc_log_moved).
 *   reviewed(tbl, key, before, after, moved)
 *                          the row of a goods posting that was the first
 *                          change of its transaction (jxc_log_reviewed).
 *   own_mark(tbl)          the mark of a goods posting running in this
 *                          transaction (jxc_log_own_mark), the account
 *                          set's secret read once per transaction.
 *   skips(t, mark)         the triggers' jxc_log_skips once a mark stands
 *                          (the one function of the schema every login may
 *                          call: it answers false to all but the owner).
 *
 * Nothing an operator's session can set decides what is written: the state
 * lives in this process's memory, follows the transaction and its
 * savepoints, and a transaction that would commit with a kept document
 * unwritten is refused. The functions live outside the account set's dumps
 * (backup_account_set leaves jxc_native out): a restored account set logs
 * through its PL/pgSQL until the set-up loads the library again.
 */
#include "postgres.h"

#include "access/transam.h"
#include "access/xact.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "common/md5.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "nodes/makefuncs.h"
#include "nodes/value.h"
#include "parser/parse_func.h"
#include "storage/proc.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/fmgrprotos.h"
#include "utils/json.h"
#include "utils/jsonb.h"
#include "utils/memutils.h"
#include "utils/numeric.h"
#include "utils/syscache.h"
#include "utils/varlena.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(jxc_native_keep_new);
PG_FUNCTION_INFO_V1(jxc_native_lines_kept);
PG_FUNCTION_INFO_V1(jxc_native_spill);
PG_FUNCTION_INFO_V1(jxc_native_fold);
PG_FUNCTION_INFO_V1(jxc_native_moved);
PG_FUNCTION_INFO_V1(jxc_native_reviewed);
PG_FUNCTION_INFO_V1(jxc_native_own_mark);
PG_FUNCTION_INFO_V1(jxc_native_skips);

void _PG_init(void);

/* The documents whose new header and lines take this path: the header
 * table, its lines' table and the column that names a line in the row. */
typedef struct
{
    const char *header;
    const char *lines;
    const char *line_key;
} DocTable;

static const DocTable docs[] = {
    {"ckjh", "ckjh_2", "spcode"},      {"ckth", "ckth_2", "spcode"},      {"sxch", "sxch_2", "spcode"},
    {"sxth", "sxth_2", "spcode"},      {"sprk", "sprk_2", "spcode"},      {"spck", "spck_2", "spcode"},
    {"kcpd", "kcpd_2", "spcode"},      {"sxsk", "sxsk_2", "busbillcode"}, {"jhfk", "jhfk_2", "busbillcode"},
    {"srdj", "srdj_2", "feename"},     {"zcdj", "zcdj_2", "feename"},
};
#define NDOCS ((int) lengthof(docs))

/* What the running transaction keeps here. */
static struct
{
    LocalTransactionId lxid; /* the transaction this is of */
    bool others;             /* something else was logged: no fast path */
    bool early;              /* a fold ran before its header was kept (a
                              * constraint made immediate): no fast path */
    bool has_header;         /* a new document's header is kept */
    SubTransactionId header_subid;
    bool spilled;            /* ... and was handed to jxc_log_pending */
    SubTransactionId spill_subid;
    int doc;                 /* its entry in docs */
    char *key;               /* lower(btrim(number)) */
    char *number;            /* its number as stored */
    Jsonb *row;              /* the header as inserted (to_jsonb) */
} st;

static SPIPlanPtr table_plans[NDOCS]; /* the table's entry and the lines' keys */
static SPIPlanPtr insert_plan;        /* the row from its parts */
static SPIPlanPtr spill_plan;
static SPIPlanPtr entry_plan;   /* a table's entry of jxc_log_tables */
static SPIPlanPtr secret_plan;  /* the account set's secret */

static int doc_of(const char *name, bool lines)
{
    for (int i = 0; i < NDOCS; i++)
        if (strcmp(lines ? docs[i].lines : docs[i].header, name) == 0)
            return i;
    return -1;
}

/* The state of this transaction: what an earlier one left is forgotten. */
static void state_current(void)
{
    if (st.lxid != MyProc->lxid) {
        memset(&st, 0, sizeof st);
        st.lxid = MyProc->lxid;
    }
}

static void xact_callback(XactEvent event, void *arg)
{
    switch (event) {
    case XACT_EVENT_PRE_COMMIT:
    case XACT_EVENT_PARALLEL_PRE_COMMIT:
    case XACT_EVENT_PRE_PREPARE:
        if (st.lxid == MyProc->lxid && st.has_header && !st.spilled)
            ereport(ERROR, (errcode(ERRCODE_INTERNAL_ERROR),
                            errmsg("操作日志：新单据 %s 的记录未写入，事务未提交", st.number)));
        break;
    default:
        /* The transaction ended: its state with it (its memory was the
         * transaction's). */
        if (event == XACT_EVENT_COMMIT || event == XACT_EVENT_PARALLEL_COMMIT || event == XACT_EVENT_ABORT ||
            event == XACT_EVENT_PARALLEL_ABORT || event == XACT_EVENT_PREPARE)
            memset(&st, 0, sizeof st);
        break;
    }
}

static void subxact_callback(SubXactEvent event, SubTransactionId mySubid, SubTransactionId parentSubid, void *arg)
{
    if (st.lxid != MyProc->lxid || !st.has_header)
        return;
    if (event == SUBXACT_EVENT_ABORT_SUB) {
        if (st.header_subid == mySubid) {
            /* The header's insert is undone. */
            st.has_header = false;
            st.spilled = false;
        } else if (st.spilled && st.spill_subid == mySubid) {
            /* Its row in jxc_log_pending is undone, the header is not: it
             * is kept here again. */
            st.spilled = false;
        }
    } else if (event == SUBXACT_EVENT_COMMIT_SUB) {
        if (st.header_subid == mySubid)
            st.header_subid = parentSubid;
        if (st.spilled && st.spill_subid == mySubid)
            st.spill_subid = parentSubid;
    }
}

void _PG_init(void)
{
    RegisterXactCallback(xact_callback, NULL);
    RegisterSubXactCallback(subxact_callback, NULL);
}

/* lower(btrim(v)) with the database's collation, as the capture compares
 * documents' numbers. */
static char *number_key(const char *v)
{
    Datum t = DirectFunctionCall1(btrim1, CStringGetTextDatum(v));
    t = DirectFunctionCall1Coll(lower, DEFAULT_COLLATION_OID, t);
    return text_to_cstring(DatumGetTextPP(t));
}

/* `obj ->> name` as text, or NULL (no such member, or JSON null). */
static char *json_text(Jsonb *obj, const char *name)
{
    JsonbValue v;
    if (obj == NULL || !JB_ROOT_IS_OBJECT(obj))
        return NULL;
    if (getKeyJsonValueFromContainer(&obj->root, name, strlen(name), &v) == NULL)
        return NULL;
    switch (v.type) {
    case jbvString:
        return pnstrdup(v.val.string.val, v.val.string.len);
    case jbvNumeric:
        return DatumGetCString(DirectFunctionCall1(numeric_out, NumericGetDatum(v.val.numeric)));
    case jbvBool:
        return pstrdup(v.val.boolean ? "true" : "false");
    default:
        return NULL;
    }
}

static SPIPlanPtr kept_plan(SPIPlanPtr *slot, const char *sql, int nargs, Oid *types);

/* The kept header handed to jxc_log_pending. */
static void spill(void)
{
    Oid types[2] = {TEXTOID, JSONBOID};
    Datum values[2];
    int rc;

    if (!st.has_header || st.spilled)
        return;
    values[0] = CStringGetTextDatum(docs[st.doc].header);
    values[1] = JsonbPGetDatum(st.row);
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "jxc_oplog: SPI_connect failed");
    rc = SPI_execute_plan(kept_plan(&spill_plan, "SELECT public.jxc_log_keep_new($1, $2)", 2, types), values, NULL,
                          false, 0);
    if (rc != SPI_OK_SELECT)
        elog(ERROR, "jxc_oplog: handing over the new document failed (%d)", rc);
    SPI_finish();
    st.spilled = true;
    st.spill_subid = GetCurrentSubTransactionId();
}

Datum jxc_native_keep_new(PG_FUNCTION_ARGS)
{
    char *tbl = text_to_cstring(PG_GETARG_TEXT_PP(0));
    Jsonb *row = PG_GETARG_JSONB_P(1);
    int d = doc_of(tbl, false);
    char *number;
    MemoryContext old;

    state_current();
    if (d < 0 || st.others || st.early || st.has_header || !JB_ROOT_IS_OBJECT(row))
        PG_RETURN_BOOL(false);
    number = json_text(row, "billcode");
    if (number == NULL)
        PG_RETURN_BOOL(false);
    old = MemoryContextSwitchTo(TopTransactionContext);
    st.row = (Jsonb *) palloc(VARSIZE(row));
    memcpy(st.row, row, VARSIZE(row));
    st.number = pstrdup(number);
    st.key = number_key(number);
    MemoryContextSwitchTo(old);
    st.doc = d;
    st.has_header = true;
    st.spilled = false;
    st.header_subid = GetCurrentSubTransactionId();
    PG_RETURN_BOOL(true);
}

Datum jxc_native_lines_kept(PG_FUNCTION_ARGS)
{
    char *tbl = text_to_cstring(PG_GETARG_TEXT_PP(0));
    ArrayType *keys = PG_GETARG_ARRAYTYPE_P(1);
    Datum *elems;
    bool *nulls;
    int n;

    state_current();
    if (!st.has_header || st.spilled || st.others || doc_of(tbl, true) != st.doc)
        PG_RETURN_BOOL(false);
    deconstruct_array(keys, TEXTOID, -1, false, TYPALIGN_INT, &elems, &nulls, &n);
    for (int i = 0; i < n; i++) {
        const char *code = "";
        if (!nulls[i]) {
            text *t = DatumGetTextPP(elems[i]);
            /* Mostly the very number of the header. */
            if (VARSIZE_ANY_EXHDR(t) == strlen(st.number) &&
                memcmp(VARDATA_ANY(t), st.number, VARSIZE_ANY_EXHDR(t)) == 0)
                continue;
            code = text_to_cstring(t);
        }
        if (strcmp(number_key(code), st.key) != 0)
            PG_RETURN_BOOL(false);
    }
    PG_RETURN_BOOL(true);
}

Datum jxc_native_spill(PG_FUNCTION_ARGS)
{
    state_current();
    spill();
    st.others = true;
    PG_RETURN_VOID();
}

/* The table's entry of jxc_log_tables, and the keys of the document's
 * lines as they stand. */
static const char *table_sql(int d)
{
    return psprintf("SELECT m.kind, m.kind_name, m.key_column, m.spell, m.places, m.decimals, m.dates, "
                    "       ARRAY(SELECT x.%s::text FROM public.%s x WHERE x.billcode OPERATOR(public.=) $1::public.citext) "
                    "FROM public.jxc_log_tables m WHERE m.table_name = '%s' AND m.secrets = '{}'",
                    docs[d].line_key, docs[d].lines, docs[d].header);
}

/* A row of the log from its parts: $1 the kind's name, $2 the key, $3 the
 * kind, $4 the details, $5 the action. */
static const char *const insert_sql =
    "INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail) "
    "VALUES (public.jxc_log_now(), "
    "        left(coalesce((SELECT btrim(u.username::text) FROM public.zluserinfo u "
    "                       JOIN public.jxc_operator_logins l ON lower(l.usercode) = lower(btrim(u.usercode::text)) "
    "                       WHERE l.role_name = session_user "
    "                       ORDER BY u.usercode LIMIT 1), session_user::text), 50), "
    "        left(btrim($5 || ' ' || $1 || ' ' || $2), 50), left($3, 20), left($2, 50), $5, "
    "        public.jxc_log_host(), $4)";

/* A kept plan of `sql`: one plan for every run (a custom plan would plan
 * the statement again at each of its first runs). */
static SPIPlanPtr kept_plan(SPIPlanPtr *slot, const char *sql, int nargs, Oid *types)
{
    if (*slot == NULL) {
        SPIPlanPtr plan = SPI_prepare_cursor(sql, nargs, types, CURSOR_OPT_GENERIC_PLAN);
        if (plan == NULL)
            elog(ERROR, "jxc_oplog: preparing a statement failed: %s", SPI_result_code_string(SPI_result));
        if (SPI_keepplan(plan) != 0)
            elog(ERROR, "jxc_oplog: keeping a statement's plan failed");
        *slot = plan;
    }
    return *slot;
}

/* A text[] of column names (the table entry's decimals or dates), taken
 * apart once. */
typedef struct
{
    int n;
    text **names;
} Names;

static Names names_of(ArrayType *arr)
{
    Names out = {0, NULL};
    Datum *elems;
    bool *nulls;
    int n;
    if (arr == NULL)
        return out;
    deconstruct_array(arr, TEXTOID, -1, false, TYPALIGN_INT, &elems, &nulls, &n);
    out.names = palloc(sizeof(text *) * (n > 0 ? n : 1));
    for (int i = 0; i < n; i++)
        if (!nulls[i])
            out.names[out.n++] = DatumGetTextPP(elems[i]);
    return out;
}

static bool in_names(const Names *names, const char *name, int len)
{
    for (int i = 0; i < names->n; i++)
        if ((int) VARSIZE_ANY_EXHDR(names->names[i]) == len && memcmp(VARDATA_ANY(names->names[i]), name, len) == 0)
            return true;
    return false;
}

typedef struct
{
    int order;
    int at;
    const char *field;
    const char *value; /* as it was (or is, for a new one) */
    const char *now;   /* as it becomes */
} FieldPart;

static int field_cmp(const void *a, const void *b)
{
    const FieldPart *x = a, *y = b;
    if (x->order != y->order)
        return x->order < y->order ? -1 : 1;
    return x->at - y->at;
}

/* A table's entry of jxc_log_tables: the first seven columns of the
 * statements that read it (kind, kind_name, key_column, spell, places,
 * decimals, dates). */
typedef struct
{
    char *kind;
    char *kind_name;
    char *key_column;
    Jsonb *spell;
    Jsonb *places;
    Names decimals;
    Names dates;
} Entry;

static Entry entry_of(HeapTuple t, TupleDesc d)
{
    Entry e;
    bool isnull;
    Datum v;
    e.kind = SPI_getvalue(t, d, 1);
    e.kind_name = SPI_getvalue(t, d, 2);
    e.key_column = SPI_getvalue(t, d, 3);
    v = SPI_getbinval(t, d, 4, &isnull);
    e.spell = isnull ? NULL : DatumGetJsonbP(v);
    v = SPI_getbinval(t, d, 5, &isnull);
    e.places = isnull ? NULL : DatumGetJsonbP(v);
    v = SPI_getbinval(t, d, 6, &isnull);
    e.decimals = names_of(isnull ? NULL : DatumGetArrayTypeP(v));
    v = SPI_getbinval(t, d, 7, &isnull);
    e.dates = names_of(isnull ? NULL : DatumGetArrayTypeP(v));
    return e;
}

/* Field `name` (the `at`-th key of its row) with its values: its place in
 * the schema's order (else after them, in the order of the keys) and its
 * spelling. */
static FieldPart field_of(const Entry *e, const char *name, int at, const char *value, const char *now)
{
    FieldPart f;
    char *place = json_text(e->places, name);
    f.order = place ? pg_strtoint32(place) : 1000 + at;
    f.at = at;
    f.field = json_text(e->spell, name);
    if (f.field == NULL)
        f.field = name;
    f.value = value;
    f.now = now;
    return f;
}

/* One entry of the details, {"field", "old", "new"}, after a comma where
 * others stand before it. */
static void append_part(StringInfo out, const char *field, const char *old, const char *now)
{
    if (out->len > 0)
        appendStringInfoChar(out, ',');
    appendStringInfoString(out, "{\"field\":");
    escape_json(out, field);
    appendStringInfoString(out, ",\"old\":");
    escape_json(out, old);
    appendStringInfoString(out, ",\"new\":");
    escape_json(out, now);
    appendStringInfoChar(out, '}');
}

/* A piece of the details to sort by a lowered key (as ORDER BY lower(…)),
 * pieces of equal keys in the order they came. */
typedef struct
{
    text *sorted; /* the key, lowered */
    int at;
    char *text;   /* the piece */
} KeyedPart;

static int keyed_cmp(const void *a, const void *b)
{
    const KeyedPart *x = a, *y = b;
    int c = varstr_cmp(VARDATA_ANY(x->sorted), VARSIZE_ANY_EXHDR(x->sorted), VARDATA_ANY(y->sorted),
                       VARSIZE_ANY_EXHDR(y->sorted), DEFAULT_COLLATION_OID);
    return c != 0 ? c : x->at - y->at;
}

/* A value of the row as the log shows it (jxc_log_text): NULL where it
 * shows nothing; *unknown where it is not a scalar. */
static char *shown_value(JsonbValue *v, bool decimal, bool date, bool *unknown)
{
    char *out;

    switch (v->type) {
    case jbvNull:
        return NULL;
    case jbvNumeric:
        if (decimal) {
            /* ((v #>> '{}')::numeric / 10000)::numeric(38, 4)::text */
            Datum q = DirectFunctionCall2(numeric_div, NumericGetDatum(v->val.numeric),
                                          NumericGetDatum(int64_to_numeric(10000)));
            q = DirectFunctionCall2(numeric, q, Int32GetDatum(((38 << 16) | 4) + VARHDRSZ));
            return DatumGetCString(DirectFunctionCall1(numeric_out, q));
        }
        out = DatumGetCString(DirectFunctionCall1(numeric_out, NumericGetDatum(v->val.numeric)));
        break;
    case jbvString:
        out = pnstrdup(v->val.string.val, v->val.string.len);
        break;
    case jbvBool:
        out = pstrdup(v->val.boolean ? "true" : "false");
        break;
    default:
        *unknown = true;
        return NULL;
    }
    if (date) {
        /* replace(left(v, 19), 'T', ' ') */
        int chars = 0;
        char *p = out;
        while (*p && chars < 19) {
            p += pg_mblen(p);
            chars++;
        }
        *p = '\0';
        for (p = out; *p; p++)
            if (*p == 'T')
                *p = ' ';
    }
    return *out ? out : NULL;
}

/* The details' parts (JSON objects joined by commas) as the column keeps
 * them, as jxc_log_joined joins them: all of them in brackets where that
 * fits in 19900 characters, else those of the first that fit, each counted
 * with its comma, and a last entry that counts the others. */
static text *joined_text(const char *parts, int len)
{
    StringInfoData out;
    int kept_end = 0, left_off = 0, start = 0, depth = 0;
    long used = 0;
    bool in_string = false, escaped = false, fitting = true;

    initStringInfo(&out);
    appendStringInfoChar(&out, '[');
    if (pg_mbstrlen_with_len(parts, len) + 1 <= 19900) {
        appendBinaryStringInfo(&out, parts, len);
        appendStringInfoChar(&out, ']');
        return cstring_to_text_with_len(out.data, out.len);
    }
    for (int i = 0; i < len; i++) {
        char c = parts[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{') {
            depth++;
        } else if (c == '}') {
            if (--depth == 0) {
                int chars = pg_mbstrlen_with_len(parts + start, i + 1 - start);
                if (fitting && used + chars + 1 <= 19900) {
                    used += chars + 1;
                    kept_end = i + 1;
                } else {
                    fitting = false;
                    left_off++;
                }
            }
        } else if (c == ',' && depth == 0) {
            start = i + 1;
        }
    }
    appendBinaryStringInfo(&out, parts, kept_end);
    if (left_off > 0) {
        if (kept_end > 0)
            appendStringInfoChar(&out, ',');
        appendStringInfoString(&out, "{\"field\":\"…\",\"old\":\"\",\"new\":");
        escape_json(&out, psprintf("另有 %d 项未列出", left_off));
        appendStringInfoChar(&out, '}');
    }
    appendStringInfoChar(&out, ']');
    return cstring_to_text_with_len(out.data, out.len);
}

/* The row of `key` written, its details the parts joined as jxc_log_joined
 * joins them. Under SPI. */
static void insert_row(const char *kind_name, const char *key, const char *kind, const char *action,
                       StringInfo parts)
{
    Oid types[5] = {TEXTOID, TEXTOID, TEXTOID, TEXTOID, TEXTOID};
    Datum values[5];
    int rc;

    values[0] = CStringGetTextDatum(kind_name);
    values[1] = CStringGetTextDatum(key);
    values[2] = CStringGetTextDatum(kind);
    values[4] = CStringGetTextDatum(action);
    values[3] = PointerGetDatum(joined_text(parts->data, parts->len));
    rc = SPI_execute_plan(kept_plan(&insert_plan, insert_sql, 5, types), values, NULL, false, 0);
    if (rc != SPI_OK_INSERT || SPI_processed != 1)
        elog(ERROR, "jxc_oplog: the row of %s was not written (%d)", key, rc);
}

/* The kept document's row: false (nothing written) where the table's entry
 * is not one for this, or a value is not a scalar. */
static bool write_row(void)
{
    Oid type = TEXTOID;
    Datum arg;
    bool isnull;
    char *key;
    Entry e;
    ArrayType *lines;
    FieldPart *fields;
    int nfields = 0, at = 0;
    StringInfoData parts;
    JsonbIterator *it;
    JsonbValue k, v;
    JsonbIteratorToken tok;
    int rc;

    /* The number as the log keys it: btrim(row ->> key_column). */
    key = TextDatumGetCString(DirectFunctionCall1(btrim1, CStringGetTextDatum(st.number)));
    arg = CStringGetTextDatum(key);
    rc = SPI_execute_plan(kept_plan(&table_plans[st.doc], table_sql(st.doc), 1, &type), &arg, NULL, true, 1);
    if (rc != SPI_OK_SELECT || SPI_processed != 1)
        return false;
    e = entry_of(SPI_tuptable->vals[0], SPI_tuptable->tupdesc);
    arg = SPI_getbinval(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 8, &isnull);
    lines = isnull ? NULL : DatumGetArrayTypeP(arg);
    if (e.kind == NULL || e.kind_name == NULL || e.key_column == NULL || strcmp(e.key_column, "billcode") != 0)
        return false;

    /* The header's fields that show something, in the schema's order (the
     * others after them, in the order of the row's keys). */
    fields = palloc0(sizeof(FieldPart) * JB_ROOT_COUNT(st.row));
    it = JsonbIteratorInit(&st.row->root);
    while ((tok = JsonbIteratorNext(&it, &k, false)) != WJB_DONE) {
        char *name, *value;
        bool unknown = false;
        if (tok != WJB_KEY)
            continue;
        tok = JsonbIteratorNext(&it, &v, true);
        at++;
        name = pnstrdup(k.val.string.val, k.val.string.len);
        value = shown_value(&v, v.type == jbvNumeric && in_names(&e.decimals, name, k.val.string.len),
                            in_names(&e.dates, name, k.val.string.len), &unknown);
        if (unknown)
            return false;
        if (value == NULL)
            continue;
        fields[nfields++] = field_of(&e, name, at, value, NULL);
    }
    qsort(fields, nfields, sizeof(FieldPart), field_cmp);
    initStringInfo(&parts);
    for (int i = 0; i < nfields; i++)
        append_part(&parts, fields[i].field, "", fields[i].value);

    /* Each line's key as 新增明细, in the order of lower(btrim(key)). */
    if (lines != NULL) {
        Datum *elems;
        bool *nulls;
        int n;
        KeyedPart *ls;
        deconstruct_array(lines, TEXTOID, -1, false, TYPALIGN_INT, &elems, &nulls, &n);
        ls = palloc(sizeof(KeyedPart) * (n > 0 ? n : 1));
        for (int i = 0; i < n; i++) {
            Datum t = DirectFunctionCall1(btrim1, nulls[i] ? CStringGetTextDatum("") : elems[i]);
            ls[i].text = TextDatumGetCString(t);
            ls[i].sorted = DatumGetTextPP(DirectFunctionCall1Coll(lower, DEFAULT_COLLATION_OID, t));
            ls[i].at = i;
        }
        qsort(ls, n, sizeof(KeyedPart), keyed_cmp);
        for (int i = 0; i < n; i++)
            append_part(&parts, ls[i].text, "", "新增明细");
    }

    insert_row(e.kind_name, key, e.kind, "新增", &parts);
    return true;
}

Datum jxc_native_fold(PG_FUNCTION_ARGS)
{
    char *tbl = text_to_cstring(PG_GETARG_TEXT_PP(0));
    char *number = PG_ARGISNULL(1) ? "" : text_to_cstring(PG_GETARG_TEXT_PP(1));
    bool written;

    state_current();
    if (!st.has_header || st.spilled || doc_of(tbl, false) != st.doc) {
        /* Not a kept header: its row is the PL/pgSQL fold's. Where the
         * fold's constraint was made immediate it runs at the end of its
         * insert, before the statement's capture: from here on nothing is
         * kept here. */
        st.early = true;
        PG_RETURN_VOID();
    }
    if (strcmp(number_key(number), st.key) != 0 || GetCurrentTransactionNestLevel() > 1) {
        /* Another row, or a fold under a savepoint (a constraint made
         * immediate there): the PL/pgSQL fold's. */
        spill();
        st.others = true;
        PG_RETURN_VOID();
    }
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "jxc_oplog: SPI_connect failed");
    written = write_row();
    SPI_finish();
    if (!written) {
        /* The table's entry is not one for this, or a value is not one this
         * shows: the PL/pgSQL fold writes the row. */
        spill();
        st.others = true;
        PG_RETURN_VOID();
    }
    st.has_header = false;
    st.others = true;
    PG_RETURN_VOID();
}

/* ((v)::numeric * 0.0001)::numeric(38, 4)::text */
static char *scaled(Datum v)
{
    static Numeric tenth_thousandth = NULL;
    Datum q;
    char *digits = DatumGetCString(DirectFunctionCall1(numeric_out, v));
    const char *p = digits[0] == '-' ? digits + 1 : digits;
    size_t n = strlen(p);

    /* A whole number (the stored counts and costs): its digits with the
     * point four places from the right. */
    if (n > 0 && n <= 38 && strspn(p, "0123456789") == n) {
        char *out = palloc(n + 8);
        char *o = out;
        if (digits[0] == '-')
            *o++ = '-';
        if (n <= 4) {
            memcpy(o, "0.0000", 6);
            memcpy(o + 6 - n, p, n);
            o[6] = '\0';
        } else {
            memcpy(o, p, n - 4);
            o[n - 4] = '.';
            memcpy(o + n - 3, p + n - 4, 4);
            o[n + 1] = '\0';
        }
        return out;
    }
    if (tenth_thousandth == NULL) {
        MemoryContext old = MemoryContextSwitchTo(TopMemoryContext);
        tenth_thousandth = DatumGetNumeric(
            DirectFunctionCall3(numeric_in, CStringGetDatum("0.0001"), ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1)));
        MemoryContextSwitchTo(old);
    }
    q = DirectFunctionCall2(numeric_mul, v, NumericGetDatum(tenth_thousandth));
    q = DirectFunctionCall2(numeric, q, Int32GetDatum(((38 << 16) | 4) + VARHDRSZ));
    return DatumGetCString(DirectFunctionCall1(numeric_out, q));
}

/* The moves' text, as jxc_log_moved gives it (NULL for none): per goods
 * whose stock or cost moved, in the order of lower(code), its stock and
 * then its cost where they moved. */
static text *moved_text(ArrayType *codes, ArrayType *n0, ArrayType *n1, ArrayType *p0, ArrayType *p1)
{
    Datum *c, *a[4];
    bool *cn, *an[4];
    int nc, na[4];
    ArrayType *arrs[4] = {n0, n1, p0, p1};
    int n = 0;
    KeyedPart *parts;
    StringInfoData out;

    deconstruct_array(codes, TEXTOID, -1, false, TYPALIGN_INT, &c, &cn, &nc);
    n = nc;
    for (int i = 0; i < 4; i++) {
        deconstruct_array(arrs[i], NUMERICOID, -1, false, TYPALIGN_INT, &a[i], &an[i], &na[i]);
        if (na[i] > n)
            n = na[i];
    }
    parts = palloc0(sizeof(KeyedPart) * (n > 0 ? n : 1));
    {
        int kept = 0;
        for (int i = 0; i < n; i++) {
            /* unnest pads the shorter arrays with NULL; a NULL never moves */
            bool has[4];
            bool count_moved, cost_moved;
            StringInfoData p;
            for (int j = 0; j < 4; j++)
                has[j] = i < na[j] && !an[j][i];
            count_moved = has[0] && has[1] && DatumGetBool(DirectFunctionCall2(numeric_ne, a[0][i], a[1][i]));
            cost_moved = has[2] && has[3] && DatumGetBool(DirectFunctionCall2(numeric_ne, a[2][i], a[3][i]));
            if (!count_moved && !cost_moved)
                continue;
            if (i >= nc || cn[i])
                continue; /* the SQL's text of a NULL code is NULL: left out of the join */
            initStringInfo(&p);
            {
                char *code = TextDatumGetCString(c[i]);
                if (count_moved)
                    append_part(&p, psprintf("%s:SpCount", code), scaled(a[0][i]), scaled(a[1][i]));
                if (cost_moved)
                    append_part(&p, psprintf("%s:SpCosPrice", code), scaled(a[2][i]), scaled(a[3][i]));
            }
            parts[kept].sorted = DatumGetTextPP(DirectFunctionCall1Coll(lower, DEFAULT_COLLATION_OID, c[i]));
            parts[kept].at = i;
            parts[kept].text = p.data;
            kept++;
        }
        n = kept;
    }
    if (n == 0)
        return NULL;
    qsort(parts, n, sizeof(KeyedPart), keyed_cmp);
    initStringInfo(&out);
    for (int i = 0; i < n; i++) {
        if (i > 0)
            appendStringInfoChar(&out, ',');
        appendStringInfoString(&out, parts[i].text);
    }
    return cstring_to_text_with_len(out.data, out.len);
}

Datum jxc_native_moved(PG_FUNCTION_ARGS)
{
    text *t;
    for (int i = 0; i < 5; i++)
        if (PG_ARGISNULL(i))
            PG_RETURN_NULL();
    t = moved_text(PG_GETARG_ARRAYTYPE_P(0), PG_GETARG_ARRAYTYPE_P(1), PG_GETARG_ARRAYTYPE_P(2),
                   PG_GETARG_ARRAYTYPE_P(3), PG_GETARG_ARRAYTYPE_P(4));
    if (t == NULL)
        PG_RETURN_NULL();
    PG_RETURN_TEXT_P(t);
}

/* A value of `obj` (a jsonb object, or NULL) under `name` as the log shows
 * it: "" for none. */
static const char *shown_member(JsonbValue *v, const char *name, int len, const Names *decimals, const Names *dates,
                                bool *unknown)
{
    char *out;
    if (v == NULL)
        return "";
    out = shown_value(v, v->type == jbvNumeric && in_names(decimals, name, len), in_names(dates, name, len), unknown);
    return out ? out : "";
}

/* `obj -> name` into *v, or NULL where there is none. */
static JsonbValue *member(Jsonb *obj, const char *name, int len, JsonbValue *v)
{
    if (obj == NULL || !JB_ROOT_IS_OBJECT(obj))
        return NULL;
    return getKeyJsonValueFromContainer(&obj->root, name, len, v);
}

/* Two scalars the same as jsonb compares them (containers never). */
static bool same_scalar(const JsonbValue *a, const JsonbValue *b)
{
    if (a->type != b->type)
        return false;
    switch (a->type) {
    case jbvNull:
        return true;
    case jbvString:
        return a->val.string.len == b->val.string.len &&
               memcmp(a->val.string.val, b->val.string.val, a->val.string.len) == 0;
    case jbvNumeric:
        return DatumGetBool(
            DirectFunctionCall2(numeric_eq, NumericGetDatum(a->val.numeric), NumericGetDatum(b->val.numeric)));
    case jbvBool:
        return a->val.boolean == b->val.boolean;
    default:
        return false;
    }
}

/* coalesce((row ->> 'issh')::integer, 0) */
static int review_state(Jsonb *row)
{
    char *v = row ? json_text(row, "issh") : NULL;
    return v ? pg_strtoint32(v) : 0;
}

/* lower(btrim(row ->> col)), NULL for none. */
static char *member_key(Jsonb *row, const char *col)
{
    char *v = row ? json_text(row, col) : NULL;
    return v ? number_key(v) : NULL;
}

Datum jxc_native_reviewed(PG_FUNCTION_ARGS)
{
    char *tbl, *key;
    Jsonb *before, *after;
    text *moved;
    Oid type = TEXTOID;
    Datum arg;
    bool unknown = false;
    Entry e;
    char *coded, *action, *bt;
    Jsonb *merged;
    FieldPart *fields;
    int nfields = 0, at = 0, rc;
    StringInfoData parts;
    JsonbIterator *it;
    JsonbValue k, v;
    JsonbIteratorToken tok;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(1))
        elog(ERROR, "jxc_native.reviewed: no table or key");
    tbl = text_to_cstring(PG_GETARG_TEXT_PP(0));
    key = text_to_cstring(PG_GETARG_TEXT_PP(1));
    before = PG_ARGISNULL(2) ? NULL : PG_GETARG_JSONB_P(2);
    after = PG_ARGISNULL(3) ? NULL : PG_GETARG_JSONB_P(3);
    moved = PG_ARGISNULL(4) ? NULL : PG_GETARG_TEXT_PP(4);

    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "jxc_oplog: SPI_connect failed");
    arg = CStringGetTextDatum(tbl);
    rc = SPI_execute_plan(kept_plan(&entry_plan,
                                    "SELECT m.kind, m.kind_name, m.key_column, m.spell, m.places, m.decimals, m.dates, "
                                    "m.coded FROM public.jxc_log_tables m WHERE m.table_name = $1",
                                    1, &type),
                          &arg, NULL, true, 1);
    if (rc != SPI_OK_SELECT || SPI_processed != 1)
        elog(ERROR, "jxc_native.reviewed: %s is not a logged table", tbl);
    e = entry_of(SPI_tuptable->vals[0], SPI_tuptable->tupdesc);
    coded = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 8);

    /* The fields that changed, over the keys of after || before in their
     * order, in the schema's order. */
    if (after != NULL && before != NULL)
        merged = DatumGetJsonbP(DirectFunctionCall2(jsonb_concat, JsonbPGetDatum(after), JsonbPGetDatum(before)));
    else
        merged = after != NULL ? after : before;
    fields = palloc0(sizeof(FieldPart) * (merged && JB_ROOT_IS_OBJECT(merged) ? JB_ROOT_COUNT(merged) + 1 : 1));
    if (merged != NULL && JB_ROOT_IS_OBJECT(merged)) {
        it = JsonbIteratorInit(&merged->root);
        while ((tok = JsonbIteratorNext(&it, &k, false)) != WJB_DONE) {
            char *name;
            const char *o, *n;
            if (tok != WJB_KEY)
                continue;
            tok = JsonbIteratorNext(&it, &v, true);
            at++;
            name = pnstrdup(k.val.string.val, k.val.string.len);
            {
                /* (before -> k) IS DISTINCT FROM (after -> k), then their
                 * texts differ */
                JsonbValue bv, av;
                JsonbValue *b = member(before, name, k.val.string.len, &bv);
                JsonbValue *a = member(after, name, k.val.string.len, &av);
                if (a != NULL && b != NULL && same_scalar(a, b))
                    continue;
                o = shown_member(b, name, k.val.string.len, &e.decimals, &e.dates, &unknown);
                n = shown_member(a, name, k.val.string.len, &e.decimals, &e.dates, &unknown);
            }
            if (unknown)
                break;
            if (strcmp(o, n) == 0)
                continue;
            fields[nfields++] = field_of(&e, name, at, o, n);
        }
    }
    if (unknown) {
        /* A value this does not show: the SQL writes the row. */
        Oid types[5] = {TEXTOID, TEXTOID, JSONBOID, JSONBOID, TEXTOID};
        Datum values[5];
        char nulls[5] = {' ', ' ', before ? ' ' : 'n', after ? ' ' : 'n', moved ? ' ' : 'n'};
        values[0] = CStringGetTextDatum(tbl);
        values[1] = CStringGetTextDatum(key);
        values[2] = before ? JsonbPGetDatum(before) : (Datum) 0;
        values[3] = after ? JsonbPGetDatum(after) : (Datum) 0;
        values[4] = moved ? PointerGetDatum(moved) : (Datum) 0;
        rc = SPI_execute_with_args("SELECT public.jxc_log_reviewed(m, $2, $3, $4, NULL, $5) "
                                   "FROM public.jxc_log_tables m WHERE m.table_name = $1",
                                   5, types, values, nulls, false, 0);
        if (rc != SPI_OK_SELECT)
            elog(ERROR, "jxc_native.reviewed: the row of %s was not written (%d)", key, rc);
        SPI_finish();
        PG_RETURN_VOID();
    }
    qsort(fields, nfields, sizeof(FieldPart), field_cmp);

    /* jxc_log_changed */
    {
        int s0 = review_state(before), s1 = review_state(after);
        char *k0 = member_key(before, e.key_column), *k1 = member_key(after, e.key_column);
        if (s0 == 0 && s1 != 0)
            action = "审核";
        else if (s0 != 0 && s1 == 0)
            action = "去审";
        else if (coded && strcmp(coded, "t") == 0 &&
                 ((k0 == NULL) != (k1 == NULL) || (k0 != NULL && strcmp(k0, k1) != 0)))
            action = "改编码";
        else
            action = "修改";
    }
    if (nfields == 0 && moved == NULL && strcmp(action, "修改") == 0) {
        SPI_finish();
        PG_RETURN_VOID();
    }
    bt = json_text(after != NULL ? after : before, "billtype");
    if (strcmp(tbl, "ysyfmoney") == 0)
        e.kind_name = bt && strcmp(bt, "2") == 0 ? "预付款单" : "预收款单";
    else if (strcmp(tbl, "zlinitmoney") == 0)
        e.kind_name = bt && strcmp(bt, "2") == 0 ? "期初应付款" : "期初应收款";

    initStringInfo(&parts);
    for (int i = 0; i < nfields; i++)
        append_part(&parts, fields[i].field, fields[i].value, fields[i].now);
    if (moved != NULL) {
        if (parts.len > 0)
            appendStringInfoChar(&parts, ',');
        appendBinaryStringInfo(&parts, VARDATA_ANY(moved), VARSIZE_ANY_EXHDR(moved));
    }
    insert_row(e.kind_name, key, e.kind, action, &parts);
    SPI_finish();
    PG_RETURN_VOID();
}

/* The last mark made in this transaction. */
static struct
{
    LocalTransactionId lxid;
    char *tbl;  /* lower(tbl) */
    char *mark; /* its mark */
} mk;

/* The mark of a goods posting of header table `tbl` in this transaction
 * (tbl lowercased, NULL where the account set has no secret):
 * lower(tbl) || ':' || md5(secret || ':' || pg_current_xact_id() || ':' || lower(tbl)). */
static const char *own_mark(const char *tbl)
{
    char *secret;
    char *input;
    char hex[33];
    const char *err = NULL;
    bool isnull;
    MemoryContext old;
    int rc;

    if (mk.lxid == MyProc->lxid && mk.tbl != NULL && strcmp(mk.tbl, tbl) == 0)
        return mk.mark;
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "jxc_oplog: SPI_connect failed");
    rc = SPI_execute_plan(kept_plan(&secret_plan, "SELECT s.secret FROM public.jxc_log_secret s LIMIT 1", 0, NULL),
                          NULL, NULL, true, 1);
    if (rc != SPI_OK_SELECT)
        elog(ERROR, "jxc_oplog: the account set's secret was not read (%d)", rc);
    if (SPI_processed != 1) {
        SPI_finish();
        return NULL;
    }
    secret = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
    (void) SPI_getbinval(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1, &isnull);
    if (isnull || secret == NULL) {
        SPI_finish();
        return NULL;
    }
    input = psprintf("%s:" UINT64_FORMAT ":%s", secret, U64FromFullTransactionId(GetTopFullTransactionId()), tbl);
    if (!pg_md5_hash(input, strlen(input), hex, &err))
        elog(ERROR, "jxc_oplog: md5 failed: %s", err ? err : "");
    SPI_finish();

    old = MemoryContextSwitchTo(TopTransactionContext);
    mk.tbl = pstrdup(tbl);
    mk.mark = psprintf("%s:%s", tbl, hex);
    MemoryContextSwitchTo(old);
    mk.lxid = MyProc->lxid;
    return mk.mark;
}

static char *lowered(text *t)
{
    return text_to_cstring(
        DatumGetTextPP(DirectFunctionCall1Coll(lower, DEFAULT_COLLATION_OID, PointerGetDatum(t))));
}

Datum jxc_native_own_mark(PG_FUNCTION_ARGS)
{
    const char *mark;
    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    mark = own_mark(lowered(PG_GETARG_TEXT_PP(0)));
    if (mark == NULL)
        PG_RETURN_NULL();
    PG_RETURN_TEXT_P(cstring_to_text(mark));
}

/* jxc_log_skips(t) once its mark stands (`mark`, not empty): whether the
 * statement running on table `t` is the posting's own. Only a statement of
 * the owner of public.jxc_log_skips(text), the server's functions' owner,
 * is skipped, and only under the mark this transaction's posting made, on
 * its header's table or the goods. */
Datum jxc_native_skips(PG_FUNCTION_ARGS)
{
    char *t, *mark, *colon, *tbl;
    const char *own;
    HeapTuple proc;
    Oid owner;
    Oid text_type = TEXTOID;
    Oid fn;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(1))
        PG_RETURN_BOOL(false);
    fn = LookupFuncName(list_make2(makeString("public"), makeString("jxc_log_skips")), 1, &text_type, true);
    if (!OidIsValid(fn))
        PG_RETURN_BOOL(false);
    proc = SearchSysCache1(PROCOID, ObjectIdGetDatum(fn));
    if (!HeapTupleIsValid(proc))
        PG_RETURN_BOOL(false);
    owner = ((Form_pg_proc) GETSTRUCT(proc))->proowner;
    ReleaseSysCache(proc);
    if (GetUserId() != owner)
        PG_RETURN_BOOL(false);
    t = text_to_cstring(PG_GETARG_TEXT_PP(0));
    mark = text_to_cstring(PG_GETARG_TEXT_PP(1));
    /* split_part(mark, ':', 1) */
    colon = strchr(mark, ':');
    tbl = colon ? pnstrdup(mark, colon - mark) : pstrdup(mark);
    if (strcmp(t, "zlspinfo") != 0 && strcmp(t, tbl) != 0)
        PG_RETURN_BOOL(false);
    own = own_mark(lowered(cstring_to_text(tbl)));
    PG_RETURN_BOOL(own != NULL && strcmp(mark, own) == 0);
}

-- The operation log (SysLog) of a server account set, written by the server
-- itself. Installed by the server's administrator after the postings
-- (goods_postings.sql, money_postings.sql), in the same database; run again
-- it changes nothing that is there.
--
-- Every change of an account table that an operator's action makes writes
-- its row in the transaction of the change, with the operator's name (the
-- operator the login is), the server's clock (in its log zone, which no
-- session sets) and the workstation (application_name "jxc@<host>", else
-- the client's address):
--
-- - each table of the list below carries three statement triggers (insert,
--   update, delete) that keep what the statement changed, the rows before
--   and after, in jxc_log_pending (the server's alone); at commit a
--   deferred constraint trigger folds what one transaction kept into one
--   row per object (kind and key: a document's header table and number, a
--   record's table and code), so that a document saved with its lines is
--   one row. A document stored new (the first thing the transaction kept
--   of it is the insert of its header) keeps nothing of its lines: the fold
--   reads them from the table as they stand at commit, and its row gives
--   its header's fields and each line's key (goods, settled document or
--   item) as 新增明细. Else the lines are compared as a whole: lines stored
--   again as they were (the save rewrites them all) are no change, a line
--   whose goods stays gives its changed columns ("<SpCode>:<column>"), the
--   others are added or removed;
-- - the review and un-review functions mark where their own statements
--   start and end (jxc_log_posting): the stock, cost, settled amounts,
--   advance balances and account balances they move belong to the row of
--   the review ("审核"/"去审"), the settled documents under their numbers
--   (a goods posting gives its stock and cost moves itself at its end, and
--   the goods' trigger keeps nothing of its update); the same columns
--   changed by any other statement are a change (修改) of their goods,
--   document or record;
-- - the system initialisation's clearing (jxc_init_clear, by a holder of
--   its right) writes the count of rows cleared per table, into the
--   program's own 初始化 row of that transaction when there is one;
-- - jxc_log_event writes the events only the program knows (login, print,
--   export, backup, ...), never a change of a table; jxc_clear_log empties
--   the log for a holder of the log page's right and writes who cleared
--   how many rows.
--
-- Operators read the log; nobody but the account set's owner writes it
-- directly. The triggers fire in every replication mode, and the operators
-- are not the tables' owners, so they can neither disable nor bypass them.
-- No password or hint answer is kept, not even in jxc_log_pending: the
-- operators' rows say only that those columns changed.

-- The tables whose changes are logged: the table, the kind of object it
-- belongs to (the table of a document's header or of a record, as the
-- schema spells it), the column naming the object, for lines the column
-- naming the line, the kind's Chinese name, whether the key is a code
-- (a changed key is then 改编码), and the columns as the schema spells them.
CREATE TABLE IF NOT EXISTS public.jxc_log_tables (
  table_name text PRIMARY KEY,
  kind text NOT NULL,
  key_column text,
  line_key text,
  kind_name text NOT NULL,
  coded boolean NOT NULL,
  spelled text NOT NULL,
  spell jsonb,
  decimals text[],
  dates text[],
  secrets text[] NOT NULL DEFAULT '{}'
);
ALTER TABLE public.jxc_log_tables ADD COLUMN IF NOT EXISTS places jsonb;
INSERT INTO public.jxc_log_tables (table_name, kind, key_column, line_key, kind_name, coded, spelled) VALUES
  ('ckjh', 'CKJH', 'billcode', NULL, '采购入库单', false,
   'BillCode dDate JhMan UnitCode TheUnit UnitAddr UnitPhone UnitMan DBillCode MoneyType BillQty BillMoney NotGetMoney GetedMoney JhNote IsSH SHMan IsOver IsPrint FpCode IsFp OperMan InputDate LastDate'),
  ('ckth', 'CKTH', 'billcode', NULL, '采购退货单', false,
   'BillCode dDate ThMan UnitCode TheUnit UnitAddr UnitPhone UnitMan DBillCode MoneyType BillQty BillMoney NotGetMoney GetedMoney ThNote IsSH SHMan IsOver IsPrint FpCode IsFp OperMan InputDate LastDate'),
  ('sxch', 'SXCH', 'billcode', NULL, '销售出库单', false,
   'BillCode dDate SXMan UnitCode TheUnit UnitAddr UnitPhone UnitMan DBillCode MoneyType BillQty BillMoney NotGetMoney GetedMoney SxNote IsSH SHMan IsOver IsPrint FpCode IsFp OperMan InputDate LastDate'),
  ('sxth', 'SXTH', 'billcode', NULL, '销售退货单', false,
   'BillCode dDate SXMan UnitCode TheUnit UnitAddr UnitPhone UnitMan DBillCode MoneyType BillQty BillMoney NotGetMoney GetedMoney SxNote IsSH SHMan IsOver IsPrint FpCode IsFp OperMan InputDate LastDate'),
  ('sprk', 'SPRK', 'billcode', NULL, '其它入库单', false,
   'BillCode dDate RKMan RKNote RKRemark InOutType BillQty BillMoney IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('spck', 'SPCK', 'billcode', NULL, '其它出库单', false,
   'BillCode dDate CKMan CKNote CKRemark InOutType BillQty BillMoney IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('kcpd', 'KCPD', 'billcode', NULL, '库存盘点单', false,
   'BillCode dDate PDMan PDNote PDRemark IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('sxsk', 'SXSK', 'billcode', NULL, '销售收款单', false,
   'BillCode dDate SKMan UnitCode TheUnit SKNote GetedMoney SKMoney BankID BankName BankCode IFYS IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('jhfk', 'JHFK', 'billcode', NULL, '采购付款单', false,
   'BillCode dDate FKMan UnitCode TheUnit FKNote GetedMoney FKMoney BankID BankName BankCode IFYF IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('srdj', 'SRDJ', 'billcode', NULL, '日常收入单', false,
   'BillCode dDate SRMan BillMoney SRNote SRRemark BankID BankName BankCode IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('zcdj', 'ZCDJ', 'billcode', NULL, '日常支出单', false,
   'BillCode dDate ZCMan BillMoney ZCNote ZCRemark BankID BankName BankCode IsSH IsPrint SHMan OperMan InputDate LastDate'),
  ('ysyfmoney', 'YSYFMoney', 'billcode', NULL, '预收预付款单', false,
   'BillCode BillType dDate yyMan CusCode CusName yyMoney BankID BankCode BankName yyNote ISSH SHMan OperMan'),
  ('zlinitmoney', 'ZlInitMoney', 'billcode', NULL, '期初应收应付款', false,
   'BillCode BillType dDate InMan UnitCode TheUnit InNote BillMoney GetedMoney IsSH SHMan OperMan InputDate LastDate'),
  ('zlspinfo', 'ZlSpInfo', 'spcode', NULL, '商品', true,
   'SpCode SpName SpPinPai SpColor SpKg SpSn SpClass SpDw SpPrice SpOutPrice SpNote SpCount SpCosPrice SpCosQty SpLow SpHi SpState IMCode OperMan InputDate LastModDate'),
  ('zlspclass', 'ZlSpClass', 'mainid', NULL, '商品类别', false,
   'MainID ParentID ClsName OperMan InputDate LastModDate'),
  ('zlspcolor', 'ZlSpColor', 'spcolor', NULL, '颜色', false,
   'SpColor'),
  ('zlsppinpai', 'ZlSpPinPai', 'sppinpai', NULL, '品牌', false,
   'SpPinPai'),
  ('zlspkg', 'ZlSpKg', 'spkg', NULL, '规格', false,
   'SpKg'),
  ('zldw', 'ZlDW', 'dwname', NULL, '计量单位', false,
   'DWName'),
  ('zlinouttype', 'ZlInOutType', 'classname', NULL, '出入库类型', false,
   'ClassName'),
  ('zlmoneytype', 'ZlMoneyType', 'moneytype', NULL, '结算方式', false,
   'MoneyType'),
  ('zlcustom', 'ZlCustom', 'cuscode', NULL, '往来单位', true,
   'CusCode CusName CusMan CusAddr CusPhone CusEmail CusUrl CusFax CusNote CusBank CusAccNo CusTaxNo CusType CusState YsMoney YfMoney CusPrice IMCode OperMan InputDate LastModDate'),
  ('zlemployee', 'ZlEmployee', 'empcode', NULL, '员工', true,
   'EmpCode EmpName EmpSex EmpPhone EmpAddr EmpNote EmpInDate EmpState IfDefault IMCode OperMan InputDate LastModDate'),
  ('zlbank', 'ZlBank', 'bankcode', NULL, '银行帐户', true,
   'iID BankName BankCode BankAddr BankMan BankMoney BankInitMoney BankNote OperMan InputDate LastDate'),
  ('zlfeeclass', 'ZlFeeClass', 'id', NULL, '收支项目', false,
   'ID FeeName OperMan InputDate'),
  ('zlcompany', 'ZlCompany', NULL, NULL, '公司资料', false,
   'CompanyName CompanyMan CompanyAddr CompanyPhone CompanyFax CompanyEMail CompanyUrl CompanyYB CompanyNote'),
  ('zluserinfo', 'ZlUserInfo', 'usercode', NULL, '操作员', true,
   'UserCode UserName UserPassWord UserNote UseState UserWenTi UserDaan'),
  ('zlusermodule', 'ZlUserInfo', 'usercode', 'mainkey', '操作员', false,
   'UserCode MainKey UpKey ModuleEnName ModuleChName IfForm CanPop'),
  ('ckjh_2', 'CKJH', 'billcode', 'spcode', '采购入库单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice JK JKPrice SpMoney SpNote'),
  ('ckth_2', 'CKTH', 'billcode', 'spcode', '采购退货单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice JK JKPrice SpMoney SpNote'),
  ('sxch_2', 'SXCH', 'billcode', 'spcode', '销售出库单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice JK JKPrice SpMoney SpNote'),
  ('sxth_2', 'SXTH', 'billcode', 'spcode', '销售退货单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice JK JKPrice SpMoney SpNote'),
  ('sprk_2', 'SPRK', 'billcode', 'spcode', '其它入库单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice SpMoney SpNote'),
  ('spck_2', 'SPCK', 'billcode', 'spcode', '其它出库单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpQty SpPrice SpMoney SpNote'),
  ('kcpd_2', 'KCPD', 'billcode', 'spcode', '库存盘点单', false,
   'BillCode SH SpCode SpName SpColor SpKg SpDw SpPdQty SpSysQty SpQty SpNote'),
  ('sxsk_2', 'SXSK', 'billcode', 'busbillcode', '销售收款单', false,
   'BillCode SH BusBillCode BillType BillMoney GetedMoney ThisGet GetNote'),
  ('jhfk_2', 'JHFK', 'billcode', 'busbillcode', '采购付款单', false,
   'BillCode SH BusBillCode BillType BillMoney GetedMoney ThisGet GetNote'),
  ('srdj_2', 'SRDJ', 'billcode', 'feename', '日常收入单', false,
   'BillCode SH FeeName FeeMoney FeeNote'),
  ('zcdj_2', 'ZCDJ', 'billcode', 'feename', '日常支出单', false,
   'BillCode SH FeeName FeeMoney FeeNote')
ON CONFLICT (table_name) DO UPDATE SET kind = EXCLUDED.kind, key_column = EXCLUDED.key_column,
  line_key = EXCLUDED.line_key, kind_name = EXCLUDED.kind_name, coded = EXCLUDED.coded, spelled = EXCLUDED.spelled;
-- What the database holds of them: the spelling of each column by its
-- name on the server (lower case), the amounts, prices and counts (64-bit
-- ten-thousandths), the dates; the operators' secrets; each column's place
-- in the schema's order.
UPDATE public.jxc_log_tables t
   SET spell = (SELECT jsonb_object_agg(lower(s), s) FROM unnest(string_to_array(t.spelled, ' ')) s),
       places = (SELECT jsonb_object_agg(lower(s.s), s.i) FROM unnest(string_to_array(t.spelled, ' ')) WITH ORDINALITY AS s (s, i)),
       decimals = coalesce((SELECT array_agg(a.attname::text) FROM pg_attribute a
                            WHERE a.attrelid = to_regclass(format('public.%I', t.table_name)) AND a.attnum > 0
                              AND NOT a.attisdropped AND a.atttypid = 'bigint'::regtype), '{}'),
       dates = coalesce((SELECT array_agg(a.attname::text) FROM pg_attribute a
                         WHERE a.attrelid = to_regclass(format('public.%I', t.table_name)) AND a.attnum > 0
                           AND NOT a.attisdropped AND a.atttypid IN ('timestamp'::regtype, 'timestamptz'::regtype)), '{}'),
       secrets = CASE WHEN t.table_name = 'zluserinfo' THEN ARRAY['userpassword', 'userdaan'] ELSE '{}' END;

-- What the statements of the running transaction changed, until its
-- commit folds it into the log. role: rows (the rows of one statement
-- of a header's or a record's table: [key, old, new, secrets changed] per
-- row, in new), lines (the lines of one document as arrays), init (the count the initialisation cleared), posting and posted
-- (where a review's own statements start and end). The operators' secrets
-- are never kept: secrets names those that changed.
CREATE UNLOGGED TABLE IF NOT EXISTS public.jxc_log_pending (
  seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  tx xid8 NOT NULL DEFAULT pg_current_xact_id(),
  kind text NOT NULL,
  key text NOT NULL,
  tbl text NOT NULL,
  role text NOT NULL,
  old jsonb,
  new jsonb,
  secrets text[]
);
CREATE INDEX IF NOT EXISTS jxc_log_pending_tx ON public.jxc_log_pending (tx);
-- Whether nothing is kept yet for this transaction: only its first kept
-- row queues the fold at commit (the trigger's WHEN), one fold for the
-- whole transaction.
CREATE OR REPLACE FUNCTION public.jxc_log_first() RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
BEGIN
  RETURN NOT EXISTS (SELECT 1 FROM public.jxc_log_pending p WHERE p.tx = pg_current_xact_id());
END
$fn$;
ALTER TABLE public.jxc_log_pending ADD COLUMN IF NOT EXISTS first boolean NOT NULL DEFAULT public.jxc_log_first();

-- The log's clock: the server's, in its log zone (no session sets it).
-- This and the next are taken into the statements of the fold that call
-- them (no SET clause: they run under the fold's fixed search_path), so
-- that no statement plans a function body again at every run. (VOLATILE
-- as the clock it reads: a STABLE function over a volatile one is not
-- taken in, but planned anew at every call.)
CREATE OR REPLACE FUNCTION public.jxc_log_now() RETURNS timestamp
LANGUAGE sql VOLATILE
AS $$ SELECT pg_catalog.date_trunc('second', pg_catalog.clock_timestamp() AT TIME ZONE pg_catalog.current_setting('log_timezone')) $$;

-- The workstation: the host the program names in application_name
-- ("jxc@<host>"), else the client's address.
CREATE OR REPLACE FUNCTION public.jxc_log_host() RETURNS text
LANGUAGE sql STABLE
AS $$
  SELECT left(coalesce(CASE WHEN current_setting('application_name') LIKE 'jxc@%'
                            THEN nullif(btrim(substr(current_setting('application_name'), 5)), '') END,
                       host(inet_client_addr()), 'local'), 100)
$$;

-- A stored value as the log shows it: amounts, prices and counts with
-- their four decimals, dates as yyyy-MM-dd HH:mm:ss, nothing as ''.
-- (Without a SET clause, so that the queries of the fold take it in as an
-- expression: it runs inside them, under their fixed search_path.)
CREATE OR REPLACE FUNCTION public.jxc_log_text(m public.jxc_log_tables, col text, v jsonb) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN v IS NULL OR jsonb_typeof(v) = 'null' THEN ''
              WHEN col OPERATOR(pg_catalog.=) ANY (m.decimals) AND jsonb_typeof(v) = 'number'
                THEN ((v #>> '{}')::numeric / 10000)::numeric(38, 4)::text
              WHEN col OPERATOR(pg_catalog.=) ANY (m.dates) THEN replace(left(v #>> '{}', 19), 'T', ' ')
              ELSE v #>> '{}' END
$$;

-- The action of a row changed from `old_row` to `new_row`: a review or its
-- undoing where the review state flipped, a new code where a coded table's
-- key changed, else a change.
CREATE OR REPLACE FUNCTION public.jxc_log_changed(m public.jxc_log_tables, old_row jsonb, new_row jsonb) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN coalesce((old_row ->> 'issh')::integer, 0) = 0 AND coalesce((new_row ->> 'issh')::integer, 0) <> 0
                THEN '审核'
              WHEN coalesce((old_row ->> 'issh')::integer, 0) <> 0 AND coalesce((new_row ->> 'issh')::integer, 0) = 0
                THEN '去审'
              WHEN m.coded AND lower(btrim(old_row ->> m.key_column)) IS DISTINCT FROM lower(btrim(new_row ->> m.key_column))
                THEN '改编码'
              ELSE '修改' END
$$;

-- The details [[field, old, new], ...] as the log keeps them: a JSON array
-- of {"field", "old", "new"} within the column's 20000 characters (what
-- does not fit is counted in a last entry).
CREATE OR REPLACE FUNCTION public.jxc_log_detail(det jsonb) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  body text;
BEGIN
  -- Mostly everything fits: joined at once.
  SELECT string_agg(format('{"field":%s,"old":%s,"new":%s}', to_json(coalesce(x.e ->> 0, '')),
                           to_json(coalesce(x.e ->> 1, '')), to_json(coalesce(x.e ->> 2, ''))), ',' ORDER BY x.i)
    INTO body
    FROM jsonb_array_elements(coalesce(det, '[]')) WITH ORDINALITY AS x (e, i);
  IF coalesce(length(body), 0) + 1 <= 19900 THEN
    RETURN '[' || coalesce(body, '') || ']';
  END IF;
  RETURN (
  WITH p AS (SELECT x.i, format('{"field":%s,"old":%s,"new":%s}', to_json(coalesce(x.e ->> 0, '')),
                                to_json(coalesce(x.e ->> 1, '')), to_json(coalesce(x.e ->> 2, ''))) AS part
             FROM jsonb_array_elements(coalesce(det, '[]')) WITH ORDINALITY AS x (e, i)),
       r AS (SELECT p.i, p.part, sum(length(p.part) + 1) OVER (ORDER BY p.i) <= 19900 AS fits FROM p),
       c AS (SELECT string_agg(r.part, ',' ORDER BY r.i) FILTER (WHERE r.fits) AS body,
                    count(*) FILTER (WHERE NOT r.fits) AS left_off FROM r)
  SELECT '[' || concat_ws(',', c.body, CASE WHEN c.left_off > 0 THEN
                 format('{"field":"…","old":"","new":%s}', to_json(format('另有 %s 项未列出', c.left_off))) END) || ']'
  FROM c);
END
$fn$;

-- The details [[field, old, new], ...] as the parts of the log's text,
-- joined by commas (NULL for none); and such parts as the column keeps them
-- (what does not fit as jxc_log_detail leaves it).
CREATE OR REPLACE FUNCTION public.jxc_log_parts(det jsonb) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
BEGIN
  IF det IS NULL OR det = '[]' THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT string_agg(format('{"field":%s,"old":%s,"new":%s}', to_json(coalesce(x.e ->> 0, '')),
                                   to_json(coalesce(x.e ->> 1, '')), to_json(coalesce(x.e ->> 2, ''))), ',' ORDER BY x.i)
          FROM jsonb_array_elements(det) WITH ORDINALITY AS x (e, i));
END
$fn$;
CREATE OR REPLACE FUNCTION public.jxc_log_joined(parts text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
BEGIN
  IF coalesce(length(parts), 0) + 1 <= 19900 THEN
    RETURN '[' || coalesce(parts, '') || ']';
  END IF;
  RETURN public.jxc_log_detail((SELECT jsonb_agg(jsonb_build_array(x.o ->> 'field', x.o ->> 'old', x.o ->> 'new') ORDER BY x.i)
                                FROM jsonb_array_elements(('[' || parts || ']')::jsonb) WITH ORDINALITY AS x (o, i)));
END
$fn$;

-- The statement triggers: what the statement changed, kept for the fold.
CREATE OR REPLACE FUNCTION public.jxc_log_capture() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  m public.jxc_log_tables;
  olds jsonb := '[]';
  news jsonb := '[]';
  cnt bigint;
  keys text[];
BEGIN
  SELECT * INTO m FROM public.jxc_log_tables WHERE table_name = TG_TABLE_NAME;
  IF m.table_name IS NULL THEN
    RETURN NULL;
  END IF;
  -- With the log's library (the schema jxc_native, see the triggers below):
  -- a new document's header, when it is the transaction's first logged
  -- change, and its own lines are kept in the server's process until the
  -- commit; any other change hands what the library kept to
  -- jxc_log_pending first.
  IF to_regnamespace('jxc_native') IS NOT NULL THEN
    IF TG_OP = 'INSERT' AND m.line_key IS NULL AND m.key_column = 'billcode' AND m.secrets = '{}' THEN
      SELECT jsonb_agg(to_jsonb(x)) INTO news FROM jxc_new x;
      IF jsonb_array_length(news) = 1 AND jxc_native.keep_new(m.table_name, news -> 0) THEN
        RETURN NULL;
      END IF;
      news := '[]';
    ELSIF TG_OP = 'INSERT' AND m.line_key IS NOT NULL AND m.key_column = 'billcode' THEN
      -- (A statement of its own: planned only for the tables that have the
      -- column.)
      IF jxc_native.lines_kept(m.table_name, ARRAY(SELECT x.billcode::text FROM jxc_new x)) THEN
        RETURN NULL;
      END IF;
    END IF;
    PERFORM jxc_native.spill();
  END IF;
  -- The initialisation's clearing, by a holder of its right: the count.
  IF TG_OP = 'DELETE' AND coalesce(current_setting('jxc.init_clear', true), '') = 'on'
     AND (public.jxc_is_owner() OR EXISTS (SELECT 1 FROM public.jxc_server_rights s
                                           WHERE s.page = 'mmSystem' AND s.control = 'mmClean'
                                             AND pg_has_role(session_user, s.role_name, 'MEMBER'))) THEN
    SELECT count(*) INTO cnt FROM jxc_old;
    IF cnt > 0 THEN
      INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
      VALUES ('System', '', TG_TABLE_NAME, 'init', to_jsonb(cnt));
    END IF;
    RETURN NULL;
  END IF;
  IF TG_TABLE_NAME = 'zlspinfo' AND TG_OP = 'UPDATE' AND public.jxc_log_goods_posting() THEN
    RETURN NULL;
  END IF;
  -- (Static statements: the function is compiled for each trigger, so
  -- their plans are kept.)
  IF m.line_key IS NOT NULL THEN
    -- Lines: per document, what went and what came.
    IF TG_OP = 'INSERT' AND m.key_column = 'billcode' THEN
      -- The lines of a document stored new in this transaction (the first
      -- thing it kept of the document is the insert of its header) are read
      -- from the table at the fold: nothing is kept of them here.
      SELECT array_agg(d.k) INTO keys
        FROM (SELECT DISTINCT lower(btrim(coalesce(x.billcode::text, ''))) AS k FROM jxc_new x) d
       WHERE NOT coalesce((SELECT r -> 1 = 'null'::jsonb
                           FROM public.jxc_log_pending p CROSS JOIN LATERAL jsonb_array_elements(p.new) r
                           WHERE p.tx = pg_current_xact_id() AND p.tbl = lower(m.kind) AND p.role = 'rows'
                             AND lower(r ->> 0) = d.k
                           ORDER BY p.seq LIMIT 1), false);
      IF keys IS NULL THEN
        RETURN NULL;
      END IF;
      INSERT INTO public.jxc_log_pending (kind, key, tbl, role, old, new)
      SELECT m.kind, min(btrim(coalesce(x.billcode::text, ''))), TG_TABLE_NAME, 'lines', '[]', jsonb_agg(to_jsonb(x))
      FROM jxc_new x
      WHERE lower(btrim(coalesce(x.billcode::text, ''))) = ANY (keys)
      GROUP BY lower(btrim(coalesce(x.billcode::text, '')));
    ELSIF TG_OP = 'INSERT' THEN
      INSERT INTO public.jxc_log_pending (kind, key, tbl, role, old, new)
      SELECT m.kind, min(y.k), TG_TABLE_NAME, 'lines', '[]', jsonb_agg(y.e)
      FROM (SELECT e.e, btrim(coalesce(e.e ->> m.key_column, '')) AS k
            FROM jxc_new x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e) y
      GROUP BY lower(y.k);
    ELSIF TG_OP = 'DELETE' THEN
      INSERT INTO public.jxc_log_pending (kind, key, tbl, role, old, new)
      SELECT m.kind, min(y.k), TG_TABLE_NAME, 'lines', jsonb_agg(y.e), '[]'
      FROM (SELECT e.e, btrim(coalesce(e.e ->> m.key_column, '')) AS k
            FROM jxc_old x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e) y
      GROUP BY lower(y.k);
    ELSE
      INSERT INTO public.jxc_log_pending (kind, key, tbl, role, old, new)
      SELECT m.kind, min(y.k), TG_TABLE_NAME, 'lines',
             coalesce(jsonb_agg(y.e) FILTER (WHERE y.old), '[]'), coalesce(jsonb_agg(y.e) FILTER (WHERE NOT y.old), '[]')
      FROM (SELECT e.e, btrim(coalesce(e.e ->> m.key_column, '')) AS k, true AS old
            FROM jxc_old x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e
            UNION ALL
            SELECT e.e, btrim(coalesce(e.e ->> m.key_column, '')), false
            FROM jxc_new x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e) y
      GROUP BY lower(y.k);
    END IF;
    RETURN NULL;
  END IF;
  -- Rows: the statement's [key, old, new, secrets changed] in one array;
  -- an update's old row paired with its new one by the key (a lone row of
  -- each side with another key: the key changed), both with only the
  -- columns it changed beside the key, the state and the type.
  IF TG_OP = 'INSERT' THEN
    INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
    SELECT m.kind, '', TG_TABLE_NAME, 'rows',
           jsonb_agg(jsonb_build_array(btrim(coalesce(e.e ->> m.key_column, '')), NULL::jsonb, e.e - m.secrets,
                                       to_jsonb(ARRAY(SELECT s FROM unnest(m.secrets) s WHERE coalesce(e.e ->> s, '') <> ''))))
    FROM jxc_new x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e
    HAVING count(*) > 0;
    RETURN NULL;
  ELSIF TG_OP = 'DELETE' THEN
    INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
    SELECT m.kind, '', TG_TABLE_NAME, 'rows',
           jsonb_agg(jsonb_build_array(btrim(coalesce(e.e ->> m.key_column, '')), e.e - m.secrets, NULL::jsonb, '[]'::jsonb))
    FROM jxc_old x CROSS JOIN LATERAL (SELECT to_jsonb(x) AS e) e
    HAVING count(*) > 0;
    RETURN NULL;
  END IF;
  SELECT coalesce(jsonb_agg(to_jsonb(x)), '[]') INTO olds FROM jxc_old x;
  SELECT coalesce(jsonb_agg(to_jsonb(x)), '[]') INTO news FROM jxc_new x;
  IF jsonb_array_length(olds) = 1 AND jsonb_array_length(news) = 1 THEN
    -- One row changed (a review's flip of its header, an edit): its old
    -- and new row are one pair.
    INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
    SELECT m.kind, '', TG_TABLE_NAME, 'rows',
           jsonb_build_array(jsonb_build_array(btrim(coalesce(q.ne ->> m.key_column, '')),
                                               q.oe - m.secrets - c.same, q.ne - m.secrets - c.same,
                                               to_jsonb(ARRAY(SELECT s FROM unnest(m.secrets) s
                                                              WHERE (q.oe -> s) IS DISTINCT FROM (q.ne -> s)))))
    FROM (SELECT olds -> 0 AS oe, news -> 0 AS ne) q
    CROSS JOIN LATERAL (SELECT ARRAY(SELECT k FROM jsonb_object_keys(q.oe) k
                                     WHERE (q.oe -> k) IS NOT DISTINCT FROM (q.ne -> k)
                                       AND k <> ALL (ARRAY[m.key_column, 'issh', 'billtype'])) AS same) c
    WHERE q.oe IS DISTINCT FROM q.ne;
    RETURN NULL;
  END IF;
  INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
  WITH o AS (SELECT a.e, lower(btrim(coalesce(a.e ->> m.key_column, ''))) AS k,
                    row_number() OVER (PARTITION BY lower(btrim(coalesce(a.e ->> m.key_column, ''))) ORDER BY a.i) AS r
             FROM jsonb_array_elements(olds) WITH ORDINALITY AS a (e, i)),
       n AS (SELECT a.e, lower(btrim(coalesce(a.e ->> m.key_column, ''))) AS k,
                    row_number() OVER (PARTITION BY lower(btrim(coalesce(a.e ->> m.key_column, ''))) ORDER BY a.i) AS r
             FROM jsonb_array_elements(news) WITH ORDINALITY AS a (e, i)),
       p AS (SELECT o.e AS oe, n.e AS ne FROM o FULL JOIN n ON o.k = n.k AND o.r = n.r),
       lone AS (SELECT count(*) FILTER (WHERE ne IS NULL) = 1 AND count(*) FILTER (WHERE oe IS NULL) = 1 AS yes FROM p),
       q AS (SELECT p.oe, p.ne FROM p, lone WHERE (p.oe IS NOT NULL AND p.ne IS NOT NULL) OR NOT lone.yes
             UNION ALL
             SELECT (SELECT oe FROM p WHERE ne IS NULL LIMIT 1), (SELECT ne FROM p WHERE oe IS NULL LIMIT 1)
             FROM lone WHERE lone.yes),
       c AS (SELECT q.oe, q.ne,
                    CASE WHEN q.oe IS NULL OR q.ne IS NULL THEN NULL
                         ELSE ARRAY(SELECT k FROM jsonb_object_keys(q.oe) k
                                    WHERE (q.oe -> k) IS NOT DISTINCT FROM (q.ne -> k)
                                      AND k <> ALL (ARRAY[m.key_column, 'issh', 'billtype'])) END AS same
             FROM q WHERE q.oe IS DISTINCT FROM q.ne)
  SELECT m.kind, '', TG_TABLE_NAME, 'rows',
         jsonb_agg(jsonb_build_array(btrim(coalesce(coalesce(c.ne, c.oe) ->> m.key_column, '')),
                                     c.oe - m.secrets - coalesce(c.same, '{}'), c.ne - m.secrets - coalesce(c.same, '{}'),
                                     to_jsonb(ARRAY(SELECT s FROM unnest(m.secrets) s
                                                    WHERE c.ne IS NOT NULL AND (c.oe -> s) IS DISTINCT FROM (c.ne -> s)
                                                      AND NOT (c.oe IS NULL AND coalesce(c.ne ->> s, '') = '')))))
  FROM c
  HAVING count(*) > 0;
  RETURN NULL;
END
$fn$;

-- The marks of a review's or un-review's own statements (header table
-- `tbl`): what they change between the marks is the posting's. Called by
-- the server's posting functions only.
-- A goods posting gives its moves at its end (`moves`: [code, stock
-- before, after, cost before, after] per goods it changed), and the goods'
-- own triggers keep nothing of its update.
-- A goods posting also gives its document (`code`) at its start, and at its
-- end the header as it was and as it became (`before`, `after`): when its
-- review is the first thing the transaction changes, nothing is kept at
-- all. Its start sets jxc.log_posting to its mark (jxc_log_own_mark), the
-- triggers of its header's and of the goods' updates skip the statements
-- of the server's functions while that mark stands (jxc_log_skips), and
-- its end writes its row at once, as the fold writes a review's row.
DROP FUNCTION IF EXISTS public.jxc_log_posting(text, boolean);
DROP FUNCTION IF EXISTS public.jxc_log_posting(text, boolean, jsonb);
DROP FUNCTION IF EXISTS public.jxc_log_posting(text, boolean, jsonb, text, jsonb, jsonb);
-- A secret of the account set that only its owner reads: the mark of a
-- running goods posting is made with it, so that no operator can set one.
CREATE TABLE IF NOT EXISTS public.jxc_log_secret (secret text NOT NULL);
INSERT INTO public.jxc_log_secret (secret)
SELECT replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '')
WHERE NOT EXISTS (SELECT 1 FROM public.jxc_log_secret);
-- The mark of a goods posting of header table `tbl` running in this
-- transaction.
-- (PL/pgSQL, so that its statement is planned once per session.)
DROP FUNCTION IF EXISTS public.jxc_log_own_mark(text);
CREATE FUNCTION public.jxc_log_own_mark(tbl text) RETURNS text
LANGUAGE plpgsql STABLE
AS $fn$
BEGIN
  -- (The log's library keeps the transaction's mark.)
  IF pg_catalog.to_regnamespace('jxc_native') IS NOT NULL THEN
    RETURN jxc_native.own_mark(tbl);
  END IF;
  RETURN (SELECT pg_catalog.lower(tbl) || ':'
                 || pg_catalog.md5(s.secret || ':' || pg_catalog.pg_current_xact_id()::text || ':' || pg_catalog.lower(tbl))
          FROM public.jxc_log_secret s LIMIT 1);
END
$fn$;
-- Whether the statement running on table `t` is a goods posting's own
-- whose row the posting writes itself (the trigger's WHEN): a statement of
-- the server's functions (the functions' owner), while the posting's mark
-- stands, on its header's table or the goods.
CREATE OR REPLACE FUNCTION public.jxc_log_skips(t text) RETURNS boolean
LANGUAGE plpgsql STABLE
AS $fn$
DECLARE
  mark text := pg_catalog.current_setting('jxc.log_posting', true);
BEGIN
  IF mark IS NULL OR mark OPERATOR(pg_catalog.=) '' THEN
    RETURN false;
  END IF;
  -- (The log's library answers the same, without reading the catalogue.)
  IF pg_catalog.to_regnamespace('jxc_native') IS NOT NULL THEN
    RETURN jxc_native.skips(t, mark);
  END IF;
  IF current_user OPERATOR(pg_catalog.<>) (SELECT pg_catalog.pg_get_userbyid(p.proowner) FROM pg_catalog.pg_proc p
                                              WHERE p.oid OPERATOR(pg_catalog.=) 'public.jxc_log_skips(text)'::pg_catalog.regprocedure) THEN
    RETURN false;
  END IF;
  RETURN (t OPERATOR(pg_catalog.=) 'zlspinfo' OR t OPERATOR(pg_catalog.=) pg_catalog.split_part(mark, ':', 1))
         AND mark OPERATOR(pg_catalog.=) public.jxc_log_own_mark(pg_catalog.split_part(mark, ':', 1));
END
$fn$;
-- A new row of table `tbl` (`e`, as to_jsonb gives it) kept for the fold,
-- as the statement triggers keep an insert: what the log's library
-- (jxc.oplog_module) hands over of a document it kept in the backend.
CREATE OR REPLACE FUNCTION public.jxc_log_keep_new(tbl text, e jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  m public.jxc_log_tables;
BEGIN
  SELECT * INTO m FROM public.jxc_log_tables t WHERE t.table_name = jxc_log_keep_new.tbl;
  IF m.table_name IS NULL THEN
    RAISE EXCEPTION 'jxc_log_keep_new: % is not a logged table', tbl;
  END IF;
  INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
  VALUES (m.kind, '', m.table_name, 'rows',
          jsonb_build_array(jsonb_build_array(btrim(coalesce(e ->> m.key_column, '')), NULL::jsonb, e - m.secrets,
                                              to_jsonb(ARRAY(SELECT s FROM unnest(m.secrets) s WHERE coalesce(e ->> s, '') <> '')))));
END
$fn$;
-- The deferred row trigger of the documents' headers where the log's
-- library is loaded: the row of a new document it kept, written at the
-- commit.
CREATE OR REPLACE FUNCTION public.jxc_log_folded() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  IF to_regnamespace('jxc_native') IS NOT NULL THEN
    PERFORM jxc_native.fold(TG_TABLE_NAME::text, NEW.billcode::text);
  END IF;
  RETURN NULL;
END
$fn$;
-- (PL/pgSQL, so that its insert is planned once per session.)
CREATE OR REPLACE FUNCTION public.jxc_log_posting(tbl text, opening boolean, moves jsonb DEFAULT NULL, code text DEFAULT NULL,
                                                  before jsonb DEFAULT NULL, after jsonb DEFAULT NULL,
                                                  moved text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  m public.jxc_log_tables;
BEGIN
  -- What the log's library keeps in the server's process goes to
  -- jxc_log_pending first, so that the test below sees every change made
  -- before.
  IF to_regnamespace('jxc_native') IS NOT NULL THEN
    PERFORM jxc_native.spill();
  END IF;
  IF opening AND code IS NOT NULL
     AND NOT EXISTS (SELECT 1 FROM public.jxc_log_pending p WHERE p.tx = pg_current_xact_id()) THEN
    PERFORM set_config('jxc.log_posting', public.jxc_log_own_mark(jxc_log_posting.tbl), true);
    RETURN;
  END IF;
  -- (Whatever stands in the setting otherwise is no mark: the posting
  -- finds it empty, and gives its moves for the marks.)
  IF coalesce(current_setting('jxc.log_posting', true), '') <> '' THEN
    IF NOT opening AND code IS NOT NULL
       AND current_setting('jxc.log_posting', true) = public.jxc_log_own_mark(jxc_log_posting.tbl) THEN
      PERFORM set_config('jxc.log_posting', '', true);
      IF moves IS NULL AND to_regnamespace('jxc_native') IS NOT NULL THEN
        PERFORM jxc_native.reviewed(lower(jxc_log_posting.tbl), btrim(coalesce(after ->> 'billcode', '')), before, after, moved);
        RETURN;
      END IF;
      SELECT * INTO m FROM public.jxc_log_tables t WHERE t.table_name = lower(jxc_log_posting.tbl);
      PERFORM public.jxc_log_reviewed(m, btrim(coalesce(after ->> 'billcode', '')), before, after, moves, moved);
      RETURN;
    END IF;
    PERFORM set_config('jxc.log_posting', '', true);
  END IF;
  INSERT INTO public.jxc_log_pending (kind, key, tbl, role, new)
  VALUES ('', '', lower(jxc_log_posting.tbl), CASE WHEN opening THEN 'posting' ELSE 'posted' END, moves);
END
$fn$;

-- Whether a goods posting is running in this transaction (its start kept,
-- its end not yet): the goods it moves are in its moves.
CREATE OR REPLACE FUNCTION public.jxc_log_goods_posting() RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
BEGIN
  RETURN coalesce((SELECT p.role = 'posting' AND p.tbl = ANY (ARRAY['ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd'])
                   FROM public.jxc_log_pending p
                   WHERE p.tx = pg_current_xact_id() AND p.role IN ('posting', 'posted')
                   ORDER BY p.seq DESC LIMIT 1), false);
END
$fn$;

-- The row of one object (`obj_kind`, `obj_key`) from what the transaction kept of
-- it (`list`, in the order it was kept).
CREATE OR REPLACE FUNCTION public.jxc_log_object(obj_kind text, obj_key text, list jsonb) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  m public.jxc_log_tables;
  lm public.jxc_log_tables;
  sm public.jxc_log_tables;
  e jsonb;
  own boolean := false;
  before jsonb;
  after jsonb;
  secrets text[] := '{}';
  line_table text;
  olds jsonb := '[]';
  news jsonb := '[]';
  strip text[];
  l record;
  c text;
  label text;
  det jsonb := '[]';
  moves_text text;
  born_text text;
  body text;
  born boolean := false;
  sides boolean := false;
  action text;
  name text;
  bt text;
BEGIN
  SELECT * INTO m FROM public.jxc_log_tables t WHERE t.table_name = lower(obj_kind);
  FOR e IN SELECT value FROM jsonb_array_elements(list) LOOP
    IF e ->> 'role' = 'own' THEN
      -- Each column as it was before the first change of the transaction
      -- and after the last (an update keeps only the columns it changed).
      IF NOT own THEN
        before := nullif(e -> 'old', 'null');
        own := true;
      ELSIF before IS NOT NULL THEN
        before := coalesce(nullif(e -> 'old', 'null'), '{}') || before;
      END IF;
      after := CASE WHEN nullif(e -> 'new', 'null') IS NULL THEN NULL ELSE coalesce(after, '{}') || (e -> 'new') END;
      secrets := secrets || ARRAY(SELECT jsonb_array_elements_text(coalesce(nullif(e -> 'secrets', 'null'), '[]')));
    ELSIF e ->> 'role' = 'lines' THEN
      line_table := e ->> 'tbl';
      olds := olds || coalesce(nullif(e -> 'old', 'null'), '[]');
      news := news || coalesce(nullif(e -> 'new', 'null'), '[]');
    ELSIF e ->> 'role' = 'moves' THEN
      moves_text := nullif(concat_ws(',', moves_text, e ->> 'text'), '');
    ELSIF e ->> 'role' = 'side' THEN
      sides := true;
    END IF;
  END LOOP;

  -- A document stored new (the first thing kept of it the insert of its
  -- header): its lines as they stand at commit, all of them added (what the
  -- transaction did to them before is no matter).
  born := own AND before IS NULL
          AND lower(obj_kind) = ANY (ARRAY['ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd', 'sxsk', 'jhfk', 'srdj', 'zcdj']);
  IF born THEN
    line_table := lower(obj_kind) || '_2';
    olds := '[]';
    SELECT string_agg(format('{"field":%s,"old":"","new":"新增明细"}', to_json(btrim(coalesce(bl.c, '')))), ','
                      ORDER BY lower(btrim(coalesce(bl.c, ''))))
      INTO born_text
    FROM (
      SELECT x.spcode::text FROM public.ckjh_2 x WHERE line_table = 'ckjh_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.ckth_2 x WHERE line_table = 'ckth_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.sxch_2 x WHERE line_table = 'sxch_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.sxth_2 x WHERE line_table = 'sxth_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.sprk_2 x WHERE line_table = 'sprk_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.spck_2 x WHERE line_table = 'spck_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.spcode::text FROM public.kcpd_2 x WHERE line_table = 'kcpd_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.busbillcode::text FROM public.sxsk_2 x WHERE line_table = 'sxsk_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.busbillcode::text FROM public.jhfk_2 x WHERE line_table = 'jhfk_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.feename::text FROM public.srdj_2 x WHERE line_table = 'srdj_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      UNION ALL SELECT x.feename::text FROM public.zcdj_2 x WHERE line_table = 'zcdj_2' AND x.billcode OPERATOR(public.=) obj_key::public.citext
    ) AS bl (c);
    line_table := NULL;
  END IF;

  -- The object's own fields: those that changed, in the schema's order.
  IF before IS NOT NULL OR after IS NOT NULL THEN
    SELECT coalesce(jsonb_agg(jsonb_build_array(f.name, f.o, f.n) ORDER BY f.i), '[]') INTO det
    FROM (SELECT coalesce(m.spell ->> k.c, k.c) AS name, coalesce(s.i, 1000 + k.i) AS i,
                 public.jxc_log_text(m, k.c, before -> k.c) AS o, public.jxc_log_text(m, k.c, after -> k.c) AS n
          FROM jsonb_object_keys(coalesce(after, '{}') || coalesce(before, '{}')) WITH ORDINALITY AS k (c, i)
          LEFT JOIN unnest(string_to_array(lower(m.spelled), ' ')) WITH ORDINALITY AS s (c, i) ON s.c = k.c
          WHERE (before -> k.c) IS DISTINCT FROM (after -> k.c) AND k.c <> ALL (m.secrets)) f
    WHERE f.o <> f.n;
    -- The secrets: that they changed, never what they are.
    det := det || coalesce((SELECT jsonb_agg(jsonb_build_array(coalesce(m.spell ->> x.s, x.s), '', '已修改')
                                             ORDER BY array_position(m.secrets, x.s))
                            FROM (SELECT DISTINCT s FROM unnest(secrets) s) x), '[]');
  END IF;

  -- (The details from here on as the log's text, each part in its turn.)
  body := concat_ws(',', public.jxc_log_parts(det), born_text);
  det := '[]';

  -- The lines: those stored again unchanged (whatever their line number)
  -- are no change; one whose line key stays gives its changed columns.
  IF line_table IS NOT NULL THEN
    SELECT * INTO lm FROM public.jxc_log_tables t WHERE t.table_name = line_table;
    strip := ARRAY[lm.key_column, 'sh'];
  END IF;
  IF line_table IS NOT NULL AND lm.table_name <> 'zlusermodule' AND (olds = '[]' OR news = '[]') THEN
    -- Lines only added (a new document) or only removed.
    SELECT det || coalesce(jsonb_agg(jsonb_build_array(btrim(coalesce(v ->> lm.line_key, '')),
                                                       CASE WHEN olds = '[]' THEN '' ELSE '删除明细' END,
                                                       CASE WHEN olds = '[]' THEN '新增明细' ELSE '' END)
                                     ORDER BY lower(btrim(coalesce(v ->> lm.line_key, '')))), '[]')
      INTO det FROM jsonb_array_elements(CASE WHEN olds = '[]' THEN news ELSE olds END) v;
  ELSIF line_table IS NOT NULL THEN
    WITH r AS (SELECT v FROM (SELECT v - strip AS v FROM jsonb_array_elements(olds) v
                                EXCEPT ALL SELECT v - strip FROM jsonb_array_elements(news) v) x),
           a AS (SELECT v FROM (SELECT v - strip AS v FROM jsonb_array_elements(news) v
                                EXCEPT ALL SELECT v - strip FROM jsonb_array_elements(olds) v) x),
           rk AS (SELECT v, lower(btrim(coalesce(v ->> lm.line_key, ''))) AS k,
                         row_number() OVER (PARTITION BY lower(btrim(coalesce(v ->> lm.line_key, ''))) ORDER BY v::text) AS n
                  FROM r),
           ak AS (SELECT v, lower(btrim(coalesce(v ->> lm.line_key, ''))) AS k,
                         row_number() OVER (PARTITION BY lower(btrim(coalesce(v ->> lm.line_key, ''))) ORDER BY v::text) AS n
                  FROM a),
           pr AS (SELECT rk.v AS ov, ak.v AS nv, coalesce(rk.k, ak.k) AS k, coalesce(rk.n, ak.n) AS n,
                         btrim(coalesce(coalesce(ak.v, rk.v) ->> lm.line_key, '')) AS label
                  FROM rk FULL JOIN ak ON rk.k = ak.k AND rk.n = ak.n),
      -- A rights row: its page and name, given (1) or not; the rights
      -- stored again unchanged are no change.
      d AS (
      SELECT pr.k, pr.n, 0 AS i,
             jsonb_build_array(coalesce((SELECT btrim(f.modulechname::text) || '/' FROM public.zlfunmodule f
                                         WHERE f.mainkey = (coalesce(pr.nv, pr.ov) ->> 'upkey')::integer
                                           AND coalesce((coalesce(pr.nv, pr.ov) ->> 'upkey')::integer, 0) <> 0), '')
                               || coalesce(btrim(coalesce(pr.nv, pr.ov) ->> 'modulechname'), coalesce(pr.nv, pr.ov) ->> 'mainkey'),
                               coalesce(pr.ov ->> 'canpop', ''), coalesce(pr.nv ->> 'canpop', '')) AS e
      FROM pr WHERE lm.table_name = 'zlusermodule' AND coalesce(pr.ov ->> 'canpop', '0') <> coalesce(pr.nv ->> 'canpop', '0')
      UNION ALL
      SELECT pr.k, pr.n, 0, jsonb_build_array(pr.label, '', '新增明细') FROM pr
      WHERE lm.table_name <> 'zlusermodule' AND pr.ov IS NULL
      UNION ALL
      SELECT pr.k, pr.n, 0, jsonb_build_array(pr.label, '删除明细', '') FROM pr
      WHERE lm.table_name <> 'zlusermodule' AND pr.nv IS NULL
      UNION ALL
      SELECT pr.k, pr.n, coalesce(array_position(string_to_array(lower(lm.spelled), ' '), c.c), 1000),
             jsonb_build_array(pr.label || ':' || coalesce(lm.spell ->> c.c, c.c), f.o, f.n)
      FROM pr CROSS JOIN LATERAL jsonb_object_keys(pr.nv || pr.ov) AS c (c)
      CROSS JOIN LATERAL (SELECT public.jxc_log_text(lm, c.c, pr.ov -> c.c) AS o, public.jxc_log_text(lm, c.c, pr.nv -> c.c) AS n) f
      WHERE lm.table_name <> 'zlusermodule' AND pr.ov IS NOT NULL AND pr.nv IS NOT NULL
        AND (pr.ov -> c.c) IS DISTINCT FROM (pr.nv -> c.c) AND f.o <> f.n
    )
    SELECT det || coalesce(jsonb_agg(d.e ORDER BY d.k, d.n, d.i), '[]') INTO det FROM d;
  END IF;

  -- What a review moved: per goods, document, partner or account, the
  -- columns that changed; a settled document under its number.
  IF sides THEN
    det := det || coalesce((
      WITH x AS (SELECT e2 ->> 'tbl' AS tbl, e2 ->> 'rowkey' AS rowkey, coalesce(nullif(e2 -> 'old', 'null'), '{}') AS o,
                        coalesce(nullif(e2 -> 'new', 'null'), '{}') AS n, (e2 ->> 'seq')::integer AS seq
                 FROM jsonb_array_elements(list) e2 WHERE e2 ->> 'role' = 'side'),
           v AS (SELECT x.tbl, x.rowkey, lower(x.rowkey) AS rk, x.seq, k.c, x.o -> k.c AS ov, x.n -> k.c AS nv
                 FROM x CROSS JOIN LATERAL jsonb_object_keys(x.o || x.n) AS k (c)),
           fo AS (SELECT DISTINCT ON (v.tbl, v.rk, v.c) v.tbl, v.rowkey, v.rk, v.c, v.ov FROM v WHERE v.ov IS NOT NULL
                  ORDER BY v.tbl, v.rk, v.c, v.seq),
           ln AS (SELECT DISTINCT ON (v.tbl, v.rk, v.c) v.tbl, v.rowkey, v.rk, v.c, v.nv FROM v WHERE v.nv IS NOT NULL
                  ORDER BY v.tbl, v.rk, v.c, v.seq DESC),
           g AS (SELECT coalesce(fo.tbl, ln.tbl) AS tbl, coalesce(fo.rowkey, ln.rowkey) AS rowkey, coalesce(fo.c, ln.c) AS c,
                        fo.ov AS o, ln.nv AS n
                 FROM fo FULL JOIN ln ON fo.tbl = ln.tbl AND fo.rk = ln.rk AND fo.c = ln.c)
      SELECT jsonb_agg(jsonb_build_array(CASE WHEN t.key_column = 'billcode' AND g.c = 'getedmoney' THEN g.rowkey
                                              ELSE g.rowkey || ':' || coalesce(t.spell ->> g.c, g.c) END,
                                         public.jxc_log_text(t, g.c, g.o), public.jxc_log_text(t, g.c, g.n))
                       ORDER BY g.tbl, lower(g.rowkey), coalesce(array_position(string_to_array(lower(t.spelled), ' '), g.c), 1000))
      FROM g JOIN public.jxc_log_tables t ON t.table_name = g.tbl
      WHERE public.jxc_log_text(t, g.c, g.o) <> public.jxc_log_text(t, g.c, g.n)), '[]');
  END IF;
  body := nullif(concat_ws(',', nullif(body, ''), public.jxc_log_parts(det), moves_text), '');

  IF before IS NULL AND after IS NOT NULL THEN
    action := '新增';
  ELSIF before IS NOT NULL AND after IS NULL THEN
    action := '删除';
  ELSIF before IS NOT NULL THEN
    action := public.jxc_log_changed(m, before, after);
  ELSIF own AND body IS NULL THEN
    RETURN; -- stored and removed again in the same transaction
  ELSIF line_table = 'zlusermodule' THEN
    action := '授权';
  ELSE
    action := '修改';
  END IF;
  IF body IS NULL AND action IN ('修改', '授权') THEN
    RETURN;
  END IF;

  bt := coalesce(after, before) ->> 'billtype';
  name := CASE WHEN m.table_name = 'ysyfmoney' THEN CASE WHEN bt = '2' THEN '预付款单' ELSE '预收款单' END
               WHEN m.table_name = 'zlinitmoney' THEN CASE WHEN bt = '2' THEN '期初应付款' ELSE '期初应收款' END
               ELSE m.kind_name END;
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(), left(public.jxc_operator_name(), 50), left(btrim(action || ' ' || name || ' ' || obj_key), 50),
          left(m.kind, 20), left(obj_key, 50), action, public.jxc_log_host(), public.jxc_log_joined(body));
END
$fn$;

-- The initialisation's counts, into the program's 初始化 row of this
-- transaction where it fits, else a row of their own.
CREATE OR REPLACE FUNCTION public.jxc_log_cleared(list jsonb) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  det jsonb;
  counts text;
  id integer;
  d text;
BEGIN
  SELECT jsonb_agg(jsonb_build_array(CASE WHEN t.line_key IS NOT NULL AND t.table_name <> 'zlusermodule' THEN t.kind || '_2'
                                          ELSE t.kind END, x.value ->> 'new', '0') ORDER BY (x.value ->> 'seq')::bigint)
    INTO det
    FROM jsonb_array_elements(list) x JOIN public.jxc_log_tables t ON t.table_name = x.value ->> 'tbl';
  counts := public.jxc_log_detail(det);
  SELECT s.iid, s.sdetail INTO id, d FROM public.syslog s
   WHERE s.xmin = pg_current_xact_id()::xid AND s.skind = 'System' AND s.saction = '初始化'
   ORDER BY s.iid DESC LIMIT 1;
  IF id IS NOT NULL AND length(coalesce(d, '')) + length(counts) < 20000 THEN
    UPDATE public.syslog SET sdetail = CASE WHEN coalesce(btrim(d), '') IN ('', '[]') THEN counts
                                            ELSE left(btrim(d), length(btrim(d)) - 1) || ',' || substr(counts, 2) END
     WHERE iid = id;
    RETURN;
  END IF;
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(), left(public.jxc_operator_name(), 50), '初始化 清空数据', 'System', '', '初始化',
          public.jxc_log_host(), counts);
END
$fn$;

-- The row of one record or document stored new (`obj_key`, its row
-- `after`) in a transaction that changed nothing else, in one statement:
-- as jxc_log_object writes it (its fields that are not empty in the
-- schema's order; a document's lines as they stand, each line's key as
-- 新增明细). Not for a table with secrets. Called by the fold only, under
-- its settings.
CREATE OR REPLACE FUNCTION public.jxc_log_stored(m public.jxc_log_tables, obj_key text, after jsonb) RETURNS void
LANGUAGE plpgsql
AS $fn$
DECLARE
  fields text;
  lines text;
  name text := m.kind_name;
BEGIN
  SELECT string_agg(format('{"field":%s,"old":"","new":%s}', to_json(coalesce(m.spell ->> e.c, e.c)), to_json(x.v)), ','
                    ORDER BY coalesce((m.places ->> e.c)::integer, 1000 + e.i))
    INTO fields
    FROM jsonb_each(after) WITH ORDINALITY AS e (c, v, i)
    CROSS JOIN LATERAL (SELECT public.jxc_log_text(m, e.c, e.v) AS v) x
   WHERE x.v <> '';
  IF m.table_name IN ('ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd', 'sxsk', 'jhfk', 'srdj', 'zcdj') THEN
    SELECT string_agg(format('{"field":%s,"old":"","new":"新增明细"}', to_json(btrim(coalesce(bl.c, '')))), ','
                      ORDER BY lower(btrim(coalesce(bl.c, ''))))
      INTO lines
      FROM (
        SELECT x.spcode::text FROM public.ckjh_2 x WHERE m.table_name = 'ckjh' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.ckth_2 x WHERE m.table_name = 'ckth' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.sxch_2 x WHERE m.table_name = 'sxch' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.sxth_2 x WHERE m.table_name = 'sxth' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.sprk_2 x WHERE m.table_name = 'sprk' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.spck_2 x WHERE m.table_name = 'spck' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.spcode::text FROM public.kcpd_2 x WHERE m.table_name = 'kcpd' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.busbillcode::text FROM public.sxsk_2 x WHERE m.table_name = 'sxsk' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.busbillcode::text FROM public.jhfk_2 x WHERE m.table_name = 'jhfk' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.feename::text FROM public.srdj_2 x WHERE m.table_name = 'srdj' AND x.billcode OPERATOR(public.=) obj_key::public.citext
        UNION ALL SELECT x.feename::text FROM public.zcdj_2 x WHERE m.table_name = 'zcdj' AND x.billcode OPERATOR(public.=) obj_key::public.citext
      ) AS bl (c);
  ELSIF m.table_name = 'ysyfmoney' THEN
    name := CASE WHEN after ->> 'billtype' = '2' THEN '预付款单' ELSE '预收款单' END;
  ELSIF m.table_name = 'zlinitmoney' THEN
    name := CASE WHEN after ->> 'billtype' = '2' THEN '期初应付款' ELSE '期初应收款' END;
  END IF;
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(),
          left(coalesce((SELECT btrim(u.username::text) FROM public.zluserinfo u
                         JOIN public.jxc_operator_logins l ON lower(l.usercode) = lower(btrim(u.usercode::text))
                         WHERE l.role_name = session_user
                         ORDER BY u.usercode LIMIT 1), session_user::text), 50),
          left(btrim('新增 ' || name || ' ' || obj_key), 50), left(m.kind, 20), left(obj_key, 50), '新增',
          public.jxc_log_host(), public.jxc_log_joined(nullif(concat_ws(',', fields, lines), '')));
END
$fn$;

-- A goods posting's moves as the details show them: per goods (`codes`,
-- unique whatever the case) its stock (`n0` → `n1`), then its cost (`p0` →
-- `p1`), where they moved.
CREATE OR REPLACE FUNCTION public.jxc_log_moved(codes text[], n0 numeric[], n1 numeric[], p0 numeric[], p1 numeric[])
RETURNS text
LANGUAGE plpgsql IMMUTABLE
AS $fn$
BEGIN
  IF to_regnamespace('jxc_native') IS NOT NULL THEN
    RETURN jxc_native.moved(codes, n0, n1, p0, p1);
  END IF;
  RETURN (
    -- (Joined by || and scaled by a product, not format() and a division:
    -- a sixth less for a posting's fifty goods.)
    SELECT string_agg(concat_ws(',',
                                CASE WHEN x.c0 <> x.c1 THEN '{"field":' || to_json(x.c || ':SpCount')::text || ',"old":"'
                                                            || (x.c0 * 0.0001)::numeric(38, 4)::text || '","new":"'
                                                            || (x.c1 * 0.0001)::numeric(38, 4)::text || '"}' END,
                                CASE WHEN x.q0 <> x.q1 THEN '{"field":' || to_json(x.c || ':SpCosPrice')::text || ',"old":"'
                                                            || (x.q0 * 0.0001)::numeric(38, 4)::text || '","new":"'
                                                            || (x.q1 * 0.0001)::numeric(38, 4)::text || '"}' END),
                      ',' ORDER BY lower(x.c))
    FROM unnest(codes, n0, n1, p0, p1) AS x (c, c0, c1, q0, q1)
    WHERE x.c0 <> x.c1 OR x.q0 <> x.q1);
END
$fn$;

DROP FUNCTION IF EXISTS public.jxc_log_reviewed(public.jxc_log_tables, text, jsonb, jsonb, jsonb);
-- The row of a review or un-review (`obj_key`, its header's columns that
-- changed `before` and `after`, the goods posting's `moves`) whose posting
-- changed nothing else, in one statement: as jxc_log_object writes it.
-- Called by the fold and at a goods posting's end (jxc_log_posting); where
-- the log's library is loaded, the posting's end writes it there.
CREATE OR REPLACE FUNCTION public.jxc_log_reviewed(m public.jxc_log_tables, obj_key text, before jsonb, after jsonb,
                                                   moves jsonb, moves_text text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql
AS $fn$
DECLARE
  fields text;
  moved text := moves_text;
  action text;
  bt text := coalesce(after, before) ->> 'billtype';
BEGIN
  SELECT string_agg(format('{"field":%s,"old":%s,"new":%s}', to_json(coalesce(m.spell ->> k.c, k.c)), to_json(f.o), to_json(f.n)), ','
                    ORDER BY coalesce((m.places ->> k.c)::integer, 1000 + k.i))
    INTO fields
    FROM jsonb_object_keys(after || before) WITH ORDINALITY AS k (c, i)
    CROSS JOIN LATERAL (SELECT public.jxc_log_text(m, k.c, before -> k.c) AS o, public.jxc_log_text(m, k.c, after -> k.c) AS n) f
   WHERE (before -> k.c) IS DISTINCT FROM (after -> k.c) AND f.o <> f.n;
  IF moves IS NOT NULL AND moved IS NULL THEN
    SELECT public.jxc_log_moved(array_agg(v ->> 0), array_agg((v ->> 1)::numeric), array_agg((v ->> 2)::numeric),
                                array_agg((v ->> 3)::numeric), array_agg((v ->> 4)::numeric))
      INTO moved
      FROM jsonb_array_elements(moves) v;
  END IF;
  action := public.jxc_log_changed(m, before, after);
  IF fields IS NULL AND moved IS NULL AND action = '修改' THEN
    RETURN;
  END IF;
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(),
          left(coalesce((SELECT btrim(u.username::text) FROM public.zluserinfo u
                         JOIN public.jxc_operator_logins l ON lower(l.usercode) = lower(btrim(u.usercode::text))
                         WHERE l.role_name = session_user
                         ORDER BY u.usercode LIMIT 1), session_user::text), 50),
          left(btrim(action || ' ' || CASE WHEN m.table_name = 'ysyfmoney' THEN CASE WHEN bt = '2' THEN '预付款单' ELSE '预收款单' END
                                           WHEN m.table_name = 'zlinitmoney' THEN CASE WHEN bt = '2' THEN '期初应付款' ELSE '期初应收款' END
                                           ELSE m.kind_name END || ' ' || obj_key), 50),
          left(m.kind, 20), left(obj_key, 50), action, public.jxc_log_host(),
          public.jxc_log_joined(nullif(concat_ws(',', fields, moved), '')));
END
$fn$;

-- The fold at commit (a deferred constraint trigger on jxc_log_pending,
-- queued by the transaction's first kept row): what the transaction kept,
-- one row per object in the order of its first change. A firing that
-- finds nothing (the fold ran already) does nothing.
CREATE OR REPLACE FUNCTION public.jxc_log_fold() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
AS $fn$
DECLARE
  e record;
  r jsonb;
  ents jsonb[] := '{}';
  ord integer := 0;
  p_tbl text;
  p_kind text;
  p_key text;
  o record;
  kept public.jxc_log_pending[];
  t public.jxc_log_tables;
BEGIN
  WITH d AS (DELETE FROM public.jxc_log_pending WHERE tx = pg_current_xact_id() RETURNING *)
  SELECT array_agg(d ORDER BY d.seq) INTO kept FROM d;
  IF kept IS NULL THEN
    RETURN NULL;
  END IF;
  -- One row stored new and nothing else (a document saved new with its
  -- lines, a record added): its row in one statement, as jxc_log_object
  -- writes it.
  IF cardinality(kept) = 1 AND kept[1].role = 'rows' AND jsonb_array_length(kept[1].new) = 1
     AND jsonb_typeof(kept[1].new -> 0 -> 1) = 'null' THEN
    SELECT * INTO t FROM public.jxc_log_tables x WHERE x.table_name = lower(kept[1].kind);
    IF t.secrets = '{}' THEN
      PERFORM public.jxc_log_stored(t, kept[1].new -> 0 ->> 0, kept[1].new -> 0 -> 2);
      RETURN NULL;
    END IF;
  END IF;
  -- A review or un-review that moved nothing but its header and the stock
  -- and cost of its goods: its row in one statement.
  IF cardinality(kept) = 3 AND kept[1].role = 'posting' AND kept[2].role = 'rows' AND kept[3].role = 'posted'
     AND kept[2].tbl = kept[1].tbl AND jsonb_array_length(kept[2].new) = 1
     AND jsonb_typeof(kept[2].new -> 0 -> 1) = 'object' AND jsonb_typeof(kept[2].new -> 0 -> 2) = 'object' THEN
    SELECT * INTO t FROM public.jxc_log_tables x WHERE x.table_name = lower(kept[2].kind);
    IF t.secrets = '{}' THEN
      PERFORM public.jxc_log_reviewed(t, kept[2].new -> 0 ->> 0, kept[2].new -> 0 -> 1, kept[2].new -> 0 -> 2, kept[3].new);
      RETURN NULL;
    END IF;
  END IF;
  FOR e IN SELECT * FROM unnest(kept) ORDER BY seq LOOP
    IF e.role = 'posting' THEN
      p_tbl := e.tbl;
      p_kind := NULL;
      p_key := NULL;
    ELSIF e.role = 'posted' THEN
      IF p_key IS NOT NULL AND e.new IS NOT NULL THEN
        -- The goods posting's moves, as the details show them.
        ord := ord + 1;
        ents := array_append(ents, jsonb_build_object('kind', p_kind, 'key', p_key, 'tbl', 'zlspinfo', 'role', 'moves',
                                                      'seq', ord, 'text', (
          SELECT public.jxc_log_moved(array_agg(v ->> 0), array_agg((v ->> 1)::numeric), array_agg((v ->> 2)::numeric),
                                      array_agg((v ->> 3)::numeric), array_agg((v ->> 4)::numeric))
          FROM jsonb_array_elements(e.new) v)));
      END IF;
      p_tbl := NULL;
    ELSIF e.role <> 'rows' THEN
      ord := ord + 1;
      ents := array_append(ents, jsonb_build_object('kind', e.kind, 'key', e.key, 'tbl', e.tbl, 'role', e.role,
                                                    'old', e.old, 'new', e.new, 'seq', ord));
    ELSE
      FOR r IN SELECT x FROM jsonb_array_elements(e.new) x LOOP
        ord := ord + 1;
        IF p_tbl IS NOT NULL AND e.tbl = p_tbl AND p_key IS NULL THEN
          -- The posting's flip of its own header.
          p_kind := e.kind;
          p_key := r ->> 0;
        ELSIF p_key IS NOT NULL THEN
          -- A move of the posting: part of its row.
          ents := array_append(ents, jsonb_build_object('kind', p_kind, 'key', p_key, 'tbl', e.tbl, 'role', 'side',
                                                        'rowkey', r ->> 0, 'old', r -> 1, 'new', r -> 2, 'seq', ord));
          CONTINUE;
        END IF;
        ents := array_append(ents, jsonb_build_object('kind', e.kind, 'key', r ->> 0, 'tbl', e.tbl, 'role', 'own',
                                                      'old', r -> 1, 'new', r -> 2, 'secrets', r -> 3, 'seq', ord));
      END LOOP;
    END IF;
  END LOOP;
  FOR o IN SELECT (array_agg(x ->> 'kind' ORDER BY (x ->> 'seq')::integer))[1] AS kind,
                  (array_agg(x ->> 'key' ORDER BY (x ->> 'seq')::integer))[1] AS key,
                  jsonb_agg(x ORDER BY (x ->> 'seq')::integer) AS list
           FROM unnest(ents) x
           GROUP BY x ->> 'kind', lower(x ->> 'key') ORDER BY min((x ->> 'seq')::integer) LOOP
    IF o.kind = 'System' THEN
      PERFORM public.jxc_log_cleared(o.list);
    ELSE
      PERFORM public.jxc_log_object(o.kind, o.key, o.list);
    END IF;
  END LOOP;
  RETURN NULL;
END
$fn$;

-- The events that only the program knows, written as they happen in the
-- caller's transaction with the operator, the server's time and the
-- workstation: never a change of a table, which the server logs itself.
-- The listing login (before an operator's login) writes failed logins
-- only. `detail`: a JSON array of {"field", "old", "new"} or empty.
-- Returns the row's iID.
CREATE OR REPLACE FUNCTION public.jxc_log_event(kind text, key text, action text, note text, detail text)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  a text := btrim(coalesce(action, ''));
  d jsonb;
  det jsonb;
  id integer;
BEGIN
  IF a <> ALL (ARRAY['登录', '登录失败', '退出', '锁定', '解锁', '打印', '导出', '备份', '恢复', '压缩', '执行SQL',
                     '导入', '设置', '初始化', '重算库存', '设置成本价', '更新余额']) THEN
    RAISE EXCEPTION '“%”不是程序可以记录的事件：表的改动由服务器自己记录。', a USING ERRCODE = '42501';
  END IF;
  IF public.jxc_operator_code() IS NULL AND NOT public.jxc_is_owner() AND a <> '登录失败' THEN
    RAISE EXCEPTION '只有操作员才能记录“%”。', a USING ERRCODE = '42501';
  END IF;
  BEGIN
    d := coalesce(nullif(btrim(coalesce(detail, '')), ''), '[]')::jsonb;
  EXCEPTION WHEN others THEN
    RAISE EXCEPTION '日志的明细不是 JSON。' USING ERRCODE = '22023';
  END;
  IF jsonb_typeof(d) <> 'array' OR EXISTS (SELECT 1 FROM jsonb_array_elements(d) x WHERE jsonb_typeof(x) <> 'object') THEN
    RAISE EXCEPTION '日志的明细应当是 {"field", "old", "new"} 的数组。' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(jsonb_agg(jsonb_build_array(x ->> 'field', x ->> 'old', x ->> 'new') ORDER BY i), '[]') INTO det
    FROM jsonb_array_elements(d) WITH ORDINALITY AS t (x, i);
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(), left(public.jxc_operator_name(), 50),
          left(coalesce(nullif(btrim(coalesce(note, '')), ''), btrim(a || ' ' || coalesce(key, ''))), 50),
          left(coalesce(nullif(btrim(coalesce(kind, '')), ''), 'System'), 20), left(btrim(coalesce(key, '')), 50), a,
          public.jxc_log_host(), public.jxc_log_detail(det))
  RETURNING iid INTO id;
  RETURN id;
END
$fn$;

-- 清空 of the log: for admin, the owner, or an operator whose rights row of
-- the log page (mmLog) is allowed. Every row goes; one row then says who
-- cleared how many. Returns that count.
CREATE OR REPLACE FUNCTION public.jxc_clear_log() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  code text := public.jxc_operator_code();
  n integer;
BEGIN
  IF NOT (public.jxc_is_owner() OR lower(btrim(coalesce(code, ''))) = 'admin'
          OR EXISTS (SELECT 1 FROM public.zlusermodule
                     WHERE lower(usercode::text) = lower(btrim(code)) AND btrim(moduleenname::text) = 'mmLog'
                       AND canpop = 1)) THEN
    RAISE EXCEPTION '没有清空系统日志的权限。' USING ERRCODE = '42501';
  END IF;
  DELETE FROM public.syslog;
  GET DIAGNOSTICS n = ROW_COUNT;
  INSERT INTO public.syslog (ddate, susername, snote, skind, skey, saction, shost, sdetail)
  VALUES (public.jxc_log_now(), left(public.jxc_operator_name(), 50), left(format('清空日志 共 %s 条', n), 50), 'System',
          '', '清空日志', public.jxc_log_host(),
          public.jxc_log_detail(jsonb_build_array(jsonb_build_array('SysLog', n::text, '0'))));
  RETURN n;
END
$fn$;

DO $$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['jxc_log_now()', 'jxc_log_host()', 'jxc_log_text(public.jxc_log_tables, text, jsonb)',
                           'jxc_log_changed(public.jxc_log_tables, jsonb, jsonb)',
                           'jxc_log_detail(jsonb)', 'jxc_log_parts(jsonb)', 'jxc_log_joined(text)', 'jxc_log_capture()',
                           'jxc_log_posting(text, boolean, jsonb, text, jsonb, jsonb, text)', 'jxc_log_own_mark(text)',
                           'jxc_log_goods_posting()', 'jxc_log_first()',
                           'jxc_log_object(text, text, jsonb)', 'jxc_log_stored(public.jxc_log_tables, text, jsonb)',
                           'jxc_log_reviewed(public.jxc_log_tables, text, jsonb, jsonb, jsonb, text)',
                           'jxc_log_moved(text[], numeric[], numeric[], numeric[], numeric[])',
                           'jxc_log_cleared(jsonb)', 'jxc_log_fold()', 'jxc_log_keep_new(text, jsonb)',
                           'jxc_log_folded()',
                           'jxc_log_event(text, text, text, text, text)', 'jxc_clear_log()'] LOOP
    EXECUTE format('ALTER FUNCTION public.%s OWNER TO CURRENT_USER', f);
    EXECUTE format('REVOKE ALL ON FUNCTION public.%s FROM PUBLIC', f);
  END LOOP;
END
$$;
-- Every statement on a goods posting's tables asks jxc_log_skips: the
-- operators may call it.
ALTER FUNCTION public.jxc_log_skips(text) OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_log_secret OWNER TO CURRENT_USER;
REVOKE ALL ON public.jxc_log_secret FROM PUBLIC;
ALTER TABLE public.jxc_log_tables OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_log_pending OWNER TO CURRENT_USER;
REVOKE ALL ON public.jxc_log_tables, public.jxc_log_pending FROM PUBLIC;

-- A posting's details run to many thousands of characters: lz4 stores
-- them at a quarter of the default compression's cost, where the server
-- has it (the rows stored before keep theirs; backups carry no compression,
-- see backup_account_set.sql).
DO $$
BEGIN
  IF current_setting('server_version_num')::integer >= 140000
     AND EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = 'public.syslog'::regclass AND a.attname = 'sdetail'
                                                 AND a.attcompression <> 'l') THEN
    ALTER TABLE public.syslog ALTER COLUMN sdetail SET COMPRESSION lz4;
  END IF;
EXCEPTION WHEN feature_not_supported OR insufficient_privilege THEN
  RAISE NOTICE '操作日志：明细的压缩方式未改（%）', SQLERRM;
END
$$;

-- The fold at commit.
DROP TRIGGER IF EXISTS jxc_log_fold ON public.jxc_log_pending;
CREATE CONSTRAINT TRIGGER jxc_log_fold AFTER INSERT ON public.jxc_log_pending
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.first) EXECUTE FUNCTION public.jxc_log_fold();
ALTER TABLE public.jxc_log_pending ENABLE ALWAYS TRIGGER jxc_log_fold;

-- The triggers of the logged tables, firing in every replication mode; the
-- log read by the operators, written by the server's functions only.
-- The log's library (src/server/oplog_module.c) where the installer names
-- it in jxc.oplog_module and the server loads it (a superuser's install on
-- the server's own machine): a new document's save kept in the server's
-- process, its row written in one statement at the commit. Without it, or
-- when it does not load, the PL/pgSQL above keeps and folds everything; the
-- rows are the same either way.
DO $$
DECLARE
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  ops name := public.jxc_login_role('operators');
  lst text := nullif(current_setting('jxc.list_role', true), '');
  lib text := nullif(current_setting('jxc.oplog_module', true), '');
  t text;
  seq text;
BEGIN
  FOR t IN SELECT table_name FROM public.jxc_log_tables WHERE to_regclass(format('public.%I', table_name)) IS NOT NULL LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_log_inserted ON public.%I', t);
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_log_updated ON public.%I', t);
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_log_deleted ON public.%I', t);
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_log_folded ON public.%I', t);
  END LOOP;
  IF lib IS NOT NULL AND left(lib, 1) <> '/' THEN
    RAISE WARNING '操作日志：库的路径 % 不是绝对路径，改用服务器脚本记录', lib;
    lib := NULL;
  END IF;
  -- The library's functions in a schema of their own, which the account
  -- set's backups leave out (backup_account_set.sql): a restored copy, made
  -- by the program's role, logs through the PL/pgSQL alone until the set-up
  -- loads the library again.
  BEGIN
    DROP SCHEMA IF EXISTS jxc_native CASCADE;
  EXCEPTION WHEN insufficient_privilege THEN
    RAISE WARNING '操作日志：库的函数由另一位管理员装入（%），未改动', SQLERRM;
    lib := NULL;
  END;
  IF lib IS NOT NULL THEN
    BEGIN
      CREATE SCHEMA jxc_native;
      EXECUTE format('CREATE FUNCTION jxc_native.keep_new(text, jsonb) RETURNS boolean LANGUAGE C STRICT '
                     'AS %L, %L', lib, 'jxc_native_keep_new');
      EXECUTE format('CREATE FUNCTION jxc_native.lines_kept(text, text[]) RETURNS boolean LANGUAGE C STRICT '
                     'AS %L, %L', lib, 'jxc_native_lines_kept');
      EXECUTE format('CREATE FUNCTION jxc_native.spill() RETURNS void LANGUAGE C AS %L, %L', lib, 'jxc_native_spill');
      EXECUTE format('CREATE FUNCTION jxc_native.fold(text, text) RETURNS void LANGUAGE C AS %L, %L',
                     lib, 'jxc_native_fold');
      EXECUTE format('CREATE FUNCTION jxc_native.moved(text[], numeric[], numeric[], numeric[], numeric[]) RETURNS text '
                     'LANGUAGE C IMMUTABLE AS %L, %L', lib, 'jxc_native_moved');
      EXECUTE format('CREATE FUNCTION jxc_native.reviewed(text, text, jsonb, jsonb, text) RETURNS void LANGUAGE C '
                     'AS %L, %L', lib, 'jxc_native_reviewed');
      EXECUTE format('CREATE FUNCTION jxc_native.own_mark(text) RETURNS text LANGUAGE C STABLE AS %L, %L',
                     lib, 'jxc_native_own_mark');
      EXECUTE format('CREATE FUNCTION jxc_native.skips(text, text) RETURNS boolean LANGUAGE C STABLE AS %L, %L',
                     lib, 'jxc_native_skips');
      REVOKE ALL ON SCHEMA jxc_native FROM PUBLIC;
      REVOKE ALL ON ALL FUNCTIONS IN SCHEMA jxc_native FROM PUBLIC;
      -- The triggers' WHEN runs as whoever changes the table: skips is the
      -- one function every login may call (false for all but the owner).
      GRANT USAGE ON SCHEMA jxc_native TO PUBLIC;
      GRANT EXECUTE ON FUNCTION jxc_native.skips(text, text) TO PUBLIC;
    EXCEPTION WHEN OTHERS THEN
      RAISE WARNING '操作日志：未能加载 %（%），改用服务器脚本记录', lib, SQLERRM;
      lib := NULL;
    END;
  END IF;
  FOR t IN SELECT table_name FROM public.jxc_log_tables WHERE to_regclass(format('public.%I', table_name)) IS NOT NULL LOOP
    EXECUTE format('CREATE TRIGGER jxc_log_inserted AFTER INSERT ON public.%I REFERENCING NEW TABLE AS jxc_new '
                   'FOR EACH STATEMENT EXECUTE FUNCTION public.jxc_log_capture()', t);
    EXECUTE format('CREATE TRIGGER jxc_log_updated AFTER UPDATE ON public.%I '
                   'REFERENCING OLD TABLE AS jxc_old NEW TABLE AS jxc_new FOR EACH STATEMENT %s'
                   'EXECUTE FUNCTION public.jxc_log_capture()', t,
                   CASE WHEN t = ANY (ARRAY['ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd', 'zlspinfo'])
                        THEN format('WHEN (NOT public.jxc_log_skips(%L)) ', t) ELSE '' END);
    EXECUTE format('CREATE TRIGGER jxc_log_deleted AFTER DELETE ON public.%I REFERENCING OLD TABLE AS jxc_old '
                   'FOR EACH STATEMENT EXECUTE FUNCTION public.jxc_log_capture()', t);
    EXECUTE format('ALTER TABLE public.%I ENABLE ALWAYS TRIGGER jxc_log_inserted', t);
    EXECUTE format('ALTER TABLE public.%I ENABLE ALWAYS TRIGGER jxc_log_updated', t);
    EXECUTE format('ALTER TABLE public.%I ENABLE ALWAYS TRIGGER jxc_log_deleted', t);
    -- The documents' headers: the row of a document the library kept,
    -- written at commit.
    IF lib IS NOT NULL AND t = ANY (ARRAY['ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd', 'sxsk', 'jhfk', 'srdj', 'zcdj']) THEN
      EXECUTE format('CREATE CONSTRAINT TRIGGER jxc_log_folded AFTER INSERT ON public.%I DEFERRABLE INITIALLY DEFERRED '
                     'FOR EACH ROW EXECUTE FUNCTION public.jxc_log_folded()', t);
      EXECUTE format('ALTER TABLE public.%I ENABLE ALWAYS TRIGGER jxc_log_folded', t);
    END IF;
    EXECUTE format('REVOKE TRUNCATE, TRIGGER, REFERENCES ON public.%I FROM PUBLIC, %I', t, ops);
  END LOOP;
  -- The blanket grants of the logins reach every table of the schema: the
  -- log's own tables and the sequences behind them are taken back here.
  EXECUTE format('REVOKE ALL ON public.syslog, public.jxc_log_tables, public.jxc_log_pending, public.jxc_log_secret FROM PUBLIC, %I, %I',
                 ops, public.jxc_login_role('managers'));
  EXECUTE format('GRANT SELECT ON public.syslog TO %I', ops);
  FOR seq IN SELECT s FROM unnest(ARRAY[pg_get_serial_sequence('public.syslog', 'iid'),
                                        pg_get_serial_sequence('public.jxc_log_pending', 'seq')]) s
             WHERE s IS NOT NULL LOOP
    EXECUTE format('REVOKE ALL ON SEQUENCE %s FROM PUBLIC, %I, %I', seq, ops, public.jxc_login_role('managers'));
  END LOOP;
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_log_event(text, text, text, text, text), public.jxc_clear_log() '
                 'TO %I, %I', owner, ops);
  IF lst IS NOT NULL AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = lst) THEN
    EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_log_event(text, text, text, text, text) TO %I', lst);
  END IF;
END
$$;

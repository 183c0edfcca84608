-- The rights that move stock and money, held by the server of one account
-- set. Installed by the server's administrator (a superuser) after
-- operator_logins.sql, in the same database; run again it changes nothing
-- that is there.
--
-- Each right below is one rights row (the page's ModuleEnName and the
-- control's) and one server role (jxc_rt_..., kept in jxc_server_rights),
-- given to an operator's role and taken from it by the trigger of
-- operator_logins.sql as the rights page stores the row:
--
-- - review (REVIEW) and un-review (UNREVIEW) of each document kind: only
--   their roles may change IsSH and SHMan of the kind's header (column
--   privileges), and a trigger lets a header become reviewed only for the
--   review role of its kind (for the advances: of its BillType), unreviewed
--   only for the un-review role; the other columns of an unreviewed header
--   stay with every operator;
-- - ZlSpInfo.SpCount and SpCosPrice and ZlBank.BankMoney belong to no
--   operator: the goods documents' review and un-review are the server's
--   own functions (goods_postings.sql), which compute the moves from the
--   stored document, and their roles then lose IsSH and SHMan; so are the
--   money documents' (money_postings.sql), which move the balances, the
--   settled amounts and the advance balances; jxc_move_bank, kept for a
--   database without those, is no operator's to call;
-- - the goods' cost and the stock recount (the stock view, mmViewStock):
--   UPDATE of SpCosPrice and SpCount; the recount of the bank balances
--   (mmBankView, ToolButton1): UPDATE of BankMoney; the system
--   initialisation (mmClean) clears the goods' stock and cost;
-- - deleting a document (DELETE, the lists' 删除 of every kind): only the
--   kind's role may delete its header rows (for the advances: of its
--   BillType, checked by a trigger);
-- - a reviewed document stays as it was reviewed: its header cannot be
--   deleted nor changed in any column (but its state, through the review
--   and un-review, and the invoice number of a goods document), its lines
--   (the table <header>_2) cannot be inserted, changed or deleted, and an
--   advance keeps its BillType, by anyone but the owner. Saving rewrites
--   the lines of an unreviewed document only, and the postings write no
--   lines;
-- - the settled amounts (GetedMoney of the goods documents and of the
--   opening balances) and the partners' advance balances (ZlCustom.YsMoney,
--   YfMoney) belong to no operator: the server's postings of receipts,
--   payments and advances (money_postings.sql) move them, and a new row
--   starts with nothing in them.
--
-- - the system initialisation (mmClean) empties its tables through
--   jxc_init_clear, which only a holder of that right may call: it
--   deletes reviewed documents too, the checks of the deletes and of the
--   reviewed documents giving way only to the statements it runs itself.
--
-- A new goods or account starts with nothing in those columns. The
-- account set's owner (the program's role of the set-up) is bound by none
-- of this. Functions run with a fixed search_path; names of the account
-- set's tables and the roles are written with format('%I').

ALTER TABLE public.jxc_server_rights ADD COLUMN IF NOT EXISTS bill_type integer;
ALTER TABLE public.jxc_server_rights ADD COLUMN IF NOT EXISTS moves text;
ALTER TABLE public.jxc_server_rights ADD COLUMN IF NOT EXISTS columns text[];
ALTER TABLE public.jxc_server_rights DROP CONSTRAINT IF EXISTS jxc_server_rights_privilege_check;
ALTER TABLE public.jxc_server_rights ADD CONSTRAINT jxc_server_rights_privilege_check
  CHECK (privilege IN ('DELETE', 'REVIEW', 'UNREVIEW', 'UPDATE'));

-- The documents: their review and un-review controls, their header table,
-- what their posting moves.
INSERT INTO public.jxc_server_rights (page, control, privilege, table_name, bill_type, moves)
SELECT d.page, c.control, c.privilege, d.table_name, d.bill_type, d.moves
FROM (VALUES ('mmCKJH', 'ckjh', NULL::integer, 'stock', 'btnSh', 'btnNoSh'),
             ('mmCKTH', 'ckth', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmSXCH', 'sxch', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmSXTH', 'sxth', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmRKDJ', 'sprk', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmCKDJ', 'spck', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmKCPD', 'kcpd', NULL, 'stock', 'btnSh', 'btnNoSh'),
             ('mmSRDJ', 'srdj', NULL, 'bank', 'btnSh', 'btnNoSh'),
             ('mmZCDJ', 'zcdj', NULL, 'bank', 'btnSh', 'btnNoSh'),
             ('mmSXSK', 'sxsk', NULL, 'bank', 'btnSh', 'btnNoSh'),
             ('mmCKFK', 'jhfk', NULL, 'bank', 'btnSh', 'btnNoSh'),
             ('mmRs', 'ysyfmoney', 1, 'bank', 'ToolButton1', 'ToolButton2'),
             ('mmRf', 'ysyfmoney', 2, 'bank', 'ToolButton1', 'ToolButton2'))
       AS d (page, table_name, bill_type, moves, review, unreview)
CROSS JOIN LATERAL (VALUES (d.review, 'REVIEW'), (d.unreview, 'UNREVIEW')) AS c (control, privilege)
ON CONFLICT DO NOTHING;
-- The goods' cost and stock count as the stock view sets them and the
-- system initialisation clears them; the bank balances as their recount
-- sets them.
INSERT INTO public.jxc_server_rights (page, control, privilege, table_name, columns) VALUES
  ('mmStore', 'mmViewStock', 'UPDATE', 'zlspinfo', ARRAY['spcosprice', 'spcount']),
  ('mmBankView', 'ToolButton1', 'UPDATE', 'zlbank', ARRAY['bankmoney']),
  ('mmSystem', 'mmClean', 'UPDATE', 'zlspinfo', ARRAY['spcosprice', 'spcount'])
ON CONFLICT DO NOTHING;

-- Deleting a document: its header row, of its BillType for the advances;
-- the lines go with their header.
INSERT INTO public.jxc_server_rights (page, control, privilege, table_name, bill_type) VALUES
  ('mmCKJH', 'btnDel', 'DELETE', 'ckjh', NULL),
  ('mmCKTH', 'btnDel', 'DELETE', 'ckth', NULL),
  ('mmSXCH', 'btnDel', 'DELETE', 'sxch', NULL),
  ('mmSXTH', 'btnDel', 'DELETE', 'sxth', NULL),
  ('mmRKDJ', 'btnDel', 'DELETE', 'sprk', NULL),
  ('mmCKDJ', 'btnDel', 'DELETE', 'spck', NULL),
  ('mmKCPD', 'btnDel', 'DELETE', 'kcpd', NULL),
  ('mmSRDJ', 'btnDel', 'DELETE', 'srdj', NULL),
  ('mmZCDJ', 'btnDel', 'DELETE', 'zcdj', NULL),
  ('mmSXSK', 'btnDel', 'DELETE', 'sxsk', NULL),
  ('mmCKFK', 'btnDel', 'DELETE', 'jhfk', NULL),
  ('mmRs', 'btnDel', 'DELETE', 'ysyfmoney', 1),
  ('mmRf', 'btnDel', 'DELETE', 'ysyfmoney', 2)
ON CONFLICT DO NOTHING;

-- One role per rights row, shared with the rows of operator_logins.sql.
SELECT public.jxc_make_right_roles();

-- Whether the logged-in role is the database's owner (or a superuser).
CREATE OR REPLACE FUNCTION public.jxc_is_owner() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
  SELECT coalesce((SELECT pg_has_role(session_user, d.datdba, 'MEMBER') FROM pg_database d
                   WHERE d.datname = current_database()), false)
$$;

-- Whether the statement running is one of the server's own functions'
-- (SECURITY DEFINER, owned by the administrator who installed these
-- files): the postings write the settled amounts of reviewed documents.
-- No operator is that role. Not SECURITY DEFINER: current_user must be the
-- statement's own.
CREATE OR REPLACE FUNCTION public.jxc_server_statement() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT coalesce(current_user = (SELECT pg_get_userbyid(p.proowner) FROM pg_proc p
                                  WHERE p.oid = to_regprocedure('public.jxc_server_statement()')), false)
$$;

-- Whether the logged-in role holds `priv` on table `tbl` (of BillType `bt`
-- where the kind has one; a row without BillType holds for every type): the
-- owner of the database, or a member of the role of a rights row for it.
-- The functions below ask it; only they (and the owner) may call it.
CREATE OR REPLACE FUNCTION public.jxc_holds_right(tbl text, priv text, bt integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
  SELECT public.jxc_is_owner()
      OR EXISTS (SELECT 1 FROM public.jxc_server_rights s
                 WHERE s.table_name = lower($1) AND s.privilege = $2
                   AND (s.bill_type IS NULL OR s.bill_type = $3)
                   AND pg_has_role(session_user, s.role_name, 'MEMBER'))
$$;

-- Whether the logged-in role may review (or un-review) documents of the
-- header table `tbl` (of BillType `bt` where the kind has one): the owner
-- of the database, or a member of the kind's role.
CREATE OR REPLACE FUNCTION public.jxc_may_post(tbl text, bt integer, review boolean) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT public.jxc_holds_right($1, CASE WHEN $3 THEN 'REVIEW' ELSE 'UNREVIEW' END, $2) $$;

-- A header becomes reviewed only for the review role of its kind, and
-- unreviewed only for the un-review role; a new header is stored reviewed
-- only by the review role.
CREATE OR REPLACE FUNCTION public.jxc_review_state_changed() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  was boolean := TG_OP = 'UPDATE' AND coalesce(OLD.issh, 0) <> 0;
  becomes boolean := coalesce(NEW.issh, 0) <> 0;
  bt integer := (to_jsonb(NEW) ->> 'billtype')::integer;
BEGIN
  IF was IS DISTINCT FROM becomes AND NOT public.jxc_may_post(TG_TABLE_NAME, bt, becomes) THEN
    RAISE EXCEPTION '没有%该单据的权限。', CASE WHEN becomes THEN '审核' ELSE '去审' END USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$fn$;

-- The header of `bill` in `tbl` (of BillType `bt` where the kind has one):
-- the posting of it may move what the kind moves when the logged-in role
-- holds the right to the state it is in, and this transaction has just
-- written that state. Raises 42501 otherwise.
CREATE OR REPLACE FUNCTION public.jxc_check_posting(tbl text, bill text, bt integer, what text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  t text := lower(btrim(coalesce(tbl, '')));
  typed boolean;
  reviewed boolean;
  ours boolean;
BEGIN
  SELECT bool_or(s.bill_type IS NOT NULL) INTO typed FROM public.jxc_server_rights s
  WHERE s.table_name = t AND s.moves = what;
  IF typed IS NULL THEN
    RAISE EXCEPTION '单据表 % 不能改动此项。', t USING ERRCODE = '42501';
  END IF;
  EXECUTE format('SELECT coalesce(issh, 0) <> 0, xmin = pg_current_xact_id()::xid FROM public.%I '
                 'WHERE billcode OPERATOR(public.=) $1::public.citext%s', t,
                 CASE WHEN typed THEN ' AND billtype = $2' ELSE '' END)
    INTO reviewed, ours USING btrim(bill), bt;
  IF reviewed IS NULL OR NOT ours THEN
    RAISE EXCEPTION '只能在审核或去审单据 % 的同时改动库存和资金。', bill USING ERRCODE = '42501';
  END IF;
  IF NOT public.jxc_may_post(t, bt, reviewed) THEN
    RAISE EXCEPTION '没有%该单据的权限。', CASE WHEN reviewed THEN '审核' ELSE '去审' END USING ERRCODE = '42501';
  END IF;
END
$fn$;

-- The account move of one posting: the balance of account `bank_id`
-- changes by `delta`. Returns the number of account rows written.
CREATE OR REPLACE FUNCTION public.jxc_move_bank(tbl text, bill text, bt integer, bank_id integer, delta bigint)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  n integer;
BEGIN
  PERFORM public.jxc_check_posting(tbl, bill, bt, 'bank');
  UPDATE public.zlbank SET bankmoney = coalesce(bankmoney, 0) + delta WHERE iid = bank_id;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$fn$;

-- A new goods row or account starts with no stock, cost or balance but
-- for the owner or the holders of the right to set them.
-- (The rows of the columns' rights name no BillType.)
CREATE OR REPLACE FUNCTION public.jxc_may_set_columns(tbl text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT public.jxc_holds_right($1, 'UPDATE', NULL) $$;
CREATE OR REPLACE FUNCTION public.jxc_new_row_checked() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r jsonb := to_jsonb(NEW);
  c text;
BEGIN
  FOR c IN SELECT unnest(s.columns) FROM public.jxc_server_columns(TG_TABLE_NAME) s LOOP
    IF coalesce((r ->> c)::bigint, 0) <> 0 AND NOT public.jxc_may_set_columns(TG_TABLE_NAME) THEN
      RAISE EXCEPTION '新增的资料不能带有库存、成本或余额（%）。', c USING ERRCODE = '42501';
    END IF;
  END LOOP;
  RETURN NEW;
END
$fn$;
-- The columns of `tbl` that the rights set.
CREATE OR REPLACE FUNCTION public.jxc_server_columns(tbl text) RETURNS TABLE (columns text[])
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT s.columns FROM public.jxc_server_rights s WHERE s.table_name = lower($1) AND s.privilege = 'UPDATE' $$;

-- Whether the logged-in role may delete headers of `tbl` (of BillType `bt`
-- where the kind has one): the owner, or a member of the kind's role.
CREATE OR REPLACE FUNCTION public.jxc_may_delete(tbl text, bt integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT public.jxc_holds_right($1, 'DELETE', $2) $$;

-- A header of a kind whose deletes the server holds: deleted only while
-- unreviewed and by the role of its BillType; changed while reviewed in
-- nothing but its state (IsSH, SHMan: their privileges and the state
-- trigger hold those) and its invoice number (FpCode, IsFp); its BillType
-- never changed. The owner and the server's own functions are bound by
-- none.
CREATE OR REPLACE FUNCTION public.jxc_header_checked() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  reviewed boolean := coalesce(OLD.issh, 0) <> 0;
  bt text := to_jsonb(OLD) ->> 'billtype';
  kept text[] := ARRAY['issh', 'shman', 'fpcode', 'isfp'];
BEGIN
  IF public.jxc_is_owner() OR public.jxc_init_clearing() OR public.jxc_server_statement() THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    IF (to_jsonb(NEW) ->> 'billtype') IS DISTINCT FROM bt THEN
      RAISE EXCEPTION '单据的类型不能改动。' USING ERRCODE = '42501';
    END IF;
    IF reviewed AND NEW.billcode::text IS DISTINCT FROM OLD.billcode::text THEN
      RAISE EXCEPTION '单据 % 已经审核，不能改动单据编号。', btrim(OLD.billcode::text) USING ERRCODE = '42501';
    END IF;
    IF reviewed AND (to_jsonb(NEW) - kept) IS DISTINCT FROM (to_jsonb(OLD) - kept) THEN
      RAISE EXCEPTION '单据 % 已经审核，不能改动。', btrim(OLD.billcode::text) USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
  END IF;
  IF reviewed THEN
    RAISE EXCEPTION '单据 % 已经审核，不能删除。', btrim(OLD.billcode::text) USING ERRCODE = '42501';
  END IF;
  IF NOT public.jxc_may_delete(TG_TABLE_NAME, bt::integer) THEN
    RAISE EXCEPTION '没有删除该单据的权限。' USING ERRCODE = '42501';
  END IF;
  RETURN OLD;
END
$fn$;

-- Whether the statement running is one of jxc_init_clear's own: its
-- setting is on only while it runs (it sets it and puts it back), and the statements it runs are the
-- function owner's. An operator may set the setting but is never that role.
-- Not SECURITY DEFINER: current_user must be the statement's own.
CREATE OR REPLACE FUNCTION public.jxc_init_clearing() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT coalesce(current_setting('jxc.init_clear', true) = 'on'
                  AND current_user = (SELECT pg_get_userbyid(p.proowner) FROM pg_proc p
                                      WHERE p.oid = to_regprocedure('public.jxc_init_clear(text)')), false)
$$;

-- The lines of a document (the table named in the trigger's argument
-- holds their headers): written only while no header of theirs is
-- reviewed. The headers are locked for share before they are read, so a
-- review running meanwhile is waited for and then seen.
CREATE OR REPLACE FUNCTION public.jxc_lines_checked() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  codes text := CASE TG_OP WHEN 'INSERT' THEN 'SELECT billcode FROM jxc_new_lines'
                           WHEN 'DELETE' THEN 'SELECT billcode FROM jxc_old_lines'
                           ELSE 'SELECT billcode FROM jxc_old_lines UNION ALL SELECT billcode FROM jxc_new_lines' END;
  reviewed text;
BEGIN
  IF public.jxc_is_owner() OR public.jxc_init_clearing() THEN
    RETURN NULL;
  END IF;
  EXECUTE format('SELECT min(btrim(h.billcode::text)) FILTER (WHERE coalesce(h.issh, 0) <> 0) FROM ('
                 'SELECT billcode, issh FROM public.%I WHERE billcode OPERATOR(public.=) ANY ('
                 'SELECT c.billcode::public.citext FROM (%s) c) FOR SHARE) h', TG_ARGV[0], codes)
    INTO reviewed;
  IF reviewed IS NOT NULL THEN
    RAISE EXCEPTION '单据 % 已经审核，不能改动它的明细。', reviewed USING ERRCODE = '42501';
  END IF;
  RETURN NULL;
END
$fn$;

-- The system initialisation's clearing of table `tbl`, one of the tables
-- its list names: every row of it and, for a document kind, of its lines
-- (`tbl`_2), reviewed or not, in the caller's transaction. Only the owner
-- or a holder of the initialisation's role may call it (42501); any other
-- table is refused (22023). Returns the number of rows deleted from `tbl`.
CREATE OR REPLACE FUNCTION public.jxc_init_clear(tbl text) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  t text := lower(btrim(coalesce(tbl, '')));
  n integer;
BEGIN
  IF NOT (public.jxc_is_owner()
          OR EXISTS (SELECT 1 FROM public.jxc_server_rights s
                     WHERE s.page = 'mmSystem' AND s.control = 'mmClean'
                       AND pg_has_role(session_user, s.role_name, 'MEMBER'))) THEN
    RAISE EXCEPTION '没有系统初始化的权限。' USING ERRCODE = '42501';
  END IF;
  IF t <> ALL (ARRAY['zlsppinpai', 'zlspkg', 'zlspcolor', 'zlemployee', 'zlcustom', 'zlspclass', 'zlspinfo',
                     'zlfeeclass', 'zlbank', 'zlinitmoney', 'ysyfmoney', 'ckjh', 'ckth', 'sxch', 'sxth', 'sprk',
                     'spck', 'kcpd', 'srdj', 'zcdj', 'sxsk', 'jhfk']) THEN
    RAISE EXCEPTION '系统初始化不能清空表 %。', t USING ERRCODE = '22023';
  END IF;
  -- Set here rather than in the function's own SET clause: a custom setting
  -- there cannot be restored from a backup by the account set's owner
  -- ("permission denied to set parameter"). Local to the transaction, and
  -- honoured only for statements running as this function's owner; put back
  -- on the way out, and by the rollback of an error.
  PERFORM set_config('jxc.init_clear', 'on', true);
  IF to_regclass(format('public.%I', t || '_2')) IS NOT NULL THEN
    EXECUTE format('DELETE FROM public.%I', t || '_2');
  END IF;
  EXECUTE format('DELETE FROM public.%I', t);
  GET DIAGNOSTICS n = ROW_COUNT;
  PERFORM set_config('jxc.init_clear', 'off', true);
  RETURN n;
END
$fn$;

ALTER FUNCTION public.jxc_is_owner() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_server_statement() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_holds_right(text, text, integer) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_init_clearing() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_init_clear(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_may_delete(text, integer) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_header_checked() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_lines_checked() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_may_post(text, integer, boolean) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_review_state_changed() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_check_posting(text, text, integer, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_move_bank(text, text, integer, integer, bigint) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_may_set_columns(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_new_row_checked() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_server_columns(text) OWNER TO CURRENT_USER;

-- The privileges: the operators' group loses UPDATE of the governed
-- columns and keeps every other column; each role gets its own columns.
DO $$
DECLARE
  ops name := public.jxc_login_role('operators');
  t text;
  guarded text[];
  rt record;
BEGIN
  FOR t IN SELECT DISTINCT table_name FROM public.jxc_server_rights WHERE privilege <> 'DELETE' LOOP
    SELECT array_agg(DISTINCT c) INTO guarded FROM (
      SELECT unnest(CASE WHEN privilege = 'UPDATE' THEN columns ELSE ARRAY['issh', 'shman'] END) AS c
      FROM public.jxc_server_rights WHERE table_name = t AND privilege <> 'DELETE') g;
    EXECUTE format('REVOKE UPDATE ON public.%I FROM %I', t, ops);
    EXECUTE (SELECT format('GRANT UPDATE (%s) ON public.%I TO %I', string_agg(format('%I', a.attname), ', '), t, ops)
             FROM pg_attribute a
             WHERE a.attrelid = format('public.%I', t)::regclass AND a.attnum > 0 AND NOT a.attisdropped
               AND a.attname::text <> ALL (guarded));
    FOR rt IN SELECT DISTINCT role_name FROM public.jxc_server_rights WHERE table_name = t AND privilege <> 'DELETE' LOOP
      EXECUTE format('REVOKE UPDATE ON public.%I FROM %I', t, rt.role_name);
    END LOOP;
    -- The kinds whose review the server does itself (its functions
    -- jxc_review_<table>) keep IsSH and SHMan from every role.
    FOR rt IN SELECT role_name, privilege, columns FROM public.jxc_server_rights
              WHERE table_name = t AND privilege <> 'DELETE'
                AND (privilege = 'UPDATE' OR to_regprocedure(format('public.%I(text)', 'jxc_review_' || t)) IS NULL) LOOP
      EXECUTE (SELECT format('GRANT UPDATE (%s) ON public.%I TO %I', string_agg(format('%I', c), ', '), t, rt.role_name)
               FROM unnest(CASE WHEN rt.privilege = 'UPDATE' THEN rt.columns ELSE ARRAY['issh', 'shman'] END) c);
    END LOOP;
    IF EXISTS (SELECT 1 FROM public.jxc_server_rights WHERE table_name = t AND privilege = 'REVIEW') THEN
      EXECUTE format('DROP TRIGGER IF EXISTS jxc_review_state_changed ON public.%I', t);
      EXECUTE format('CREATE TRIGGER jxc_review_state_changed BEFORE INSERT OR UPDATE OF issh ON public.%I '
                     'FOR EACH ROW EXECUTE FUNCTION public.jxc_review_state_changed()', t);
    END IF;
    IF EXISTS (SELECT 1 FROM public.jxc_server_rights WHERE table_name = t AND privilege = 'UPDATE') THEN
      EXECUTE format('DROP TRIGGER IF EXISTS jxc_new_row_checked ON public.%I', t);
      EXECUTE format('CREATE TRIGGER jxc_new_row_checked BEFORE INSERT ON public.%I '
                     'FOR EACH ROW EXECUTE FUNCTION public.jxc_new_row_checked()', t);
    END IF;
  END LOOP;
  -- The deletes: the operators' group loses DELETE of the headers, each
  -- role gets its kind's; the headers and their lines get their checks.
  FOR t IN SELECT DISTINCT table_name FROM public.jxc_server_rights WHERE privilege = 'DELETE' LOOP
    EXECUTE format('REVOKE DELETE ON public.%I FROM %I', t, ops);
    FOR rt IN SELECT DISTINCT role_name FROM public.jxc_server_rights WHERE table_name = t AND privilege = 'DELETE' LOOP
      EXECUTE format('GRANT DELETE ON public.%I TO %I', t, rt.role_name);
    END LOOP;
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_header_checked ON public.%I', t);
    EXECUTE format('CREATE TRIGGER jxc_header_checked BEFORE DELETE OR UPDATE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION public.jxc_header_checked()', t);
    IF to_regclass(format('public.%I', t || '_2')) IS NOT NULL THEN
      EXECUTE format('DROP TRIGGER IF EXISTS jxc_lines_inserted ON public.%I', t || '_2');
      EXECUTE format('DROP TRIGGER IF EXISTS jxc_lines_updated ON public.%I', t || '_2');
      EXECUTE format('DROP TRIGGER IF EXISTS jxc_lines_deleted ON public.%I', t || '_2');
      EXECUTE format('CREATE TRIGGER jxc_lines_inserted AFTER INSERT ON public.%I REFERENCING NEW TABLE AS jxc_new_lines '
                     'FOR EACH STATEMENT EXECUTE FUNCTION public.jxc_lines_checked(%L)', t || '_2', t);
      EXECUTE format('CREATE TRIGGER jxc_lines_updated AFTER UPDATE ON public.%I '
                     'REFERENCING OLD TABLE AS jxc_old_lines NEW TABLE AS jxc_new_lines '
                     'FOR EACH STATEMENT EXECUTE FUNCTION public.jxc_lines_checked(%L)', t || '_2', t);
      EXECUTE format('CREATE TRIGGER jxc_lines_deleted AFTER DELETE ON public.%I REFERENCING OLD TABLE AS jxc_old_lines '
                     'FOR EACH STATEMENT EXECUTE FUNCTION public.jxc_lines_checked(%L)', t || '_2', t);
    END IF;
  END LOOP;
  -- The logins there are hold the rights their rows give.
  PERFORM public.jxc_sync_manager(usercode) FROM public.jxc_operator_logins;
END
$$;
REVOKE ALL ON FUNCTION public.jxc_is_owner(), public.jxc_holds_right(text, text, integer), public.jxc_may_delete(text, integer), public.jxc_may_post(text, integer, boolean), public.jxc_check_posting(text, text, integer, text),
  public.jxc_move_bank(text, text, integer, integer, bigint),
  public.jxc_may_set_columns(text), public.jxc_server_columns(text), public.jxc_init_clear(text) FROM PUBLIC;
DO $$
DECLARE
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  ops name := public.jxc_login_role('operators');
BEGIN
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_is_owner(), public.jxc_may_delete(text, integer), '
                 'public.jxc_may_post(text, integer, boolean), '
                 'public.jxc_check_posting(text, text, integer, text), '
                 'public.jxc_move_bank(text, text, integer, integer, bigint), public.jxc_may_set_columns(text), '
                 'public.jxc_server_columns(text), public.jxc_init_clear(text) TO %I, %I', owner, ops);
END
$$;

-- The settled amounts and the advance balances: no operator writes them
-- (UPDATE of every other column stays), and a new row starts without them,
-- but for the owner and the server's own postings.
CREATE OR REPLACE FUNCTION public.jxc_posted_amounts_checked() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r jsonb := to_jsonb(NEW);
  c text;
BEGIN
  IF public.jxc_is_owner() OR public.jxc_server_statement() THEN
    RETURN NEW;
  END IF;
  FOREACH c IN ARRAY TG_ARGV LOOP
    IF coalesce((r ->> c)::bigint, 0) <> 0 THEN
      RAISE EXCEPTION '新增的资料不能带有已结金额或预收、预付款余额（%）。', c USING ERRCODE = '42501';
    END IF;
  END LOOP;
  RETURN NEW;
END
$fn$;
ALTER FUNCTION public.jxc_posted_amounts_checked() OWNER TO CURRENT_USER;
DO $$
DECLARE
  ops name := public.jxc_login_role('operators');
  g record;
  keep text;
BEGIN
  FOR g IN SELECT v.t, v.cols FROM (VALUES ('ckjh', ARRAY['getedmoney']), ('ckth', ARRAY['getedmoney']),
                                           ('sxch', ARRAY['getedmoney']), ('sxth', ARRAY['getedmoney']),
                                           ('zlinitmoney', ARRAY['getedmoney']),
                                           ('zlcustom', ARRAY['ysmoney', 'yfmoney'])) AS v (t, cols) LOOP
    SELECT string_agg(format('%I', a.attname), ', ' ORDER BY a.attnum) INTO keep
    FROM pg_attribute a
    WHERE a.attrelid = format('public.%I', g.t)::regclass AND a.attnum > 0 AND NOT a.attisdropped
      AND a.attname::text <> ALL (g.cols)
      AND has_column_privilege(ops, a.attrelid, a.attnum, 'UPDATE');
    EXECUTE format('REVOKE UPDATE ON public.%I FROM %I', g.t, ops);
    IF keep IS NOT NULL THEN
      EXECUTE format('GRANT UPDATE (%s) ON public.%I TO %I', keep, g.t, ops);
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_posted_amounts_checked ON public.%I', g.t);
    EXECUTE format('CREATE TRIGGER jxc_posted_amounts_checked BEFORE INSERT ON public.%I FOR EACH ROW '
                   'EXECUTE FUNCTION public.jxc_posted_amounts_checked(%s)', g.t,
                   (SELECT string_agg(format('%L', c), ', ') FROM unnest(g.cols) c));
  END LOOP;
END
$$;

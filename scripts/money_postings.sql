-- The review and un-review of the money documents by the server itself.
-- Installed by the server's administrator after server_rights.sql, in the
-- same database; run again it changes nothing that is there.
--
-- One function per kind and direction, jxc_review_<table>(bill_code) and
-- jxc_unreview_<table>(bill_code), for other income (srdj), other expense
-- (zcdj), receipts (sxsk), payments (jhfk) and the advances (ysyfmoney, of
-- the BillType the document is stored with). Each locks the header, checks
-- the caller's right to the kind (and BillType) and the direction, returns
-- 0 when the document is in that state already (another workstation came
-- first), flips IsSH and SHMan (the name of the operator the login is) and
-- moves, from the stored document alone, what the program's posting moves
-- on a file account set, with the same refusals and to the last decimal:
--   - income, expense: the account by ± the total, which must equal the
--     sum of the lines;
--   - receipts, payments: GetedMoney of every document the lines settle
--     (reviewed, of the same partner, kept between 0 and the amount due),
--     then the partner's advance balance (paid out of an advance) or the
--     account;
--   - advances: the partner's advance balance (kept at or above 0) and the
--     account.
-- The caller passes the number only. Returns 1 when it changed the state.
-- A missing document raises P0002, a missing right 42501, a refusal of the
-- posting P0001 with the program's own text; the caller's transaction
-- rolls everything back then.
--
-- Afterwards no operator role may write IsSH or SHMan of these tables.

-- SHMan is the name the logged-in operator is stored under,
-- jxc_operator_name() (goods_postings.sql, installed before this file); an
-- account set set up before had a copy of its own here.
DROP FUNCTION IF EXISTS public.jxc_posting_operator();

-- The state flip of document `bill` of `tbl`: the header locked; P0002 when
-- it is not stored, 42501 without the right (of its stored BillType where
-- the table has one); 0 when it is in that state already; else IsSH and
-- SHMan set and 1.
CREATE OR REPLACE FUNCTION public.jxc_money_flip(tbl text, bill text, review boolean) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  reviewed boolean;
  bt integer;
BEGIN
  EXECUTE format('SELECT coalesce(issh, 0) <> 0, %s FROM public.%I '
                 'WHERE billcode OPERATOR(public.=) $1::public.citext FOR UPDATE',
                 CASE WHEN tbl = 'ysyfmoney' THEN 'billtype' ELSE 'NULL::integer' END, tbl)
    INTO reviewed, bt USING bill;
  IF reviewed IS NULL THEN
    RAISE EXCEPTION '单据已经不存在。' USING ERRCODE = 'P0002';
  END IF;
  IF NOT public.jxc_may_post(tbl, bt, review) THEN
    RAISE EXCEPTION '没有%该单据的权限。', CASE WHEN review THEN '审核' ELSE '去审' END USING ERRCODE = '42501';
  END IF;
  IF reviewed = review THEN
    RETURN 0;
  END IF;
  -- What the posting changes from here on to its end (jxc_log_posting(tbl,
  -- false) in the kind's function) is its row of the operation log
  -- (oplog.sql).
  PERFORM public.jxc_log_posting(tbl, true);
  EXECUTE format('UPDATE public.%I SET issh = $2, shman = $3 WHERE billcode OPERATOR(public.=) $1::public.citext', tbl)
    USING bill, CASE WHEN review THEN 1 ELSE 0 END, public.jxc_operator_name();
  RETURN 1;
END
$fn$;

-- Account `bank` moved by `delta`; a missing account refuses. The balance
-- may go below 0.
CREATE OR REPLACE FUNCTION public.jxc_money_move_account(bank integer, delta bigint) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  n integer;
BEGIN
  IF bank IS NOT NULL THEN
    UPDATE public.zlbank SET bankmoney = coalesce(bankmoney, 0) + delta WHERE iid = bank;
    GET DIAGNOSTICS n = ROW_COUNT;
  END IF;
  IF bank IS NULL OR n <> 1 THEN
    RAISE EXCEPTION '找不到本单据的结算帐户。';
  END IF;
END
$fn$;

-- Other income (srdj, +) and expense (zcdj, −).
CREATE OR REPLACE FUNCTION public.jxc_money_post_fee(tbl text, bill text, review boolean) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  code text := btrim(coalesce(bill, ''));
  total bigint;
  lines bigint;
  bank integer;
  t bigint;
BEGIN
  IF public.jxc_money_flip(tbl, code, review) = 0 THEN
    RETURN 0;
  END IF;
  EXECUTE format('SELECT coalesce(billmoney, 0), bankid FROM public.%I WHERE billcode OPERATOR(public.=) $1::public.citext',
                 tbl) INTO total, bank USING code;
  EXECUTE format('SELECT coalesce(sum(feemoney), 0)::bigint FROM public.%I WHERE billcode OPERATOR(public.=) $1::public.citext',
                 tbl || '_2') INTO lines USING code;
  IF lines <> total THEN
    RAISE EXCEPTION '单据金额与明细合计不一致，请重新保存本单据后再审核。';
  END IF;
  t := CASE WHEN review THEN total ELSE -total END;
  PERFORM public.jxc_money_move_account(bank, CASE WHEN tbl = 'srdj' THEN t ELSE -t END);
  PERFORM public.jxc_log_posting(tbl, false);
  RETURN 1;
END
$fn$;

-- Receipts (sxsk) and payments (jhfk).
CREATE OR REPLACE FUNCTION public.jxc_money_post_settlement(tbl text, bill text, review boolean) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  code text := btrim(coalesce(bill, ''));
  receipt boolean := tbl = 'sxsk';
  advance_col text := CASE WHEN receipt THEN 'ifys' ELSE 'ifyf' END;
  balance_col text := CASE WHEN receipt THEN 'ysmoney' ELSE 'yfmoney' END;
  short_text text := CASE WHEN receipt THEN '客户预收款余额不足结算本次单据，请取消使用预收款结算。'
                          ELSE '预付款余额不足结算本次单据，请取消使用预付款结算。' END;
  refused text := CASE WHEN review THEN '业务单据的未结金额不足本次结算，或已不是该往来单位已审核的单据。单号：'
                       ELSE '业务单据已不存在或其已结金额已被改动，不能去审。单号：' END;
  -- The kinds a line settles: its stored kind text, table, sign, whether
  -- the discount lessens the amount due, BillType of an opening balance;
  -- in the order of their tables' names (the lock order).
  kinds jsonb := CASE WHEN receipt THEN
      '[["销售出货单", "sxch", 1, true, 0], ["销售退货单", "sxth", -1, true, 0], ["期初应收款", "zlinitmoney", 1, false, 1]]'
    ELSE
      '[["采购入库单", "ckjh", 1, true, 0], ["采购退货单", "ckth", -1, true, 0], ["期初应付款", "zlinitmoney", 1, false, 2]]'
    END;
  total bigint;
  from_advance boolean;
  partner text;
  bank integer;
  l record;
  k jsonb;
  delta bigint;
  lines_total bigint := 0;
  settled jsonb := '[]';
  s record;
  n integer;
  t bigint;
BEGIN
  IF public.jxc_money_flip(tbl, code, review) = 0 THEN
    RETURN 0;
  END IF;
  EXECUTE format('SELECT coalesce(getedmoney, 0), coalesce(%I, 0) <> 0, btrim(coalesce(unitcode::text, '''')), bankid '
                 'FROM public.%I WHERE billcode OPERATOR(public.=) $1::public.citext', advance_col, tbl)
    INTO total, from_advance, partner, bank USING code;

  FOR l IN EXECUTE format('SELECT btrim(coalesce(busbillcode::text, '''')) AS bus, btrim(coalesce(billtype::text, '''')) AS kind, '
                          'coalesce(thisget, 0) AS amount FROM public.%I WHERE billcode OPERATOR(public.=) $1::public.citext '
                          'ORDER BY sh', tbl || '_2') USING code LOOP
    SELECT e.value INTO k FROM jsonb_array_elements(kinds) e WHERE e.value ->> 0 = l.kind;
    IF k IS NULL THEN
      RAISE EXCEPTION '单据明细中有不能识别的业务单据类型。单号：%', l.bus;
    END IF;
    -- A line settles with the sign its open amount has: a return's amount
    -- is negative, the others' positive.
    delta := CASE WHEN (k ->> 2)::integer >= 0 THEN l.amount ELSE -l.amount END;
    IF delta < 0 THEN
      RAISE EXCEPTION '%', refused || l.bus;
    END IF;
    lines_total := lines_total + l.amount;
    settled := settled || jsonb_build_array(jsonb_build_object('kind', k, 'bus', l.bus, 'delta', delta));
  END LOOP;
  IF lines_total <> total THEN
    RAISE EXCEPTION '单据金额与明细合计不一致，请重新保存本单据后再审核。';
  END IF;
  IF partner = '' THEN
    RAISE EXCEPTION '找不到本单据的往来单位。';
  END IF;

  -- Per settled document (its number as the first line naming it has it),
  -- in the order of its table and its number without letter case.
  FOR s IN SELECT e.value -> 'kind' AS kind,
                  (array_agg(e.value ->> 'bus' ORDER BY e.ordinality))[1] AS bus,
                  sum((e.value ->> 'delta')::bigint)::bigint AS delta
           FROM jsonb_array_elements(settled) WITH ORDINALITY e
           GROUP BY e.value -> 'kind', upper(e.value ->> 'bus')
           ORDER BY (e.value -> 'kind' ->> 1) COLLATE "C", upper(e.value ->> 'bus') COLLATE "C" LOOP
    EXECUTE format('UPDATE public.%I SET getedmoney = coalesce(getedmoney, 0) + $1 '
                   'WHERE billcode OPERATOR(public.=) $2::public.citext AND issh = 1 '
                   'AND unitcode OPERATOR(public.=) $3::public.citext%s '
                   'AND coalesce(getedmoney, 0) + $1 BETWEEN 0 AND %s',
                   s.kind ->> 1,
                   CASE WHEN (s.kind ->> 4)::integer <> 0 THEN ' AND billtype = $4' ELSE '' END,
                   CASE WHEN (s.kind ->> 3)::boolean THEN 'coalesce(billmoney, 0) - coalesce(notgetmoney, 0)'
                        ELSE 'coalesce(billmoney, 0)' END)
      USING CASE WHEN review THEN s.delta ELSE -s.delta END, s.bus, partner, (s.kind ->> 4)::integer;
    GET DIAGNOSTICS n = ROW_COUNT;
    IF n <> 1 THEN
      RAISE EXCEPTION '%', refused || s.bus;
    END IF;
  END LOOP;

  -- Review takes the total from the advance or puts it into the account;
  -- un-review gives it back.
  t := CASE WHEN review THEN total ELSE -total END;
  IF from_advance THEN
    EXECUTE format('UPDATE public.zlcustom SET %1$I = coalesce(%1$I, 0) + $1 '
                   'WHERE cuscode OPERATOR(public.=) $2::public.citext AND coalesce(%1$I, 0) + $1 >= 0', balance_col)
      USING -t, partner;
    GET DIAGNOSTICS n = ROW_COUNT;
    IF n <> 1 THEN
      IF EXISTS (SELECT 1 FROM public.zlcustom WHERE cuscode OPERATOR(public.=) partner::public.citext) THEN
        RAISE EXCEPTION '%', short_text;
      END IF;
      RAISE EXCEPTION '找不到本单据的往来单位。';
    END IF;
  ELSE
    IF (SELECT count(*) FROM public.zlcustom WHERE cuscode OPERATOR(public.=) partner::public.citext) <> 1 THEN
      RAISE EXCEPTION '找不到本单据的往来单位。';
    END IF;
    PERFORM public.jxc_money_move_account(bank, CASE WHEN receipt THEN t ELSE -t END);
  END IF;
  PERFORM public.jxc_log_posting(tbl, false);
  RETURN 1;
END
$fn$;

-- Advance receipts (BillType 1) and advance payments (BillType 2).
CREATE OR REPLACE FUNCTION public.jxc_money_post_advance(bill text, review boolean) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  code text := btrim(coalesce(bill, ''));
  bt integer;
  partner text;
  amount bigint;
  bank integer;
  d bigint;
  n integer;
BEGIN
  IF public.jxc_money_flip('ysyfmoney', code, review) = 0 THEN
    RETURN 0;
  END IF;
  SELECT y.billtype, btrim(coalesce(y.cuscode::text, '')), coalesce(y.yymoney, 0), y.bankid
    INTO bt, partner, amount, bank
    FROM public.ysyfmoney y WHERE y.billcode OPERATOR(public.=) code::public.citext;
  d := CASE WHEN review THEN amount ELSE -amount END;
  IF partner = '' THEN
    RAISE EXCEPTION '找不到本单据的往来单位。';
  END IF;
  EXECUTE format('UPDATE public.zlcustom SET %1$I = coalesce(%1$I, 0) + $1 '
                 'WHERE cuscode OPERATOR(public.=) $2::public.citext AND coalesce(%1$I, 0) + $1 >= 0',
                 CASE WHEN bt = 2 THEN 'yfmoney' ELSE 'ysmoney' END)
    USING d, partner;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n <> 1 THEN
    IF (SELECT count(*) FROM public.zlcustom WHERE cuscode OPERATOR(public.=) partner::public.citext) <> 1 THEN
      RAISE EXCEPTION '找不到本单据的往来单位。';
    END IF;
    RAISE EXCEPTION '%', CASE WHEN review THEN CASE WHEN bt = 2 THEN '预付款余额不足，不能审核本单据。'
                                                  ELSE '预收款余额不足，不能审核本单据。' END
                              WHEN bt = 2 THEN '该预付款已被付款单使用，请先将使用预付款结算的付款单去审。'
                              ELSE '该预收款已被收款单使用，请先将使用预收款结算的收款单去审。' END;
  END IF;
  PERFORM public.jxc_money_move_account(bank, CASE WHEN bt = 2 THEN -d ELSE d END);
  PERFORM public.jxc_log_posting('ysyfmoney', false);
  RETURN 1;
END
$fn$;

-- The functions the program calls, two per header table:
-- jxc_review_<table>(bill_code) and jxc_unreview_<table>(bill_code).
DO $$
DECLARE
  k record;
  review boolean;
BEGIN
  FOR k IN SELECT * FROM (VALUES ('srdj', 'jxc_money_post_fee'), ('zcdj', 'jxc_money_post_fee'),
                                 ('sxsk', 'jxc_money_post_settlement'), ('jhfk', 'jxc_money_post_settlement'),
                                 ('ysyfmoney', 'jxc_money_post_advance')) AS v (t, worker) LOOP
    FOREACH review IN ARRAY ARRAY[true, false] LOOP
      EXECUTE format('CREATE OR REPLACE FUNCTION public.%I(bill_code text) RETURNS integer '
                     'LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp '
                     'AS $body$ SELECT public.%I(%s$1, %L::boolean) $body$',
                     CASE WHEN review THEN 'jxc_review_' ELSE 'jxc_unreview_' END || k.t, k.worker,
                     CASE WHEN k.t = 'ysyfmoney' THEN '' ELSE format('%L, ', k.t) END, review);
    END LOOP;
  END LOOP;
END
$$;

DO $$
DECLARE
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  ops name := public.jxc_login_role('operators');
  f text;
  t text;
  rt record;
BEGIN
  FOR f IN SELECT unnest(ARRAY['jxc_money_flip(text, text, boolean)',
                               'jxc_money_move_account(integer, bigint)', 'jxc_money_post_fee(text, text, boolean)',
                               'jxc_money_post_settlement(text, text, boolean)', 'jxc_money_post_advance(text, boolean)']) LOOP
    EXECUTE format('ALTER FUNCTION public.%s OWNER TO CURRENT_USER', f);
    EXECUTE format('REVOKE ALL ON FUNCTION public.%s FROM PUBLIC', f);
  END LOOP;
  FOREACH t IN ARRAY ARRAY['srdj', 'zcdj', 'sxsk', 'jhfk', 'ysyfmoney'] LOOP
    FOR f IN SELECT format('public.%I(text)', d || t) FROM unnest(ARRAY['jxc_review_', 'jxc_unreview_']) d LOOP
      EXECUTE format('ALTER FUNCTION %s OWNER TO CURRENT_USER', f);
      EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
      EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I, %I', f, owner, ops);
    END LOOP;
    -- The state of these documents changes through the functions above
    -- only: the review and un-review roles lose their columns.
    FOR rt IN SELECT DISTINCT role_name FROM public.jxc_server_rights
              WHERE table_name = t AND privilege IN ('REVIEW', 'UNREVIEW') AND role_name IS NOT NULL LOOP
      EXECUTE format('REVOKE UPDATE (issh, shman) ON public.%I FROM %I', t, rt.role_name);
    END LOOP;
    EXECUTE format('REVOKE UPDATE (issh, shman) ON public.%I FROM %I', t, ops);
  END LOOP;
END
$$;

-- The accounts move through the postings above: the move of the older
-- programs' postings is no operator's any more.
DO $$
BEGIN
  EXECUTE format('REVOKE EXECUTE ON FUNCTION public.jxc_move_bank(text, text, integer, integer, bigint) FROM %I',
                 public.jxc_login_role('operators'));
END
$$;

-- The review and un-review of the goods documents by the server itself.
-- Installed by the server's administrator after server_rights.sql, in the
-- same database; run again it changes nothing that is there.
--
-- For each of the seven goods kinds (purchases ckjh, purchase returns ckth,
-- sales sxch, sales returns sxth, other stock-in sprk, other stock-out
-- spck, stocktaking kcpd) two functions, jxc_review_<table>(bill_code) and
-- jxc_unreview_<table>(bill_code), which the operators call and which
-- return 1 when they changed the document's state and 0 when it was not
-- there or already in that state (another workstation came first). Each
-- of them, in the caller's transaction:
--
-- - locks the header (FOR UPDATE), so that two workstations post a
--   document once;
-- - checks the caller's right for the kind and the direction (the rights
--   rows of server_rights.sql), and for an un-review that no payment or
--   receipt line names the document;
-- - flips IsSH and sets SHMan to the name of the operator that the login
--   is (jxc_operator_logins), never to a value the client passes;
-- - moves the stock of the goods of the stored lines, in line order, and
--   for purchases, purchase returns and other stock-in their
--   moving-average cost, exactly as the program does on a file account
--   set (documents/TradingPosting.cpp, ApplyTradingLine): 64-bit counts of
--   ten-thousandths, the cost rounded once, halves to even; the goods are
--   locked in ascending code order and each written once.
--
-- The refusals carry the texts the program shows on a file account set.
-- IsSH and SHMan of these tables are written by nobody else but the
-- account set's owner: the review roles lose their column privileges
-- here, a header is stored reviewed only by the system initialisation's
-- opening stock, and the former move function jxc_move_stock is gone.

DROP FUNCTION IF EXISTS public.jxc_move_stock(text, text, boolean, json);

-- What one goods kind posts: its lines, the sign a review gives their
-- quantity (+1 adds stock), whether the cost moves, the line columns of
-- the amount and of the price the cost takes (NULL: none, the stocktaking
-- posts its difference only), the settlement lines that refuse an
-- un-review and the text of that refusal.
CREATE OR REPLACE FUNCTION public.jxc_goods_kind(tbl text, OUT line_table text, OUT stock_sign integer,
                                                 OUT moves_cost boolean, OUT amount_column text,
                                                 OUT price_column text, OUT settle_table text, OUT settled_text text)
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT k.l, k.s, k.c, k.a, k.p, k.st, k.tx
  FROM (VALUES ('ckjh', 'ckjh_2', 1, true, 'spmoney', 'jkprice', 'jhfk_2', '单据去审失败，已发生付款记录，此单据不能去审。'),
               ('ckth', 'ckth_2', -1, true, 'spmoney', 'jkprice', 'jhfk_2', '单据去审失败，已有付款记录，不能去审。'),
               ('sxch', 'sxch_2', -1, false, 'spmoney', 'jkprice', 'sxsk_2', '单据去审失败，已有收款记录，不能去审。'),
               ('sxth', 'sxth_2', 1, false, 'spmoney', 'jkprice', 'sxsk_2', '单据去审失败，已有收款记录，不能去审。'),
               ('sprk', 'sprk_2', 1, true, 'spmoney', 'spprice', NULL, NULL),
               ('spck', 'spck_2', -1, false, 'spmoney', 'spprice', NULL, NULL),
               ('kcpd', 'kcpd_2', 1, false, NULL, NULL, NULL, NULL))
       AS k (t, l, s, c, a, p, st, tx)
  WHERE k.t = $1
$$;

-- A value of the stored range (64-bit ten-thousandths), or the program's
-- refusal of a result beyond it.
CREATE OR REPLACE FUNCTION public.jxc_stored_value(v numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  IF v < -9223372036854775808 OR v > 9223372036854775807 THEN
    RAISE EXCEPTION '数值超出允许范围（金额、单价或数量过大），无法计算，请检查输入的数据。' USING ERRCODE = '22003';
  END IF;
  RETURN v;
END
$fn$;

-- num ÷ den of two whole numbers, rounded once to a whole number, halves
-- to even; in the stored range.
CREATE OR REPLACE FUNCTION public.jxc_round_half_even_div(num numeric, den numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  q numeric;
  twice numeric;
BEGIN
  IF den < 0 THEN
    num := -num;
    den := -den;
  END IF;
  q := div(num, den); -- toward zero
  twice := abs(num - q * den) * 2;
  IF twice > den OR (twice = den AND mod(q, 2) <> 0) THEN
    q := q + CASE WHEN num < 0 THEN -1 ELSE 1 END;
  END IF;
  RETURN public.jxc_stored_value(q);
END
$fn$;

-- The name of the operator that the login is (ZlUserInfo.UserName of its
-- code in jxc_operator_logins), as the postings store it in SHMan and the
-- log in its rows; for another login (the owner) its own name.
-- (PL/pgSQL, so that its statement is planned once per session, not at
-- every call.)
CREATE OR REPLACE FUNCTION public.jxc_operator_name() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  RETURN coalesce((SELECT btrim(u.username::text) FROM public.zluserinfo u
                   JOIN public.jxc_operator_logins l ON lower(l.usercode) = lower(btrim(u.usercode::text))
                   WHERE l.role_name = session_user
                   ORDER BY u.usercode LIMIT 1), session_user::text);
END
$fn$;

-- The review (or un-review) of document `bill` of the goods kind of
-- header table `tbl`: see the top of this file. Called by the kinds'
-- functions only.
CREATE OR REPLACE FUNCTION public.jxc_post_goods(tbl text, bill text, review boolean) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  k record;
  code text := btrim(coalesce(bill, ''));
  reviewed boolean;
  sign integer;
  n integer;
  codes text[];
  count_before numeric[];
  cost_before numeric[];
  count_now numeric[];
  cost_now numeric[];
  l record;
  line_codes text[] := ARRAY[]::text[];
  line_qty numeric[] := ARRAY[]::numeric[];
  line_amount numeric[] := ARRAY[]::numeric[];
  line_price numeric[] := ARRAY[]::numeric[];
  line_goods integer[];
  j integer;
  c numeric;
  p numeric;
  delta numeric;
  n_after numeric;
  r numeric;
  header_before jsonb;
  header_after jsonb;
BEGIN
  -- Each statement below must see what was committed before it ran (the
  -- lines written by a transaction that the header's lock waited for):
  -- an older snapshot would post lines other than those stored.
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    RAISE EXCEPTION '单据只能在“读已提交”的事务中审核或去审。' USING ERRCODE = '25000';
  END IF;
  SELECT * INTO k FROM public.jxc_goods_kind(tbl);
  IF k.line_table IS NULL THEN
    RAISE EXCEPTION '服务器不能过账这种单据（%）。', tbl USING ERRCODE = '22023';
  END IF;
  EXECUTE format('SELECT coalesce(h.issh, 0) <> 0, to_jsonb(h) FROM public.%I h '
                 'WHERE h.billcode OPERATOR(public.=) $1::public.citext FOR UPDATE', tbl)
    INTO reviewed, header_before USING code;
  IF reviewed IS NULL OR reviewed = review THEN
    RETURN 0;
  END IF;
  IF NOT public.jxc_may_post(tbl, NULL, review) THEN
    RAISE EXCEPTION '没有%该单据的权限。', CASE WHEN review THEN '审核' ELSE '去审' END USING ERRCODE = '42501';
  END IF;
  IF NOT review AND k.settle_table IS NOT NULL THEN
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.%I WHERE busbillcode OPERATOR(public.=) $1::public.citext)',
                   k.settle_table)
      INTO reviewed USING code;
    IF reviewed THEN
      RAISE EXCEPTION '%', k.settled_text USING ERRCODE = '55000';
    END IF;
  END IF;

  -- What the statements from here on change is this posting's row of the
  -- operation log (oplog.sql), written at its end with the header as it
  -- was and as it becomes.
  PERFORM public.jxc_log_posting(tbl, true, NULL, code);
  EXECUTE format('UPDATE public.%I h SET issh = $1, shman = $2 WHERE h.billcode OPERATOR(public.=) $3::public.citext '
                 'RETURNING to_jsonb(h)', tbl)
    INTO header_after USING CASE WHEN review THEN 1 ELSE 0 END, public.jxc_operator_name(), code;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n <> 1 THEN
    RAISE EXCEPTION '%', CASE WHEN review THEN '单据审核失败。' ELSE '单据去审失败。' END;
  END IF;

  -- The lines in their order, read before any goods is locked: what runs
  -- while the goods are held is planned once per session.
  FOR l IN EXECUTE format(
      'SELECT btrim(coalesce(spcode::text, '''')) AS c, coalesce(spqty, 0)::numeric AS q, %s AS a, %s AS p '
      'FROM public.%I WHERE billcode OPERATOR(public.=) $1::public.citext ORDER BY sh',
      CASE WHEN k.amount_column IS NULL THEN '0::numeric' ELSE format('coalesce(%I, 0)::numeric', k.amount_column) END,
      CASE WHEN k.price_column IS NULL THEN '0::numeric' ELSE format('coalesce(%I, 0)::numeric', k.price_column) END,
      k.line_table)
    USING code
  LOOP
    line_codes := line_codes || l.c;
    line_qty := line_qty || l.q;
    line_amount := line_amount || l.a;
    line_price := line_price || l.p;
  END LOOP;

  -- The goods of the lines, locked in ascending code order, as they are,
  -- and each line's goods among them. (The codes as a subquery: compared
  -- with an array, the plan kept for the session reads every goods and
  -- compares it with every line's code, without regard to case, which for
  -- a few hundred goods was most of a review's time.)
  SELECT array_agg(g.spcode::text ORDER BY g.spcode), array_agg(coalesce(g.spcount, 0)::numeric ORDER BY g.spcode),
         array_agg(coalesce(g.spcosprice, 0)::numeric ORDER BY g.spcode)
    INTO codes, count_before, cost_before
    FROM (SELECT z.spcode, z.spcount, z.spcosprice FROM public.zlspinfo z
           WHERE z.spcode OPERATOR(public.=) ANY (SELECT x.c::public.citext FROM unnest(line_codes) AS x (c))
           ORDER BY z.spcode FOR UPDATE) g;
  codes := coalesce(codes, ARRAY[]::text[]);
  SELECT array_agg(g.i::integer ORDER BY x.o) INTO line_goods
    FROM unnest(line_codes) WITH ORDINALITY AS x (c, o)
    LEFT JOIN unnest(codes) WITH ORDINALITY AS g (c, i) ON g.c::public.citext OPERATOR(public.=) x.c::public.citext;
  count_now := count_before;
  cost_now := cost_before;

  -- The lines in their order, each on what the lines before it left.
  sign := CASE WHEN review THEN k.stock_sign ELSE -k.stock_sign END;
  FOR j IN 1 .. coalesce(array_length(line_codes, 1), 0) LOOP
    IF line_goods[j] IS NULL THEN
      RAISE EXCEPTION '商品【%】的资料已经不存在。', line_codes[j] USING ERRCODE = 'P0002';
    END IF;
    c := count_now[line_goods[j]];
    p := cost_now[line_goods[j]];
    delta := CASE WHEN sign >= 0 THEN line_qty[j] ELSE -line_qty[j] END;
    n_after := public.jxc_stored_value(c + delta);
    count_now[line_goods[j]] := n_after;
    IF k.moves_cost THEN
      IF c = 0 THEN
        cost_now[line_goods[j]] := line_price[j];
      ELSIF delta > 0 AND c < 0 THEN
        cost_now[line_goods[j]] := line_price[j]; -- stock coming in onto a shortfall starts from the line's price
      ELSIF n_after <= 0 THEN
        cost_now[line_goods[j]] := p;
      ELSE
        r := public.jxc_round_half_even_div(p * c + CASE WHEN sign >= 0 THEN line_amount[j] ELSE -line_amount[j] END * 10000,
                                            n_after);
        cost_now[line_goods[j]] := CASE WHEN r < 0 THEN p ELSE r END;
      END IF;
    END IF;
  END LOOP;

  -- Each goods that changed written once.
  UPDATE public.zlspinfo g
     SET spcount = v.n::bigint,
         spcosprice = CASE WHEN k.moves_cost THEN v.p::bigint ELSE g.spcosprice END
    FROM unnest(codes, count_before, cost_before, count_now, cost_now) AS v (c, n0, p0, n, p)
   WHERE (v.n, v.p) IS DISTINCT FROM (v.n0, v.p0)
     AND g.spcode OPERATOR(public.=) v.c::public.citext AND g.spcode::text = v.c;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n <> (SELECT count(*) FROM unnest(count_before, cost_before, count_now, cost_now) AS v (n0, p0, n, p)
           WHERE (v.n, v.p) IS DISTINCT FROM (v.n0, v.p0)) THEN
    RAISE EXCEPTION '商品的库存没有全部更新。';
  END IF;
  -- (Its row written at its end takes the moves as the details' text; the
  -- marks take them as JSON.)
  PERFORM public.jxc_log_posting(tbl, false, CASE WHEN coalesce(current_setting('jxc.log_posting', true), '') = '' THEN (
    SELECT jsonb_agg(jsonb_build_array(v.c, v.n0, v.n, v.p0, v.p) ORDER BY v.c)
    FROM unnest(codes, count_before, cost_before, count_now, cost_now) AS v (c, n0, p0, n, p)
    WHERE (v.n, v.p) IS DISTINCT FROM (v.n0, v.p0)) END, code, header_before, header_after,
    CASE WHEN coalesce(current_setting('jxc.log_posting', true), '') <> ''
         THEN public.jxc_log_moved(codes, count_before, count_now, cost_before, cost_now) END);
  RETURN 1;
END
$fn$;

-- A header of these kinds is stored new only unreviewed, but for the owner
-- and the opening stock of the system initialisation (a reviewed other
-- stock-in of the type 期初库存 that writes down stock already on hand) by
-- a holder of the right to set the stock; its SHMan is then the
-- operator's own name.
CREATE OR REPLACE FUNCTION public.jxc_goods_header_stored() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  IF coalesce(NEW.issh, 0) = 0 OR public.jxc_is_owner() THEN
    RETURN NEW;
  END IF;
  IF TG_TABLE_NAME = 'sprk' AND btrim(coalesce((to_jsonb(NEW) ->> 'inouttype'), '')) = '期初库存'
     AND public.jxc_may_set_columns('zlspinfo') THEN
    NEW.shman := public.jxc_operator_name();
    RETURN NEW;
  END IF;
  RAISE EXCEPTION '新增的单据不能直接存为已审核，请保存后再审核。' USING ERRCODE = '42501';
END
$fn$;

ALTER FUNCTION public.jxc_goods_kind(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_stored_value(numeric) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_round_half_even_div(numeric, numeric) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_operator_name() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_post_goods(text, text, boolean) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_goods_header_stored() OWNER TO CURRENT_USER;
REVOKE ALL ON FUNCTION public.jxc_goods_kind(text), public.jxc_stored_value(numeric),
  public.jxc_round_half_even_div(numeric, numeric), public.jxc_operator_name(), public.jxc_post_goods(text, text, boolean)
  FROM PUBLIC;

-- The kinds' functions, their privileges, the new headers' check; the
-- review roles of these kinds lose IsSH and SHMan.
DO $$
DECLARE
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  ops name := public.jxc_login_role('operators');
  t text;
  dir text;
  rt record;
BEGIN
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_operator_name() TO %I, %I', owner, ops);
  FOREACH t IN ARRAY ARRAY['ckjh', 'ckth', 'sxch', 'sxth', 'sprk', 'spck', 'kcpd'] LOOP
    FOREACH dir IN ARRAY ARRAY['review', 'unreview'] LOOP
      EXECUTE format('CREATE OR REPLACE FUNCTION public.%I(bill_code text) RETURNS integer '
                     'LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp '
                     'AS $f$ SELECT public.jxc_post_goods(%L, $1, %s) $f$',
                     'jxc_' || dir || '_' || t, t, CASE WHEN dir = 'review' THEN 'true' ELSE 'false' END);
      EXECUTE format('ALTER FUNCTION public.%I(text) OWNER TO CURRENT_USER', 'jxc_' || dir || '_' || t);
      EXECUTE format('REVOKE ALL ON FUNCTION public.%I(text) FROM PUBLIC', 'jxc_' || dir || '_' || t);
      EXECUTE format('GRANT EXECUTE ON FUNCTION public.%I(text) TO %I, %I', 'jxc_' || dir || '_' || t, owner, ops);
    END LOOP;
    FOR rt IN SELECT DISTINCT role_name FROM public.jxc_server_rights
              WHERE table_name = t AND privilege IN ('REVIEW', 'UNREVIEW') LOOP
      EXECUTE format('REVOKE UPDATE (issh, shman) ON public.%I FROM %I', t, rt.role_name);
    END LOOP;
    EXECUTE format('DROP TRIGGER IF EXISTS jxc_goods_header_stored ON public.%I', t);
    EXECUTE format('CREATE TRIGGER jxc_goods_header_stored BEFORE INSERT ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION public.jxc_goods_header_stored()', t);
  END LOOP;
END
$$;

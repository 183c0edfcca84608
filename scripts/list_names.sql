-- The list database MutilDB as the listing role sees it before a login:
-- the account sets' names, creation times and notes (the view
-- jxc_account_set_names, or the function jxc_account_sets_of for the
-- customer key of a hosted server), the check of an account set's password
-- (jxc_account_set_challenge, jxc_check_account_set_password) and nothing
-- else; the database is closed to PUBLIC. Installed by the server's
-- administrator after
--
--   SELECT set_config('jxc.list_role', 'jxc_list', false);
--
-- The operators' groups of the account sets get their rights here from
-- scripts/server (CONNECT, and reading the list and the server folder).
--
-- An account set's password is checked here, never handed out: the caller
-- gets the public part of the stored form (for an Argon2id string: its
-- parameters and salt; for a plain legacy value a fixed text of the row),
-- computes the proof of the typed password on its side (server_logins::
-- SecretProof) and the server compares it with the stored form
-- (scripts/secret_checks.sql, installed before this file). The typed
-- password does not reach the server.

CREATE OR REPLACE VIEW public.jxc_account_set_names AS
  SELECT dbname::text AS dbname, dbdata::text AS dbdata, dbnote::text AS dbnote FROM public.multidbtable;
ALTER VIEW public.jxc_account_set_names OWNER TO CURRENT_USER;
REVOKE ALL ON public.jxc_account_set_names FROM PUBLIC;

-- The challenge of the account set of this name (letter case ignored, as
-- the list compares names), with a new nonce for it; NULL when none is
-- listed.
CREATE OR REPLACE FUNCTION public.jxc_account_set_challenge(name text) RETURNS text
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
  SELECT public.jxc_secret_issue('set:' || lower(btrim(dbname::text)), dbpwd::text, dbname::text)
  FROM public.multidbtable
  WHERE lower(btrim(dbname::text)) = lower(btrim($1)) ORDER BY dbname LIMIT 1
$$;

-- Whether `proof` answers the challenge of the password of the account set
-- of this name. A plain stored password that it proves is replaced by
-- `upgrade` when that is a stored form of the same password (made by the
-- caller; the server keeps its derived form).
CREATE OR REPLACE FUNCTION public.jxc_check_account_set_password(name text, proof text, upgrade text DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r record;
BEGIN
  SELECT dbname::text AS n, dbpwd::text AS p INTO r FROM public.multidbtable
  WHERE lower(btrim(dbname::text)) = lower(btrim(name)) ORDER BY dbname LIMIT 1;
  IF NOT FOUND OR NOT public.jxc_secret_check('set:' || lower(btrim(r.n)), r.p, r.n, proof) THEN
    RETURN false;
  END IF;
  IF public.jxc_secret_is_plain(r.p) AND upgrade IS NOT NULL
     AND NOT public.jxc_secret_is_plain(upgrade) THEN
    UPDATE public.multidbtable SET dbpwd = public.jxc_secret_derived(upgrade)
    WHERE dbname::text = r.n AND dbpwd::text IS NOT DISTINCT FROM r.p;
  END IF;
  RETURN true;
END
$fn$;

-- The server keeps the derived form of an account set's password, also of
-- one the program writes (and of those written before).
DROP TRIGGER IF EXISTS jxc_secret_derived ON public.multidbtable;
CREATE TRIGGER jxc_secret_derived BEFORE INSERT OR UPDATE ON public.multidbtable
  FOR EACH ROW EXECUTE FUNCTION public.jxc_secret_columns_derived('dbpwd');
UPDATE public.multidbtable SET dbpwd = public.jxc_secret_derived(dbpwd::text)
WHERE public.jxc_secret_form(dbpwd::text) = 'argon2id';

-- The login the listing role's workstations keep (its name and password),
-- for the administrator who moves a workstation set up with the shared
-- login to it: only the database's owner (the program's role) reads it.
-- The password opens nothing but the names above. It is read from the
-- server's file that the installer pins on the function, so that it is in
-- no statement (and no server log):
--   ALTER FUNCTION jxc_listing_login() SET jxc.listing_login = 'jxc_list';
--   ALTER FUNCTION jxc_listing_login() SET jxc.listing_password_file = '/srv/jxc/listing-role.password';
-- No row while they are not pinned.
DROP TABLE IF EXISTS public.jxc_listing_login;
CREATE OR REPLACE FUNCTION public.jxc_listing_login() RETURNS TABLE (role_name text, password text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r text := nullif(current_setting('jxc.listing_login', true), '');
  f text := nullif(current_setting('jxc.listing_password_file', true), '');
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_database d WHERE d.datname = current_database()
                 AND pg_has_role(session_user, d.datdba, 'MEMBER')) THEN
    RAISE EXCEPTION '只有服务器管理员可以读取登录前列出名称的登录。' USING ERRCODE = '42501';
  END IF;
  IF r IS NULL OR f IS NULL THEN
    RETURN;
  END IF;
  RETURN QUERY SELECT r, btrim(pg_read_file(f), E' \t\r\n');
END
$fn$;

ALTER FUNCTION public.jxc_account_set_challenge(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_check_account_set_password(text, text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_listing_login() OWNER TO CURRENT_USER;
REVOKE ALL ON FUNCTION public.jxc_account_set_challenge(text), public.jxc_check_account_set_password(text, text, text),
  public.jxc_listing_login() FROM PUBLIC;

-- A hosted server's list of one customer (its key), as the view's columns.
DO $$
BEGIN
  IF to_regclass('public.zlcustom') IS NOT NULL THEN
    CREATE OR REPLACE FUNCTION public.jxc_account_sets_of(customer_key text)
    RETURNS TABLE (dbname text, dbdata text, dbnote text)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $f$
      SELECT m.dbname::text, m.dbdata::text, m.dbnote::text FROM public.multidbtable m
      WHERE m.uid IN (SELECT c.iid FROM public.zlcustom c WHERE c.ukey = $1)
    $f$;
    ALTER FUNCTION public.jxc_account_sets_of(text) OWNER TO CURRENT_USER;
    REVOKE ALL ON FUNCTION public.jxc_account_sets_of(text) FROM PUBLIC;
  END IF;
END
$$;

DO $$
DECLARE
  lst text := nullif(current_setting('jxc.list_role', true), '');
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
BEGIN
  IF lst IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = lst) THEN
    RAISE EXCEPTION 'the listing role (jxc.list_role) must exist before the list names are installed';
  END IF;
  EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), lst);
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', lst);
  EXECUTE format('GRANT SELECT ON public.jxc_account_set_names TO %I', lst);
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_account_set_challenge(text), '
                 'public.jxc_check_account_set_password(text, text, text) TO %I', lst);
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_listing_login() TO %I', owner);
  IF to_regprocedure('public.jxc_account_sets_of(text)') IS NOT NULL THEN
    EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_account_sets_of(text) TO %I', lst);
  END IF;
END
$$;

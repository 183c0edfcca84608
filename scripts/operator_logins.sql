-- Server logins of the operators of one account set. Installed in each
-- account-set database by the server's administrator (a superuser), run
-- again it changes nothing that is there:
--
--   SELECT set_config('jxc.list_role', 'jxc_list', false);  -- before this file
--
-- - every operator (ZlUserInfo) with a login has a server role of its own,
--   named by the server (jxc_op_ and random hex, kept in
--   jxc_operator_logins), a member of the account set's operator group
--   (jxc_ops_..., kept in jxc_login_roles) that holds the rights on the
--   tables; an operator out of use (UseState 0) keeps the role without
--   LOGIN;
-- - only the account set's owner (the program's role of the set-up) and
--   the members of its managing group (jxc_mgr_...) may add, change and
--   drop those roles, through the functions below; an operator may change
--   only its own password;
-- - passwords arrive only as SCRAM verifiers computed by the client, never
--   as clear text, and role names are built here (format %I), never taken
--   from the caller;
-- - before a login, the listing role (jxc.list_role) reads the names of the
--   operators in use from the view jxc_login_names, and nothing else: the
--   database is closed to PUBLIC; through the functions below it also
--   recovers a forgotten password with the hint answer and gives the
--   built-in admin its first login, the secrets checked by the server
--   (scripts/secret_checks.sql, installed before this file);
-- - the right to back the account set up (the rights row mmBackup) is
--   membership of its backup group (jxc_bk_..., kept in jxc_login_roles),
--   which the server backup function in MutilDB checks.
--
-- The functions run with the administrator's rights (SECURITY DEFINER) and
-- a fixed search_path; names of the account set's tables are written with
-- their schema.

CREATE TABLE IF NOT EXISTS public.jxc_login_roles (
  kind text PRIMARY KEY,
  role_name name NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS public.jxc_operator_logins (
  usercode text PRIMARY KEY,
  role_name name NOT NULL UNIQUE
);
-- Rights the server holds beside managing the operators: one role per
-- rights row (the page's row ModuleEnName, the control's), which alone may
-- do `privilege` on `table_name`. The operators' group loses that privilege.
-- scripts/server_rights.sql names the rows and installs their privileges.
CREATE TABLE IF NOT EXISTS public.jxc_server_rights (
  page text NOT NULL,
  control text NOT NULL,
  privilege text NOT NULL CHECK (privilege IN ('DELETE')),
  table_name text NOT NULL,
  role_name name,
  PRIMARY KEY (page, control, table_name)
);
REVOKE ALL ON public.jxc_login_roles, public.jxc_operator_logins, public.jxc_server_rights FROM PUBLIC;

-- Roles are the cluster's, the tables naming them the database's: a
-- database restored from another's backup names that one's roles. So every
-- role made here records the database it was made for (its comment: the
-- database's oid and name), and a role belongs to this account set only
-- when it records this database, or a database of this name that no longer
-- exists (a backup restored in place of a lost database). A role of an
-- earlier set-up records nothing: the oldest database that names it
-- claims it (scripts/server installs the account sets in that order).
CREATE OR REPLACE FUNCTION public.jxc_mark_role(r name) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  EXECUTE format('COMMENT ON ROLE %I IS %L', r, 'jxc account set '
    || (SELECT oid FROM pg_database WHERE datname = current_database()) || ' ' || current_database());
END
$fn$;

CREATE OR REPLACE FUNCTION public.jxc_role_is_ours(r name) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT CASE
    WHEN ro.oid IS NULL THEN false
    WHEN m IS NULL THEN true
    ELSE m[1]::oid = (SELECT oid FROM pg_database WHERE datname = current_database())
      OR (m[2] = current_database() AND NOT EXISTS (SELECT 1 FROM pg_database WHERE oid = m[1]::oid))
  END
  FROM (SELECT $1 AS rolname) w
  LEFT JOIN pg_roles ro ON ro.rolname = w.rolname
  LEFT JOIN pg_shdescription sd ON sd.objoid = ro.oid AND sd.classoid = 'pg_authid'::regclass
  LEFT JOIN LATERAL regexp_match(sd.description, '^jxc account set ([0-9]+) (.*)$') m ON true
$$;
REVOKE ALL ON FUNCTION public.jxc_mark_role(name), public.jxc_role_is_ours(name) FROM PUBLIC;

-- The rows that name roles of another database (this one restored from its
-- backup) lose them: this account set gets groups and right roles of its
-- own below, and its operators logins of their own when its admin gives
-- them passwords again. What the restore granted those roles here is taken
-- back; the roles themselves, and whatever they hold elsewhere, stay. The
-- roles that are this account set's record it.
DO $$
DECLARE
  foreign_roles name[] := '{}';
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  f name;
BEGIN
  SELECT coalesce(array_agg(x.role_name), '{}') INTO foreign_roles FROM (
    SELECT role_name FROM public.jxc_login_roles UNION SELECT role_name FROM public.jxc_operator_logins
    UNION SELECT role_name FROM public.jxc_server_rights WHERE role_name IS NOT NULL) x
  WHERE NOT public.jxc_role_is_ours(x.role_name);
  DELETE FROM public.jxc_login_roles WHERE role_name = ANY (foreign_roles);
  DELETE FROM public.jxc_operator_logins WHERE role_name = ANY (foreign_roles);
  UPDATE public.jxc_server_rights SET role_name = NULL WHERE role_name = ANY (foreign_roles);
  FOREACH f IN ARRAY foreign_roles LOOP
    CONTINUE WHEN NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = f);
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %I', f);
    EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %I', f);
    EXECUTE format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM %I', f);
    EXECUTE format('REVOKE ALL ON SCHEMA public FROM %I', f);
    EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), f);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public REVOKE ALL ON TABLES FROM %I', owner, f);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public REVOKE ALL ON SEQUENCES FROM %I', owner, f);
  END LOOP;
  -- For the set-up's report: how many roles of another database were named.
  PERFORM set_config('jxc.foreign_roles', cardinality(foreign_roles)::text, false);
  PERFORM public.jxc_mark_role(x.role_name) FROM (
    SELECT role_name FROM public.jxc_login_roles UNION SELECT role_name FROM public.jxc_operator_logins
    UNION SELECT role_name FROM public.jxc_server_rights WHERE role_name IS NOT NULL) x;
END
$$;

-- One role per server-held rights row (pages and controls alike), made
-- for the rows that have none yet; server_rights.sql calls it for its rows.
CREATE OR REPLACE FUNCTION public.jxc_make_right_roles() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  k text;
  r name;
BEGIN
  FOR k IN SELECT DISTINCT page || '/' || control FROM public.jxc_server_rights WHERE role_name IS NULL LOOP
    SELECT role_name INTO r FROM public.jxc_server_rights WHERE page || '/' || control = k AND role_name IS NOT NULL;
    IF r IS NULL THEN
      r := 'jxc_rt_' || substr(md5(random()::text || clock_timestamp()::text || current_database() || k), 1, 16);
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
      PERFORM public.jxc_mark_role(r);
    END IF;
    UPDATE public.jxc_server_rights SET role_name = r WHERE page || '/' || control = k;
  END LOOP;
END
$fn$;
REVOKE ALL ON FUNCTION public.jxc_make_right_roles() FROM PUBLIC;

-- The account set's own group roles, made once.
DO $$
DECLARE
  k text;
  r name;
BEGIN
  FOREACH k IN ARRAY ARRAY['operators', 'managers', 'backup'] LOOP
    IF NOT EXISTS (SELECT 1 FROM public.jxc_login_roles WHERE kind = k) THEN
      r := CASE k WHEN 'operators' THEN 'jxc_ops_' WHEN 'managers' THEN 'jxc_mgr_' ELSE 'jxc_bk_' END
           || substr(md5(random()::text || clock_timestamp()::text || current_database()), 1, 16);
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
      PERFORM public.jxc_mark_role(r);
      INSERT INTO public.jxc_login_roles (kind, role_name) VALUES (k, r);
    END IF;
  END LOOP;
  PERFORM public.jxc_make_right_roles();
END
$$;

CREATE OR REPLACE FUNCTION public.jxc_login_role(kind text) RETURNS name
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT role_name FROM public.jxc_login_roles WHERE kind = $1 $$;

-- Whether the logged-in role may manage the operators' logins: the owner of
-- the database, or a member of the managing group.
CREATE OR REPLACE FUNCTION public.jxc_may_manage_logins() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
  SELECT coalesce(pg_has_role(session_user, d.datdba, 'MEMBER'), false)
      OR coalesce(pg_has_role(session_user, public.jxc_login_role('managers'), 'MEMBER'), false)
  FROM pg_database d WHERE d.datname = current_database()
$$;

CREATE OR REPLACE FUNCTION public.jxc_check_verifier(verifier text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
  IF verifier IS NULL
     OR verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION '服务器只接受密码的校验值，不接受密码本身。' USING ERRCODE = '22023';
  END IF;
END
$$;

-- The role of the operator with this code; NULL when it has none.
CREATE OR REPLACE FUNCTION public.jxc_operator_role(code text) RETURNS name
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT role_name FROM public.jxc_operator_logins WHERE lower(usercode) = lower(btrim($1)) $$;

-- The code of the operator logged in as itself; NULL for any other login.
CREATE OR REPLACE FUNCTION public.jxc_operator_code() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT usercode FROM public.jxc_operator_logins WHERE role_name = session_user $$;

-- The right to manage the operators and their rights (the rights row
-- mmOperMan, 系统操作员管理) is membership of the managing group, the right
-- to back up (mmBackup, 备份当前账套数据) of the backup group: given and
-- taken with the row, and with the login when it is made. The built-in
-- admin always has both.
CREATE OR REPLACE FUNCTION public.jxc_sync_manager(code text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r name := public.jxc_operator_role(code);
  g record;
  rt record;
  want boolean;
BEGIN
  IF r IS NULL THEN
    RETURN;
  END IF;
  FOR g IN SELECT * FROM (VALUES ('managers', 'mmOperMan'), ('backup', 'mmBackup')) AS v (kind, row_name) LOOP
    want := lower(btrim(code)) = 'admin' OR EXISTS (
         SELECT 1 FROM public.zlusermodule
         WHERE lower(usercode::text) = lower(btrim(code)) AND btrim(moduleenname::text) = g.row_name
           AND canpop = 1);
    IF want IS DISTINCT FROM pg_has_role(r, public.jxc_login_role(g.kind), 'MEMBER') THEN
      EXECUTE format(CASE WHEN want THEN 'GRANT %I TO %I' ELSE 'REVOKE %I FROM %I' END,
                     public.jxc_login_role(g.kind), r);
    END IF;
  END LOOP;
  -- The server-held rights: the control's row of that page allowed; only
  -- the memberships that change are written.
  FOR rt IN SELECT DISTINCT s.page, s.control, s.role_name FROM public.jxc_server_rights s LOOP
    want := lower(btrim(code)) = 'admin' OR EXISTS (
         SELECT 1 FROM public.zlusermodule u JOIN public.zlfunmodule p ON p.mainkey = u.upkey
         WHERE lower(u.usercode::text) = lower(btrim(code)) AND btrim(u.moduleenname::text) = rt.control
           AND btrim(p.moduleenname::text) = rt.page AND u.canpop = 1);
    IF want IS DISTINCT FROM pg_has_role(r, rt.role_name, 'MEMBER') THEN
      EXECUTE format(CASE WHEN want THEN 'GRANT %I TO %I' ELSE 'REVOKE %I FROM %I' END, rt.role_name, r);
    END IF;
  END LOOP;
END
$fn$;

CREATE OR REPLACE FUNCTION public.jxc_rights_row_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  IF TG_OP <> 'DELETE' AND (btrim(NEW.moduleenname::text) IN ('mmOperMan', 'mmBackup') OR EXISTS (
       SELECT 1 FROM public.jxc_server_rights WHERE control = btrim(NEW.moduleenname::text))) THEN
    PERFORM public.jxc_sync_manager(NEW.usercode::text);
  END IF;
  IF TG_OP <> 'INSERT' AND (btrim(OLD.moduleenname::text) IN ('mmOperMan', 'mmBackup') OR EXISTS (
       SELECT 1 FROM public.jxc_server_rights WHERE control = btrim(OLD.moduleenname::text))) THEN
    PERFORM public.jxc_sync_manager(OLD.usercode::text);
  END IF;
  RETURN NULL;
END
$fn$;
DROP TRIGGER IF EXISTS jxc_rights_row_changed ON public.zlusermodule;
CREATE TRIGGER jxc_rights_row_changed AFTER INSERT OR UPDATE OR DELETE ON public.zlusermodule
  FOR EACH ROW EXECUTE FUNCTION public.jxc_rights_row_changed();

-- Gives the operator with this code its login: the role is made when
-- missing, with the password of `verifier` (NULL keeps the password of an
-- existing role; without a role, NULL changes nothing and returns NULL),
-- able to log in while the operator is in use (UseState 1, as stored in
-- this transaction). Returns the role's name. No check of the caller: the
-- functions below that call it check.
CREATE OR REPLACE FUNCTION public.jxc_put_operator_login(code text, verifier text)
RETURNS name
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := btrim(coalesce(code, ''));
  r name;
BEGIN
  IF verifier IS NOT NULL THEN
    PERFORM public.jxc_check_verifier(verifier);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.zluserinfo WHERE lower(usercode::text) = lower(c)) THEN
    RAISE EXCEPTION '没有编码为 % 的操作员。', c USING ERRCODE = '02000';
  END IF;
  r := public.jxc_operator_role(c);
  IF r IS NULL THEN
    -- No login yet and no password to give it one: nothing to change.
    IF verifier IS NULL THEN
      RETURN NULL;
    END IF;
    r := 'jxc_op_' || substr(md5(random()::text || clock_timestamp()::text || c), 1, 16);
    EXECUTE format('CREATE ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE IN ROLE %I PASSWORD %L',
                   r, public.jxc_login_role('operators'), verifier);
    PERFORM public.jxc_mark_role(r);
    INSERT INTO public.jxc_operator_logins (usercode, role_name) VALUES (c, r);
    PERFORM public.jxc_sync_manager(c);
  ELSIF verifier IS NOT NULL THEN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', r, verifier);
  END IF;
  EXECUTE format('ALTER ROLE %I %s', r,
    CASE WHEN EXISTS (SELECT 1 FROM public.zluserinfo WHERE lower(usercode::text) = lower(c) AND usestate = 1)
         THEN 'LOGIN' ELSE 'NOLOGIN' END);
  RETURN r;
END
$fn$;

-- jxc_put_operator_login for those who may manage the logins; an operator
-- without that right may only give its own role a new password.
CREATE OR REPLACE FUNCTION public.jxc_save_operator_login(code text, verifier text)
RETURNS name
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r name;
BEGIN
  IF NOT public.jxc_may_manage_logins() THEN
    r := public.jxc_operator_role(btrim(coalesce(code, '')));
    IF r IS DISTINCT FROM session_user OR verifier IS NULL THEN
      RAISE EXCEPTION '只有管理员可以设置操作员的登录。' USING ERRCODE = '42501';
    END IF;
    PERFORM public.jxc_check_verifier(verifier);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', r, verifier);
    RETURN r;
  END IF;
  RETURN public.jxc_put_operator_login(code, verifier);
END
$fn$;

-- Takes the login of the operator with this code away (its role is
-- dropped); nothing when it has none.
CREATE OR REPLACE FUNCTION public.jxc_drop_operator_login(code text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r name;
BEGIN
  IF NOT public.jxc_may_manage_logins() THEN
    RAISE EXCEPTION '只有管理员可以设置操作员的登录。' USING ERRCODE = '42501';
  END IF;
  r := public.jxc_operator_role(code);
  IF r IS NULL THEN
    RETURN;
  END IF;
  IF r = session_user THEN
    RAISE EXCEPTION '不能删除当前登录的操作员。' USING ERRCODE = '55006';
  END IF;
  EXECUTE format('DROP OWNED BY %I', r);
  EXECUTE format('DROP ROLE %I', r);
  DELETE FROM public.jxc_operator_logins WHERE role_name = r;
END
$fn$;

-- Before a login (the listing role): the hint question of the first
-- operator with this name (any UseState), as the recovery shows it; NULL
-- when there is none.
CREATE OR REPLACE FUNCTION public.jxc_hint_question(name text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
  SELECT btrim(coalesce(userwenti::text, '')) FROM public.zluserinfo
  WHERE lower(btrim(username::text)) = lower(btrim($1)) ORDER BY usercode LIMIT 1
$$;

-- The operator a recovery with this name and question is for (the first
-- by code); refused for one without a question or a stored answer (an
-- empty or plain one proves nothing) and while its recovery is locked.
CREATE OR REPLACE FUNCTION public.jxc_recovery_subject(name text, question text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  u record;
BEGIN
  SELECT usercode::text AS code, userwenti::text AS wenti, userdaan::text AS daan INTO u FROM public.zluserinfo
  WHERE lower(btrim(username::text)) = lower(btrim(name))
    AND lower(btrim(coalesce(userwenti::text, ''))) = lower(btrim(coalesce(question, '')))
  ORDER BY usercode LIMIT 1;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF btrim(coalesce(u.wenti, '')) = '' OR public.jxc_secret_is_plain(u.daan) THEN
    RAISE EXCEPTION '该操作员没有设置密码提示问题，不能找回密码，请与管理员联系。' USING ERRCODE = '42501';
  END IF;
  PERFORM public.jxc_secret_guard_open('recovery:' || lower(btrim(u.code)),
                                       '找回密码的错误次数太多，请十五分钟后再试。');
  RETURN btrim(u.code);
END
$fn$;

-- The challenge of the hint answer of the operator of this name and
-- question, with a new nonce; NULL when there is none (see
-- jxc_recovery_subject for the refusals).
CREATE OR REPLACE FUNCTION public.jxc_hint_challenge(name text, question text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := public.jxc_recovery_subject(name, question);
BEGIN
  IF c IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT public.jxc_secret_issue('recovery:' || lower(c), userdaan::text, usercode::text)
          FROM public.zluserinfo WHERE btrim(usercode::text) = c);
END
$fn$;

-- The recovery: the operator of this name and question whose hint answer
-- `proof` answers (the last challenge of jxc_hint_challenge; one proof a
-- call) gets the new password in one step: its row the stored form
-- `stored_password`, its login the password of `verifier` (made when it
-- has none). Returns that operator's code, NULL when the answer does not
-- match (then nothing changes but the count of failures: the fifth in a
-- row locks its recovery for fifteen minutes). Without a verifier only the
-- answer is checked.
CREATE OR REPLACE FUNCTION public.jxc_recover_password(name text, question text, proof text, verifier text,
                                                       stored_password text)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text;
  u record;
BEGIN
  IF verifier IS NOT NULL THEN
    PERFORM public.jxc_check_verifier(verifier);
    IF public.jxc_secret_is_plain(stored_password) THEN
      RAISE EXCEPTION '服务器只接受密码的存储形式。' USING ERRCODE = '22023';
    END IF;
  END IF;
  c := public.jxc_recovery_subject(name, question);
  IF c IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT usercode::text AS code, userdaan::text AS daan INTO u FROM public.zluserinfo
  WHERE btrim(usercode::text) = c FOR UPDATE;
  IF NOT public.jxc_secret_check('recovery:' || lower(c), u.daan, u.code, proof) THEN
    PERFORM public.jxc_secret_guard_fail('recovery:' || lower(c));
    RETURN NULL;
  END IF;
  PERFORM public.jxc_secret_guard_clear('recovery:' || lower(c));
  IF verifier IS NULL THEN
    RETURN c;
  END IF;
  UPDATE public.zluserinfo SET userpassword = public.jxc_secret_derived(stored_password) WHERE usercode::text = u.code;
  PERFORM public.jxc_put_operator_login(u.code, verifier);
  INSERT INTO public.jxc_secret_trace (subject, event) VALUES ('recovery:' || lower(c), 'recovered');
  RETURN c;
END
$fn$;

-- The operator logged in as itself: the challenge of its own hint answer
-- (with a new nonce), and whether `proof` answers it. Failures count as
-- those of its recovery.
CREATE OR REPLACE FUNCTION public.jxc_own_answer_challenge() RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := public.jxc_operator_code();
BEGIN
  IF c IS NULL THEN
    RAISE EXCEPTION '只有操作员自己可以校验自己的提示答案。' USING ERRCODE = '42501';
  END IF;
  PERFORM public.jxc_secret_guard_open('recovery:' || lower(btrim(c)), '找回密码的错误次数太多，请十五分钟后再试。');
  RETURN (SELECT public.jxc_secret_issue('recovery:' || lower(btrim(c)), userdaan::text, usercode::text)
          FROM public.zluserinfo WHERE lower(usercode::text) = lower(c));
END
$fn$;
CREATE OR REPLACE FUNCTION public.jxc_check_own_answer(proof text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := public.jxc_operator_code();
  u record;
BEGIN
  IF c IS NULL THEN
    RAISE EXCEPTION '只有操作员自己可以校验自己的提示答案。' USING ERRCODE = '42501';
  END IF;
  PERFORM public.jxc_secret_guard_open('recovery:' || lower(btrim(c)), '找回密码的错误次数太多，请十五分钟后再试。');
  SELECT usercode::text AS code, userdaan::text AS daan INTO u FROM public.zluserinfo
  WHERE lower(usercode::text) = lower(c);
  IF public.jxc_secret_check('recovery:' || lower(btrim(c)), u.daan, u.code, proof) THEN
    PERFORM public.jxc_secret_guard_clear('recovery:' || lower(btrim(c)));
    RETURN true;
  END IF;
  IF NOT public.jxc_secret_is_plain(u.daan) THEN
    PERFORM public.jxc_secret_guard_fail('recovery:' || lower(btrim(c)));
  END IF;
  RETURN false;
END
$fn$;

-- Every operator's recovery has its guard from the moment the operator is
-- there; the server keeps the derived form of passwords and answers, also
-- of those written before.
CREATE OR REPLACE FUNCTION public.jxc_operator_added() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
  PERFORM public.jxc_secret_guard_make('recovery:' || lower(btrim(NEW.usercode::text)));
  RETURN NULL;
END
$fn$;
DROP TRIGGER IF EXISTS jxc_operator_added ON public.zluserinfo;
CREATE TRIGGER jxc_operator_added AFTER INSERT OR UPDATE OF usercode ON public.zluserinfo
  FOR EACH ROW EXECUTE FUNCTION public.jxc_operator_added();
DROP TRIGGER IF EXISTS jxc_secret_derived ON public.zluserinfo;
CREATE TRIGGER jxc_secret_derived BEFORE INSERT OR UPDATE ON public.zluserinfo
  FOR EACH ROW EXECUTE FUNCTION public.jxc_secret_columns_derived('userpassword', 'userdaan');
UPDATE public.zluserinfo SET userpassword = public.jxc_secret_derived(userpassword::text),
  userdaan = public.jxc_secret_derived(userdaan::text)
WHERE public.jxc_secret_form(userpassword::text) = 'argon2id' OR public.jxc_secret_form(userdaan::text) = 'argon2id';
DO $$
BEGIN
  PERFORM public.jxc_secret_guard_make('recovery:' || lower(btrim(usercode::text))) FROM public.zluserinfo;
END
$$;

-- Functions of earlier versions: many proofs in one call, and the first
-- login claimed with the stored password (the set-up gives admin its first
-- password now).
DROP FUNCTION IF EXISTS public.jxc_hint_challenges(text, text);
DROP FUNCTION IF EXISTS public.jxc_recover_password(text, text, text[], text, text, text);
DROP FUNCTION IF EXISTS public.jxc_first_login_challenge();
DROP FUNCTION IF EXISTS public.jxc_claim_first_login(text, text, text);

-- What the login window reads, before anyone has logged in (the listing
-- role) and after (the operators, the owner).
CREATE OR REPLACE VIEW public.jxc_login_names AS
  SELECT u.usercode::text AS usercode, u.username::text AS username, l.role_name::text AS rolename
  FROM public.zluserinfo u LEFT JOIN public.jxc_operator_logins l ON lower(l.usercode) = lower(u.usercode::text)
  WHERE u.usestate = 1;

-- Owned by the administrator who installs them, also after a restore that
-- gave them to another role (CREATE OR REPLACE keeps an owner).
ALTER TABLE public.jxc_login_roles OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_operator_logins OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_server_rights OWNER TO CURRENT_USER;
ALTER VIEW public.jxc_login_names OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_login_role(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_mark_role(name) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_role_is_ours(name) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_may_manage_logins() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_check_verifier(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_operator_role(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_put_operator_login(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_save_operator_login(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_hint_question(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_recovery_subject(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_hint_challenge(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_recover_password(text, text, text, text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_own_answer_challenge() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_check_own_answer(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_operator_added() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_drop_operator_login(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_operator_code() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_sync_manager(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_rights_row_changed() OWNER TO CURRENT_USER;

-- The operators and their rights: only the managing group writes them; an
-- operator changes only the password, question and answer of its own row
-- (row-level security; the owner of the table is not bound by it).
ALTER TABLE public.zluserinfo ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS jxc_read ON public.zluserinfo;
DROP POLICY IF EXISTS jxc_own ON public.zluserinfo;
DROP POLICY IF EXISTS jxc_manage ON public.zluserinfo;

-- The rights: the database closed to PUBLIC; the operators' group may use
-- the account set's tables as the program's role may (the tables of the
-- logins aside); the listing role reads the view only; the functions that
-- change roles for those who may call them.
DO $$
DECLARE
  db text := current_database();
  ops name := public.jxc_login_role('operators');
  mgr name := public.jxc_login_role('managers');
  lst text := nullif(current_setting('jxc.list_role', true), '');
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
  rt record;
BEGIN
  IF lst IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = lst) THEN
    RAISE EXCEPTION 'the listing role (jxc.list_role) must exist before the logins are installed';
  END IF;
  EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', db);
  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', db, ops);
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', db, lst);
  EXECUTE format('GRANT %I TO %I', ops, mgr);
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', ops);
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %I', ops);
  EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %I', ops);
  EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE '
                 'ON TABLES TO %I', owner, ops);
  EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public GRANT USAGE, SELECT, UPDATE '
                 'ON SEQUENCES TO %I', owner, ops);
  EXECUTE format('REVOKE ALL ON public.jxc_login_roles, public.jxc_operator_logins, public.jxc_login_names FROM %I',
                 ops);
  -- The checks' nonces, failures and counters are the server's alone: an
  -- operator who could write them could reset its own count.
  EXECUTE format('REVOKE ALL ON public.jxc_secret_nonces, public.jxc_secret_trace, public.jxc_secret_guards FROM %I',
                 ops);
  FOR rt IN SELECT seq_name FROM public.jxc_secret_guards LOOP
    EXECUTE format('REVOKE ALL ON SEQUENCE public.%I FROM %I', rt.seq_name, ops);
  END LOOP;
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', lst);
  EXECUTE format('GRANT SELECT ON public.jxc_login_names TO %I, %I, %I', lst, ops, owner);
  EXECUTE format('REVOKE INSERT, UPDATE, DELETE ON public.zluserinfo, public.zlusermodule FROM %I', ops);
  EXECUTE format('GRANT INSERT, UPDATE, DELETE ON public.zluserinfo, public.zlusermodule TO %I', mgr);
  EXECUTE format('GRANT UPDATE (userpassword, userwenti, userdaan) ON public.zluserinfo TO %I', ops);
  -- No operator reads a password or a hint answer (its own included): the
  -- other columns only; the server's functions check them.
  EXECUTE format('REVOKE SELECT ON public.zluserinfo FROM %I', ops);
  EXECUTE format('REVOKE SELECT ON public.zluserinfo FROM %I', mgr);
  EXECUTE format('GRANT SELECT (%s) ON public.zluserinfo TO %I', (
    SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute
    WHERE attrelid = 'public.zluserinfo'::regclass AND attnum > 0 AND NOT attisdropped
      AND attname NOT IN ('userpassword', 'userdaan')), ops);
  EXECUTE format('CREATE POLICY jxc_read ON public.zluserinfo FOR SELECT TO %I USING (true)', ops);
  EXECUTE format('CREATE POLICY jxc_own ON public.zluserinfo FOR UPDATE TO %I '
                 'USING (lower(usercode::text) = lower(public.jxc_operator_code())) '
                 'WITH CHECK (lower(usercode::text) = lower(public.jxc_operator_code()))', ops);
  EXECUTE format('CREATE POLICY jxc_manage ON public.zluserinfo FOR ALL TO %I USING (true) WITH CHECK (true)', mgr);
  EXECUTE format('REVOKE ALL ON public.jxc_server_rights FROM %I', ops);
  -- The deletes the server holds lose at once what the grant above gave
  -- back on a run again (scripts/server_rights.sql names them and installs
  -- the rest of their privileges).
  FOR rt IN SELECT * FROM public.jxc_server_rights WHERE privilege = 'DELETE' LOOP
    EXECUTE format('REVOKE DELETE ON public.%I FROM %I', rt.table_name, ops);
  END LOOP;
  -- The logins there are hold the rights their rows give.
  PERFORM public.jxc_sync_manager(usercode) FROM public.jxc_operator_logins;
END
$$;
REVOKE ALL ON public.jxc_login_names FROM PUBLIC;
REVOKE ALL ON FUNCTION public.jxc_save_operator_login(text, text), public.jxc_drop_operator_login(text),
  public.jxc_put_operator_login(text, text), public.jxc_hint_question(text), public.jxc_recovery_subject(text, text),
  public.jxc_hint_challenge(text, text), public.jxc_recover_password(text, text, text, text, text),
  public.jxc_own_answer_challenge(), public.jxc_check_own_answer(text), public.jxc_operator_added(),
  public.jxc_login_role(text), public.jxc_may_manage_logins(), public.jxc_sync_manager(text),
  public.jxc_operator_code(),
  public.jxc_operator_role(text), public.jxc_check_verifier(text) FROM PUBLIC;
DO $$
DECLARE
  owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database());
BEGIN
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_save_operator_login(text, text) TO %I, %I',
                 owner, public.jxc_login_role('operators'));
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_drop_operator_login(text) TO %I, %I',
                 owner, public.jxc_login_role('managers'));
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_operator_code(), public.jxc_own_answer_challenge(), '
                 'public.jxc_check_own_answer(text) TO %I', public.jxc_login_role('operators'));
  -- Before a login, for the listing role.
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_hint_question(text), public.jxc_hint_challenge(text, text), '
                 'public.jxc_recover_password(text, text, text, text, text) TO %I',
                 current_setting('jxc.list_role'));
END
$$;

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
--   database is closed to PUBLIC.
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
CREATE TABLE IF NOT EXISTS public.jxc_server_rights (
  page text NOT NULL,
  control text NOT NULL,
  privilege text NOT NULL CHECK (privilege IN ('DELETE')),
  table_name text NOT NULL,
  role_name name,
  PRIMARY KEY (page, control, table_name)
);
-- Deleting a document: its header row (saving rewrites the lines, so
-- those stay with every operator).
INSERT INTO public.jxc_server_rights (page, control, privilege, table_name) VALUES
  ('mmCKJH', 'btnDel', 'DELETE', 'ckjh'),
  ('mmCKTH', 'btnDel', 'DELETE', 'ckth'),
  ('mmSXCH', 'btnDel', 'DELETE', 'sxch'),
  ('mmSXTH', 'btnDel', 'DELETE', 'sxth')
ON CONFLICT DO NOTHING;
REVOKE ALL ON public.jxc_login_roles, public.jxc_operator_logins, public.jxc_server_rights FROM PUBLIC;

-- The account set's own group roles, made once.
DO $$
DECLARE
  k text;
  r name;
BEGIN
  FOREACH k IN ARRAY ARRAY['operators', 'managers'] LOOP
    IF NOT EXISTS (SELECT 1 FROM public.jxc_login_roles WHERE kind = k) THEN
      r := CASE k WHEN 'operators' THEN 'jxc_ops_' ELSE 'jxc_mgr_' END
           || substr(md5(random()::text || clock_timestamp()::text || current_database()), 1, 16);
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
      INSERT INTO public.jxc_login_roles (kind, role_name) VALUES (k, r);
    END IF;
  END LOOP;
  -- One role per server-held rights row (pages and controls alike).
  FOR k IN SELECT DISTINCT page || '/' || control FROM public.jxc_server_rights WHERE role_name IS NULL LOOP
    SELECT role_name INTO r FROM public.jxc_server_rights WHERE page || '/' || control = k AND role_name IS NOT NULL;
    IF r IS NULL THEN
      r := 'jxc_rt_' || substr(md5(random()::text || clock_timestamp()::text || current_database() || k), 1, 16);
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
    END IF;
    UPDATE public.jxc_server_rights SET role_name = r WHERE page || '/' || control = k;
  END LOOP;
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
-- mmOperMan, 系统操作员管理) is membership of the managing group: given and
-- taken with the row, and with the login when it is made. The built-in
-- admin always has it.
CREATE OR REPLACE FUNCTION public.jxc_sync_manager(code text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  r name := public.jxc_operator_role(code);
  mgr name := public.jxc_login_role('managers');
  rt record;
  want boolean;
BEGIN
  IF r IS NULL THEN
    RETURN;
  END IF;
  IF lower(btrim(code)) = 'admin' OR EXISTS (
       SELECT 1 FROM public.zlusermodule
       WHERE lower(usercode::text) = lower(btrim(code)) AND btrim(moduleenname::text) = 'mmOperMan' AND canpop = 1) THEN
    EXECUTE format('GRANT %I TO %I', mgr, r);
  ELSE
    EXECUTE format('REVOKE %I FROM %I', mgr, r);
  END IF;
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
  IF TG_OP <> 'DELETE' AND (btrim(NEW.moduleenname::text) = 'mmOperMan' OR EXISTS (
       SELECT 1 FROM public.jxc_server_rights WHERE control = btrim(NEW.moduleenname::text))) THEN
    PERFORM public.jxc_sync_manager(NEW.usercode::text);
  END IF;
  IF TG_OP <> 'INSERT' AND (btrim(OLD.moduleenname::text) = 'mmOperMan' OR EXISTS (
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
-- this transaction). Returns the role's name. An operator without the right
-- to manage logins may only give its own role a new password.
CREATE OR REPLACE FUNCTION public.jxc_save_operator_login(code text, verifier text)
RETURNS name
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := btrim(coalesce(code, ''));
  r name;
BEGIN
  IF NOT public.jxc_may_manage_logins() THEN
    r := public.jxc_operator_role(c);
    IF r IS DISTINCT FROM session_user OR verifier IS NULL THEN
      RAISE EXCEPTION '只有管理员可以设置操作员的登录。' USING ERRCODE = '42501';
    END IF;
    PERFORM public.jxc_check_verifier(verifier);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', r, verifier);
    RETURN r;
  END IF;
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
ALTER FUNCTION public.jxc_may_manage_logins() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_check_verifier(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_operator_role(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_save_operator_login(text, text) OWNER TO CURRENT_USER;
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
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', lst);
  EXECUTE format('GRANT SELECT ON public.jxc_login_names TO %I, %I, %I', lst, ops, owner);
  EXECUTE format('REVOKE INSERT, UPDATE, DELETE ON public.zluserinfo, public.zlusermodule FROM %I', ops);
  EXECUTE format('GRANT INSERT, UPDATE, DELETE ON public.zluserinfo, public.zlusermodule TO %I', mgr);
  EXECUTE format('GRANT UPDATE (userpassword, userwenti, userdaan) ON public.zluserinfo TO %I', ops);
  EXECUTE format('CREATE POLICY jxc_read ON public.zluserinfo FOR SELECT TO %I USING (true)', ops);
  EXECUTE format('CREATE POLICY jxc_own ON public.zluserinfo FOR UPDATE TO %I '
                 'USING (lower(usercode::text) = lower(public.jxc_operator_code())) '
                 'WITH CHECK (lower(usercode::text) = lower(public.jxc_operator_code()))', ops);
  EXECUTE format('CREATE POLICY jxc_manage ON public.zluserinfo FOR ALL TO %I USING (true) WITH CHECK (true)', mgr);
  EXECUTE format('REVOKE ALL ON public.jxc_server_rights FROM %I', ops);
  -- (The rights of scripts/server_rights.sql install their own privileges.)
  FOR rt IN SELECT * FROM public.jxc_server_rights WHERE privilege = 'DELETE' LOOP
    EXECUTE format('REVOKE %s ON public.%I FROM %I', rt.privilege, rt.table_name, ops);
    EXECUTE format('GRANT %s ON public.%I TO %I', rt.privilege, rt.table_name, rt.role_name);
  END LOOP;
  -- The logins there are hold the rights their rows give.
  PERFORM public.jxc_sync_manager(usercode) FROM public.jxc_operator_logins;
END
$$;
REVOKE ALL ON public.jxc_login_names FROM PUBLIC;
REVOKE ALL ON FUNCTION public.jxc_save_operator_login(text, text), public.jxc_drop_operator_login(text),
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
  EXECUTE format('GRANT EXECUTE ON FUNCTION public.jxc_operator_code() TO %I', public.jxc_login_role('operators'));
END
$$;

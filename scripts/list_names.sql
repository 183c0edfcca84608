-- The list database MutilDB as the listing role sees it before a login:
-- the names of the account sets (the view jxc_account_set_names) and
-- nothing else; the database is closed to PUBLIC. Installed by the server's
-- administrator after
--
--   SELECT set_config('jxc.list_role', 'jxc_list', false);
--
-- The operators' groups of the account sets get their rights here from
-- scripts/server (CONNECT, and reading the list and the server folder).

CREATE OR REPLACE VIEW public.jxc_account_set_names AS
  SELECT dbname::text AS dbname FROM public.multidbtable;
ALTER VIEW public.jxc_account_set_names OWNER TO CURRENT_USER;
REVOKE ALL ON public.jxc_account_set_names FROM PUBLIC;

DO $$
DECLARE
  lst text := nullif(current_setting('jxc.list_role', true), '');
BEGIN
  IF lst IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = lst) THEN
    RAISE EXCEPTION 'the listing role (jxc.list_role) must exist before the list names are installed';
  END IF;
  EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), lst);
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', lst);
  EXECUTE format('GRANT SELECT ON public.jxc_account_set_names TO %I', lst);
END
$$;

-- Checking a secret of the program (an account set's password, an
-- operator's password or hint answer) on the server without the secret, a
-- replayable proof or its stored form crossing the network. Installed by
-- the server's administrator in MutilDB and in every account set, before
-- list_names.sql and operator_logins.sql.
--
-- The program makes an Argon2id string of libsodium over the secret trimmed
-- and lower-cased ("$argon2id$v=19$m=…,t=…,p=1$SALT$HASH"); on the server it
-- keeps only its derived form, the same string with HASH (the key K)
-- replaced by "sha256=" and the hex SHA-256 of K (the stored key S). Older
-- data holds the plain value. The server never accepts what it stores: a
-- check is a challenge and response. The caller reads the challenge of a
-- row (through a function of the file that uses these): the stored string
-- without its last part, "$n=" and a fresh random nonce N kept here for
-- that row; it answers "response$" and the hex of K xor SHA-256(S || N)
-- (server_logins::SecretProof in the program). The server takes the nonce
-- away, recovers K from the response and compares SHA-256(K) with S: S
-- alone cannot answer, and a response answers one nonce only. Nothing here
-- is callable by anyone but the owner: the functions that use these run
-- with the owner's rights.

CREATE TABLE IF NOT EXISTS public.jxc_secret_nonces (
  subject text PRIMARY KEY,
  nonce bytea NOT NULL,
  issued_at timestamptz NOT NULL
);
-- Failures and locks of the checks that count them, with their time. The
-- count itself is kept in a sequence per subject (jxc_secret_guard_make),
-- which a rolled-back transaction does not take back.
CREATE TABLE IF NOT EXISTS public.jxc_secret_trace (
  at timestamptz NOT NULL DEFAULT clock_timestamp(),
  subject text NOT NULL,
  event text NOT NULL
);
CREATE TABLE IF NOT EXISTS public.jxc_secret_guards (
  subject text PRIMARY KEY,
  seq_name name NOT NULL UNIQUE
);
REVOKE ALL ON public.jxc_secret_nonces, public.jxc_secret_trace, public.jxc_secret_guards FROM PUBLIC;

-- 'argon2id' (the program's whole string), 'derived' (the server's form)
-- or 'plain'.
CREATE OR REPLACE FUNCTION public.jxc_secret_form(stored text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT CASE
    WHEN coalesce($1, '') ~ '^\$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=[0-9]+\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$' THEN 'argon2id'
    WHEN coalesce($1, '') ~ '^\$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=[0-9]+\$[A-Za-z0-9+/]+\$sha256=[0-9a-f]{64}$' THEN 'derived'
    ELSE 'plain' END
$$;

-- The public part of a stored secret: the Argon2id string without its last
-- part, or for a plain value "plain$" and a digest of `salt` (the row's key).
CREATE OR REPLACE FUNCTION public.jxc_secret_challenge(stored text, salt text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT CASE WHEN public.jxc_secret_form($1) <> 'plain'
              THEN regexp_replace($1, '\$[^$]+$', '')
              ELSE 'plain$' || encode(sha256(convert_to(coalesce($2, ''), 'UTF8')), 'hex') END
$$;

-- Whether `stored` is a plain value rather than a stored form.
CREATE OR REPLACE FUNCTION public.jxc_secret_is_plain(stored text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$ SELECT public.jxc_secret_form($1) = 'plain' $$;

-- The stored key S of a stored form; NULL for a plain value.
CREATE OR REPLACE FUNCTION public.jxc_secret_key(stored text) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  f text := public.jxc_secret_form(stored);
  k text;
BEGIN
  IF f = 'derived' THEN
    RETURN decode(substring(stored FROM 'sha256=([0-9a-f]{64})$'), 'hex');
  ELSIF f = 'argon2id' THEN
    k := substring(stored FROM '\$([A-Za-z0-9+/]+)$');
    RETURN sha256(decode(k || repeat('=', (4 - length(k) % 4) % 4), 'base64'));
  END IF;
  RETURN NULL;
END
$fn$;

-- What the server keeps of a secret: the derived form of a whole Argon2id
-- string, anything else unchanged.
CREATE OR REPLACE FUNCTION public.jxc_secret_derived(stored text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT CASE WHEN public.jxc_secret_form($1) = 'argon2id'
              THEN public.jxc_secret_challenge($1, '') || '$sha256=' || encode(public.jxc_secret_key($1), 'hex')
              ELSE $1 END
$$;

-- A trigger's function: the columns named in its arguments keep the derived
-- form of what is written into them.
CREATE OR REPLACE FUNCTION public.jxc_secret_columns_derived() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text;
  v text;
  changes jsonb := '{}';
BEGIN
  FOREACH c IN ARRAY TG_ARGV LOOP
    v := to_jsonb(NEW) ->> c;
    IF public.jxc_secret_form(v) = 'argon2id' THEN
      changes := changes || jsonb_build_object(c, public.jxc_secret_derived(v));
    END IF;
  END LOOP;
  IF changes <> '{}' THEN
    NEW := jsonb_populate_record(NEW, changes);
  END IF;
  RETURN NEW;
END
$fn$;

-- A new nonce for `subject` (the one before is void); the challenge of
-- `stored` with it. For a plain value the challenge alone.
CREATE OR REPLACE FUNCTION public.jxc_secret_issue(subject text, stored text, salt text) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  n bytea;
BEGIN
  IF public.jxc_secret_is_plain(stored) THEN
    RETURN public.jxc_secret_challenge(stored, salt);
  END IF;
  n := sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text || clock_timestamp()::text, 'UTF8'));
  INSERT INTO public.jxc_secret_nonces (subject, nonce, issued_at) VALUES (subject, n, clock_timestamp())
    ON CONFLICT ON CONSTRAINT jxc_secret_nonces_pkey
    DO UPDATE SET nonce = EXCLUDED.nonce, issued_at = EXCLUDED.issued_at;
  RETURN public.jxc_secret_challenge(stored, salt) || '$n=' || encode(n, 'hex');
END
$fn$;

-- Whether `proof` proves the secret of `stored` for the nonce issued to
-- `subject` (taken away, answered or not; a nonce older than five minutes
-- answers nothing). A plain value (trimmed, letter case ignored, as the
-- program compares it) is proved by the challenge, "$" and the hex SHA-256
-- of the challenge, a line feed and the secret.
CREATE OR REPLACE FUNCTION public.jxc_secret_check(subject text, stored text, salt text, proof text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := public.jxc_secret_challenge(stored, salt);
  s bytea := public.jxc_secret_key(stored);
  n bytea;
  p bytea;
  m bytea;
  k bytea;
  fresh boolean;
BEGIN
  IF proof IS NULL THEN
    RETURN false;
  END IF;
  IF s IS NULL THEN
    RETURN proof = c || '$' || encode(sha256(convert_to(
      c || E'\n' || lower(btrim(coalesce(stored, ''), E' \t\r\n')), 'UTF8')), 'hex');
  END IF;
  DELETE FROM public.jxc_secret_nonces x WHERE x.subject = jxc_secret_check.subject
    RETURNING x.nonce, x.issued_at > clock_timestamp() - interval '5 minutes' INTO n, fresh;
  IF n IS NULL OR NOT fresh OR proof !~ '^response\$[0-9a-f]{64}$' THEN
    RETURN false;
  END IF;
  p := decode(substr(proof, 10), 'hex');
  m := sha256(s || n);
  k := p;
  FOR i IN 0..31 LOOP
    k := set_byte(k, i, get_byte(p, i) # get_byte(m, i));
  END LOOP;
  RETURN sha256(k) = s;
END
$fn$;

-- The guard of a subject's checks (made once, in a transaction that is
-- committed before the first check counts): its sequence holds the count of
-- failures since the last success and the end of a lock (seconds since
-- 1970, times 8, plus the count).
CREATE OR REPLACE FUNCTION public.jxc_secret_guard_make(subject text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  q name := 'jxc_sg_' || substr(md5(current_database() || E'\n' || subject), 1, 20);
BEGIN
  IF EXISTS (SELECT 1 FROM public.jxc_secret_guards g WHERE g.subject = jxc_secret_guard_make.subject) THEN
    RETURN;
  END IF;
  EXECUTE format('CREATE SEQUENCE IF NOT EXISTS public.%I MINVALUE 0 START 0', q);
  EXECUTE format('REVOKE ALL ON SEQUENCE public.%I FROM PUBLIC', q);
  INSERT INTO public.jxc_secret_guards (subject, seq_name) VALUES (subject, q);
END
$fn$;

-- Raises while the subject's checks are locked (55P03, `message`), or when
-- it has no guard yet; otherwise nothing.
CREATE OR REPLACE FUNCTION public.jxc_secret_guard_open(subject text, message text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  q name := (SELECT seq_name FROM public.jxc_secret_guards g WHERE g.subject = jxc_secret_guard_open.subject);
  v bigint;
BEGIN
  IF q IS NULL OR to_regclass('public.' || quote_ident(q)) IS NULL THEN
    RAISE EXCEPTION '服务器还没有准备好这项检查，请与管理员联系。' USING ERRCODE = '55000';
  END IF;
  EXECUTE format('SELECT last_value FROM public.%I', q) INTO v;
  IF (v >> 3) > extract(epoch FROM clock_timestamp()) THEN
    RAISE EXCEPTION '%', message USING ERRCODE = '55P03',
      DETAIL = 'locked until ' || to_timestamp(v >> 3)::text;
  END IF;
END
$fn$;

-- Counts one failure of the subject (recorded with its time); the fifth in
-- a row locks its checks for fifteen minutes (recorded too).
CREATE OR REPLACE FUNCTION public.jxc_secret_guard_fail(subject text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  q name := (SELECT seq_name FROM public.jxc_secret_guards g WHERE g.subject = jxc_secret_guard_fail.subject);
  v bigint;
  failures int;
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('jxc_secret_guard'), hashtext(subject));
  EXECUTE format('SELECT last_value FROM public.%I', q) INTO v;
  failures := CASE WHEN (v >> 3) = 0 THEN (v & 7)::int ELSE 0 END + 1;
  INSERT INTO public.jxc_secret_trace (subject, event) VALUES (subject, 'failure ' || failures);
  RAISE LOG 'jxc: failed check % of %', failures, subject;
  IF failures >= 5 THEN
    v := (extract(epoch FROM clock_timestamp() + interval '15 minutes')::bigint << 3);
    INSERT INTO public.jxc_secret_trace (subject, event) VALUES (subject, 'locked until ' || to_timestamp(v >> 3)::text);
    RAISE LOG 'jxc: checks of % locked for 15 minutes', subject;
  ELSE
    v := failures;
  END IF;
  PERFORM setval(format('public.%I', q)::regclass, v, true);
END
$fn$;

-- A success: the count starts again.
CREATE OR REPLACE FUNCTION public.jxc_secret_guard_clear(subject text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  q name := (SELECT seq_name FROM public.jxc_secret_guards g WHERE g.subject = jxc_secret_guard_clear.subject);
BEGIN
  PERFORM setval(format('public.%I', q)::regclass, 0, true);
END
$fn$;

DROP FUNCTION IF EXISTS public.jxc_secret_matches(text, text, text);
ALTER TABLE public.jxc_secret_nonces OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_secret_trace OWNER TO CURRENT_USER;
ALTER TABLE public.jxc_secret_guards OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_form(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_challenge(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_is_plain(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_key(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_derived(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_columns_derived() OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_issue(text, text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_check(text, text, text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_guard_make(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_guard_open(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_guard_fail(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_guard_clear(text) OWNER TO CURRENT_USER;
REVOKE ALL ON FUNCTION public.jxc_secret_form(text), public.jxc_secret_challenge(text, text),
  public.jxc_secret_is_plain(text), public.jxc_secret_key(text), public.jxc_secret_derived(text),
  public.jxc_secret_columns_derived(), public.jxc_secret_issue(text, text, text),
  public.jxc_secret_check(text, text, text, text), public.jxc_secret_guard_make(text),
  public.jxc_secret_guard_open(text, text), public.jxc_secret_guard_fail(text),
  public.jxc_secret_guard_clear(text) FROM PUBLIC;

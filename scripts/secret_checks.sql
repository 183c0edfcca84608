-- Checking a secret of the program (an account set's password, an
-- operator's password or hint answer) on the server without the secret or
-- its stored form crossing the network. Installed by the server's
-- administrator in MutilDB and in every account set, before
-- list_names.sql and operator_logins.sql.
--
-- The stored form is what the program writes (an Argon2id string of
-- libsodium over the secret trimmed and lower-cased) or, in older data, the
-- plain value. The caller reads the challenge of a row (through a function
-- of the file that uses these), computes the proof of the typed secret
-- (server_logins::SecretProof in the program) and hands only the proof in.
-- Nothing here is callable by anyone but the owner: the functions that use
-- these run with the owner's rights.

-- The public part of a stored secret: the Argon2id string without its hash,
-- or for a plain value "plain$" and a digest of `salt` (the row's key).
CREATE OR REPLACE FUNCTION public.jxc_secret_challenge(stored text, salt text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$
  SELECT CASE WHEN coalesce($1, '') ~ '^\$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=[0-9]+\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$'
              THEN regexp_replace($1, '\$[^$]+$', '')
              ELSE 'plain$' || encode(sha256(convert_to(coalesce($2, ''), 'UTF8')), 'hex') END
$$;

-- Whether `stored` is a plain value rather than the stored form.
CREATE OR REPLACE FUNCTION public.jxc_secret_is_plain(stored text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $$ SELECT left(public.jxc_secret_challenge($1, ''), 6) = 'plain$' $$;

-- Whether `proof` proves the secret of `stored` (see jxc_secret_challenge):
-- the whole Argon2id string, or for a plain value (trimmed, letter case
-- ignored, as the program compares it) the challenge, "$" and the hex
-- SHA-256 of the challenge, a line feed and the secret.
CREATE OR REPLACE FUNCTION public.jxc_secret_matches(stored text, salt text, proof text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  c text := public.jxc_secret_challenge(stored, salt);
BEGIN
  IF proof IS NULL THEN
    RETURN false;
  END IF;
  IF NOT public.jxc_secret_is_plain(stored) THEN
    RETURN proof = stored;
  END IF;
  RETURN proof = c || '$' || encode(sha256(convert_to(
    c || E'\n' || lower(btrim(coalesce(stored, ''), E' \t\r\n')), 'UTF8')), 'hex');
END
$fn$;

ALTER FUNCTION public.jxc_secret_challenge(text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_is_plain(text) OWNER TO CURRENT_USER;
ALTER FUNCTION public.jxc_secret_matches(text, text, text) OWNER TO CURRENT_USER;
REVOKE ALL ON FUNCTION public.jxc_secret_challenge(text, text), public.jxc_secret_is_plain(text),
  public.jxc_secret_matches(text, text, text) FROM PUBLIC;

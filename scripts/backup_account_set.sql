-- backup_account_set(account_set, target_file): the server's own pg_dump of
-- the account-set database `account_set` into the server file `target_file`
-- (custom format, restorable with pg_restore). Installed in the server's
-- list database MutilDB; only the server's administrator (a superuser) may
-- call it. pg_dump connects back through the server's local socket as the
-- calling role, so the server must let its own system user log in there as
-- that role (peer authentication; scripts/pg sets this up).
--
-- Every value reaches the shell single-quoted, and the database name and
-- connection settings are quoted again for the connection string, so no
-- name or path can run anything else.
CREATE OR REPLACE FUNCTION backup_account_set(account_set text, target_file text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  socket_dir text := btrim(split_part(current_setting('unix_socket_directories'), ',', 1));
  conninfo text;
  cmd text;
  output text;
  status text;
BEGIN
  IF NOT coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = session_user), false) THEN
    RAISE EXCEPTION '只有服务器管理员可以备份账套。';
  END IF;
  IF account_set IS NULL OR NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = account_set) THEN
    RAISE EXCEPTION '服务器上没有账套：%', coalesce(account_set, '');
  END IF;
  IF target_file IS NULL OR left(target_file, 1) <> '/' THEN
    RAISE EXCEPTION '备份文件必须是服务器上的完整路径：%', coalesce(target_file, '');
  END IF;
  IF (pg_stat_file(target_file, true)).size IS NOT NULL THEN
    RAISE EXCEPTION '服务器上已存在备份文件：%', target_file;
  END IF;

  -- Connection string values: single-quoted, backslash and quote escaped.
  conninfo := format('dbname=%s host=%s port=%s user=%s',
    '''' || replace(replace(account_set, '\', '\\'), '''', '\''') || '''',
    '''' || replace(replace(socket_dir, '\', '\\'), '''', '\''') || '''',
    current_setting('port'),
    '''' || replace(replace(session_user, '\', '\\'), '''', '\''') || '''');
  -- The shell runs the pg_dump beside the running server's own program.
  cmd := 'd=$(dirname "$(readlink /proc/$PPID/exe)"); p="$d/pg_dump"; [ -x "$p" ] || p=pg_dump; '
      || '"$p" --format=custom --no-password '
      || '''' || replace('--dbname=' || conninfo, '''', '''"''"''') || ''' '
      || '''' || replace('--file=' || target_file, '''', '''"''"''') || ''' 2>&1 </dev/null; s=$?; '
      || '[ $s -eq 0 ] || rm -f -- ' || '''' || replace(target_file, '''', '''"''"''') || '''; '
      || 'echo "jxc-status:$s"';

  IF to_regclass('pg_temp.backup_account_set_output') IS NULL THEN
    CREATE TEMP TABLE backup_account_set_output (n serial, line text);
  END IF;
  TRUNCATE backup_account_set_output;
  EXECUTE format('COPY backup_account_set_output (line) FROM PROGRAM %L WITH (FORMAT csv, DELIMITER %L, QUOTE %L)',
                 cmd, E'\x01', E'\x02');
  SELECT string_agg(line, E'\n' ORDER BY n) FILTER (WHERE line NOT LIKE 'jxc-status:%'),
         max(substr(line, 12)) FILTER (WHERE line LIKE 'jxc-status:%')
    INTO output, status
    FROM backup_account_set_output;
  IF status IS DISTINCT FROM '0' THEN
    RAISE EXCEPTION '服务器备份失败：%', coalesce(output, '');
  END IF;
END
$fn$;

REVOKE ALL ON FUNCTION backup_account_set(text, text) FROM PUBLIC;

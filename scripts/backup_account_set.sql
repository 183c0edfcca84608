-- backup_account_set(account_set): the server's own pg_dump of the
-- account-set database `account_set` into a new file of the server's backup
-- folder (custom format, restorable with pg_restore); returns the file's
-- full path. Installed in the server's list database MutilDB by the
-- server's administrator, whose rights it runs with (SECURITY DEFINER), so
-- that the program's login role needs no more than the EXECUTE right that
-- the installer grants it.
--
-- The server names the file itself: ACCOUNTSET_DbakYYYYMMDDhhmmss.Bak, the
-- account set's name and the server's time (its log time zone, which no
-- session changes). No caller chooses a name, so none writes a file that
-- passes for another account set's backup.
--
-- The installer also pins the server's backup folder on the function:
--   ALTER FUNCTION backup_account_set(text) SET jxc.backup_folder = '/srv/jxc/Backup';
-- The caller must own the account set's database (or be a superuser), or hold the
-- program's right to back it up: an operator logged in as its own role
-- (operator_logins.sql) whose rights row mmBackup (备份当前账套数据) is
-- allowed is a member of that account set's backup group, named for each
-- account set in jxc_backup_roles (scripts/server fills it, and grants
-- EXECUTE to the group). The right is the server's: no workstation can
-- give it to itself.
--
-- pg_dump connects back through the server's local socket as the
-- administrator (the function's owner), so the server must let its own
-- system user log in there as that role (peer authentication; scripts/server
-- and scripts/pg set this up).
--
-- Every value reaches the shell single-quoted, and the database name and
-- connection settings are quoted again for the connection string, so no
-- name or path can run anything else.
-- The schema jxc_native (the operation log's library, oplog.sql) is left
-- out: its functions are made from a file of the server's machine by the
-- administrator, and the program's role could not make them again in a
-- restore; the account set logs through its SQL until the set-up has
-- loaded the library into the restored copy. No column's compression is
-- carried either (the log's details are stored with lz4 where the server
-- has it): the backup restores on a server built without lz4.
-- The earlier form took the file's name from the caller.
DO $$ BEGIN
  IF to_regprocedure('backup_account_set(text, text)') IS NOT NULL THEN
    DROP FUNCTION backup_account_set(text, text);
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS public.jxc_backup_roles (
  dbname text PRIMARY KEY,
  role_name name NOT NULL
);
REVOKE ALL ON public.jxc_backup_roles FROM PUBLIC;

CREATE OR REPLACE FUNCTION backup_account_set(account_set text)
RETURNS text
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $fn$
DECLARE
  owner_oid oid;
  folder text;
  target_file text;
  file_name text;
  socket_dir text;
  conninfo text;
  cmd text;
  output text;
  status text;
  out_table text;
  quoted_file text;
BEGIN
  -- Who may: checked before anything of the server is read.
  SELECT datdba INTO owner_oid FROM pg_database WHERE datname = account_set;
  IF account_set IS NULL OR owner_oid IS NULL THEN
    RAISE EXCEPTION '服务器上没有账套：%', coalesce(account_set, '');
  END IF;
  IF NOT pg_has_role(session_user, owner_oid, 'MEMBER') AND NOT EXISTS (
       SELECT 1 FROM public.jxc_backup_roles b JOIN pg_roles r ON r.rolname = b.role_name
       WHERE b.dbname = account_set AND pg_has_role(session_user, r.oid, 'MEMBER')) THEN
    RAISE EXCEPTION '只有服务器管理员可以备份账套。';
  END IF;

  -- Where: a new file directly in the pinned backup folder, named here.
  folder := rtrim(coalesce(current_setting('jxc.backup_folder', true), ''), '/');
  IF folder = '' OR left(folder, 1) <> '/' THEN
    RAISE EXCEPTION '服务器的备份目录尚未设置，请在服务器上运行安装脚本（scripts/server）。';
  END IF;
  file_name := account_set || '_Dbak'
    || to_char(clock_timestamp() AT TIME ZONE current_setting('log_timezone'), 'YYYYMMDDHH24MISS') || '.Bak';
  IF strpos(file_name, '/') > 0 OR file_name ~ '[[:cntrl:]]' OR left(file_name, 1) = '.' THEN
    RAISE EXCEPTION '账套名称不能用作备份文件名：%', account_set;
  END IF;
  target_file := folder || '/' || file_name;
  IF (pg_stat_file(folder, true)).isdir IS DISTINCT FROM true THEN
    RAISE EXCEPTION '服务器的备份目录不存在：%', folder;
  END IF;
  IF (pg_stat_file(target_file, true)).size IS NOT NULL THEN
    RAISE EXCEPTION '服务器上已存在备份文件：%', target_file;
  END IF;

  socket_dir := btrim(split_part(current_setting('unix_socket_directories'), ',', 1));
  -- Connection string values: single-quoted, backslash and quote escaped.
  conninfo := format('dbname=%s host=%s port=%s user=%s',
    '''' || replace(replace(account_set, '\', '\\'), '''', '\''') || '''',
    '''' || replace(replace(socket_dir, '\', '\\'), '''', '\''') || '''',
    current_setting('port'),
    '''' || replace(replace(current_user, '\', '\\'), '''', '\''') || '''');
  -- The shell runs the pg_dump beside the running server's own program, and
  -- beside it a line every fifth of a second: the server notices a cancel
  -- request (the program's 取消) only when a line arrives. The request's
  -- interrupt reaches the shell too (the server signals the session's whole
  -- process group): the shell lets it pass and goes on to remove the file
  -- of the pg_dump that it ended. Once the server stops reading, the next
  -- line cannot be written: the pg_dump is then ended, and its file removed
  -- before the server hears that the shell has ended.
  quoted_file := '''' || replace(target_file, '''', '''"''"''') || '''';
  cmd := 'trap '''' INT PIPE; d=$(dirname "$(readlink /proc/$PPID/exe)"); p="$d/pg_dump"; [ -x "$p" ] || p=pg_dump; '
      || '"$p" --format=custom --no-password --exclude-schema=jxc_native '
      || CASE WHEN current_setting('server_version_num')::integer >= 140000 THEN '--no-toast-compression ' ELSE '' END
      || '''' || replace('--dbname=' || conninfo, '''', '''"''"''') || ''' '
      || '''' || replace('--file=' || target_file, '''', '''"''"''') || ''' 2>&1 </dev/null & k=$!; '
      || '{ while kill -0 $k 2>/dev/null; do echo jxc-wait || { kill $k; break; }; sleep 0.2; done; } & h=$!; '
      || 'wait $k; s=$?; kill $h 2>/dev/null; wait $h; '
      || '[ $s -eq 0 ] || rm -f -- ' || quoted_file || '; '
      || 'echo "jxc-status:$s"';

  -- A table of this call's own: a name the caller cannot foresee, so no
  -- table of the caller's (with triggers of the caller's) takes its place.
  out_table := 'jxc_backup_' || md5(random()::text || clock_timestamp()::text || pg_backend_pid()::text);
  EXECUTE format('CREATE TEMP TABLE %I (n serial, line text)', out_table);
  BEGIN
    EXECUTE format('COPY pg_temp.%I (line) FROM PROGRAM %L WITH (FORMAT csv, DELIMITER %L, QUOTE %L)',
                   out_table, cmd, E'\x01', E'\x02');
    EXECUTE format('SELECT string_agg(line, E''\n'' ORDER BY n) FILTER (WHERE line NOT LIKE ''jxc-%%''), '
                   'max(substr(line, 12)) FILTER (WHERE line LIKE ''jxc-status:%%'') FROM pg_temp.%I', out_table)
      INTO output, status;
  EXCEPTION WHEN query_canceled THEN
    -- Cancelled (or out of time) after the dump had ended: its file goes too,
    -- for the caller hears that nothing was backed up.
    EXECUTE format('COPY pg_temp.%I (line) FROM PROGRAM %L', out_table, 'rm -f -- ' || quoted_file);
    RAISE;
  END;
  EXECUTE format('DROP TABLE pg_temp.%I', out_table);
  IF status IS DISTINCT FROM '0' THEN
    RAISE EXCEPTION '服务器备份失败：%', coalesce(output, '');
  END IF;
  RETURN target_file;
END
$fn$;

REVOKE ALL ON FUNCTION backup_account_set(text) FROM PUBLIC;

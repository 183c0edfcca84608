-- The review and un-review of the goods documents by the server itself.
-- Installed by the server's administrator after server_rights.sql, in the
-- same database; run again it changes nothing that is there.
SELECT 1;

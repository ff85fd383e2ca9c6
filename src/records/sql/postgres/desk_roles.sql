-- The desks' role is on every desk, so every candidate has its password:
-- the server bounds what it can hold. Each role that may begin sittings or
-- keep attempts gets a statement timeout and an idle-in-transaction timeout
-- (10 s, a desk's own deadline for a call), and a connection limit that
-- leaves connections for the invigilators and the administrators, unless
-- the administrator gave it one of their own. Every --init-store applies
-- this, where the administrator may alter roles.

DO $$
  DECLARE
    desk_role record;
    others int := 10;  -- kept for the room and the administrators
    desk_limit int := greatest(1, current_setting('max_connections')::int
                                  - current_setting('superuser_reserved_connections')::int
                                  - others);
  BEGIN
    IF NOT (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user) THEN
      RETURN;
    END IF;
    FOR desk_role IN
      SELECT r.rolname, r.rolconnlimit,
             (SELECT s.setconfig FROM pg_db_role_setting s
               WHERE s.setrole = r.oid AND s.setdatabase = 0) AS settings
        FROM pg_roles r
       WHERE r.rolcanlogin AND NOT r.rolsuper AND r.rolname <> current_user
         AND r.rolname NOT LIKE 'pg\_%'
         AND (has_function_privilege(r.oid, 'quiz_begin_sitting(text, text, text, text)',
                                     'EXECUTE')
              OR has_table_privilege(r.oid, 'public.attempts', 'INSERT'))
    LOOP
      IF NOT coalesce(desk_role.settings::text LIKE '%statement_timeout=%', false) THEN
        EXECUTE format('ALTER ROLE %I SET statement_timeout = ''10s''', desk_role.rolname);
      END IF;
      IF NOT coalesce(desk_role.settings::text LIKE '%idle_in_transaction_session_timeout=%',
                      false) THEN
        EXECUTE format('ALTER ROLE %I SET idle_in_transaction_session_timeout = ''10s''',
                       desk_role.rolname);
      END IF;
      IF desk_role.rolconnlimit = -1 THEN
        EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', desk_role.rolname, desk_limit);
      END IF;
    END LOOP;
  END $$;

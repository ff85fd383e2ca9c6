-- The records' own functions, run with their owner's rights: every
-- --init-store pins their search_path again, so that a store made before it
-- was pinned is mended too. With pg_temp last, a session's temporary table of
-- the same name can never stand in for the attempts they read.

ALTER FUNCTION quiz_check_attempt() SET search_path = public, pg_temp;
ALTER FUNCTION quiz_finished_attempts(text, text) SET search_path = public, pg_temp;

-- The records' own functions, run with their owner's rights. Every
-- --init-store makes them again, so that a store made before they were
-- mended is mended too: their search_path pinned with pg_temp last and their
-- tables named with their schema, so that a session's temporary table of the
-- same name can never stand in for the attempts they read.

CREATE OR REPLACE FUNCTION quiz_check_attempt() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    a public.attempts%ROWTYPE;
    answered bigint;
    right_count bigint;
    miskeyed bigint;
  BEGIN
    SELECT * INTO a FROM public.attempts WHERE attempt_id = NEW.attempt_id;
    IF NOT FOUND THEN
      RETURN NULL;
    END IF;
    SELECT count(*), count(*) FILTER (WHERE is_correct),
           count(*) FILTER (WHERE is_correct IS DISTINCT FROM
                            (chosen IS NOT NULL AND chosen = correct_answer))
      INTO answered, right_count, miskeyed
      FROM public.answers WHERE attempt_id = NEW.attempt_id;
    IF a.questions < 1 OR answered <> a.questions OR right_count <> a.score
       OR miskeyed > 0
       OR abs(rtrim(a.percent, '%')::numeric - 100.0 * a.score / a.questions) > 0.005
       OR (a.pass_mark IS NULL) <> (a.passed IS NULL)
       OR a.passed <> (rtrim(a.percent, '%')::numeric >= a.pass_mark::numeric) THEN
      RAISE EXCEPTION 'the attempt''s figures disagree with its answers'
        USING ERRCODE = 'check_violation';
    END IF;
    RETURN NULL;
  END $$;

CREATE OR REPLACE FUNCTION quiz_finished_attempts(who text, exam_name text) RETURNS bigint
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT count(*) FROM public.attempts
   WHERE exam = exam_name AND candidate = who AND ended_by <> 'abandoned' $$;

ALTER FUNCTION quiz_now() SET search_path = public, pg_temp;

-- Counting a candidate's attempts is the desks' business, granted to their
-- role, not everyone's. A store whose count anyone could call is mended
-- without stopping its desks: each role that may keep attempts is granted
-- the count before it is taken from PUBLIC.
DO $$
  DECLARE
    desk_role name;
  BEGIN
    IF has_function_privilege('public', 'quiz_finished_attempts(text, text)', 'EXECUTE') THEN
      FOR desk_role IN
        SELECT DISTINCT g.grantee::regrole::name
          FROM pg_class c, aclexplode(c.relacl) AS g
         WHERE c.oid = 'public.attempts'::regclass AND g.privilege_type = 'INSERT'
           AND g.grantee <> 0 AND g.grantee <> c.relowner
      LOOP
        EXECUTE format('GRANT EXECUTE ON FUNCTION quiz_finished_attempts(text, text) TO %I',
                       desk_role);
      END LOOP;
    END IF;
  END $$;

REVOKE EXECUTE ON FUNCTION quiz_check_attempt(), quiz_finished_attempts(text, text) FROM PUBLIC;

-- Schema 4: the server refuses an attempt whose figures disagree with its
-- answers, whoever sends it (a desk's role may insert any row). Checked at
-- commit, once the attempt and all its answers are in; the function runs
-- with its owner's rights, as a desk's role may not read what it checks.
-- The percentage may differ from the exact share by its rounding alone, and
-- the pass follows from the percentage as shown, as on the result screen.

CREATE FUNCTION quiz_check_attempt() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    a attempts%ROWTYPE;
    answered bigint;
    right_count bigint;
    miskeyed bigint;
  BEGIN
    SELECT * INTO a FROM attempts WHERE attempt_id = NEW.attempt_id;
    IF NOT FOUND THEN
      RETURN NULL;
    END IF;
    SELECT count(*), count(*) FILTER (WHERE is_correct),
           count(*) FILTER (WHERE is_correct IS DISTINCT FROM
                            (chosen IS NOT NULL AND chosen = correct_answer))
      INTO answered, right_count, miskeyed
      FROM answers WHERE attempt_id = NEW.attempt_id;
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

CREATE CONSTRAINT TRIGGER attempts_agree AFTER INSERT OR UPDATE ON attempts
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION quiz_check_attempt();

CREATE CONSTRAINT TRIGGER answers_agree AFTER INSERT OR UPDATE ON answers
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION quiz_check_attempt();

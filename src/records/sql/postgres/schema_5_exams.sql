-- Schema 5: each attempt names its exam. A desk's role may not read the
-- attempts, so the count of a candidate's finished attempts of an exam, asked
-- at Start and as an attempt is kept, is a function with its owner's rights.

ALTER TABLE attempts ADD COLUMN exam text, ADD COLUMN exam_id text,
  ADD COLUMN bank_file text, ADD COLUMN over_attempts boolean NOT NULL DEFAULT false;

CREATE INDEX attempts_by_exam ON attempts (exam, candidate);

CREATE FUNCTION quiz_finished_attempts(who text, exam_name text) RETURNS bigint
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT count(*) FROM attempts
   WHERE exam = exam_name AND candidate = who AND ended_by <> 'abandoned' $$;

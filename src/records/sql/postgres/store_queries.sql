-- The attempts store's statements, each with its parameters bound.

-- name: begin
BEGIN;

-- name: commit
COMMIT;

-- name: lock_init_store
-- Two administrators at once create the tables once.
SELECT pg_advisory_xact_lock(hashtext('quiz --init-store'));

-- name: store_exists
SELECT to_regclass('quiz_schema') IS NOT NULL;

-- name: schema_version
SELECT max(version) FROM quiz_schema;

-- name: mark_schema
INSERT INTO quiz_schema (version) VALUES ($1);

-- name: no_statement_timeout
-- An export may take minutes; its rows keep coming, so it is never silent.
SET statement_timeout = 0;

-- name: insert_attempt
-- Over the attempts allowed ($16) is worked out here, under the attempt's
-- own transaction, from the attempts the store holds.
INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,
                      bank_sha256, score, questions, percent, seed, pass_mark, passed,
                      exam, exam_id, bank_file, over_attempts)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15,
        CASE WHEN $16::integer IS NULL THEN false
             ELSE quiz_finished_attempts($2, $13) >= $16::integer END)
ON CONFLICT DO NOTHING;

-- name: insert_answer
INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer,
                     is_correct, shown_position, options_shown)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8);

-- name: each_attempt
SELECT attempt_id::text, candidate,
       to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
       to_char(finished_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
       ended_by, score, questions, percent, bank_sha256, coalesce(pass_mark, ''),
       coalesce(passed::text, ''), coalesce(exam, ''), coalesce(exam_id, ''),
       over_attempts::text
FROM attempts
ORDER BY finished_at, recorded_at, attempt_id;

-- name: each_answer
SELECT a.attempt_id::text, a.candidate, a.bank_sha256, r.position,
       coalesce(r.shown_position, r.position), r.prompt, r.chosen, r.correct_answer,
       r.is_correct, coalesce(a.exam, ''), coalesce(a.exam_id, '')
FROM attempts a JOIN answers r USING (attempt_id)
ORDER BY a.finished_at, a.recorded_at, a.attempt_id, r.position;

-- name: finished_attempts
SELECT quiz_finished_attempts($1, $2);

-- name: attempt_answers
SELECT position, prompt, chosen, correct_answer, is_correct, shown_position, options_shown
FROM answers
WHERE attempt_id = $1
ORDER BY shown_position;

-- The attempts store's statements, each with its parameters bound.

-- name: any_table
SELECT 1 FROM sqlite_master LIMIT 1;

-- name: mark_latest_schema
-- The program's schema version (kSchemaVersion): a store marked otherwise is
-- refused once made. PRAGMA takes no parameter.
PRAGMA user_version = 5;

-- name: count_finished
SELECT count(*) FROM attempts
WHERE exam = ? AND candidate = ? AND ended_by <> 'abandoned';

-- name: insert_attempt
INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,
                      bank_sha256, score, questions, percent, seed, pass_mark, passed,
                      exam, exam_id, bank_file, over_attempts)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (attempt_id) DO NOTHING;

-- name: insert_answer
INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct,
                     shown_position, options_shown)
VALUES (?, ?, ?, ?, ?, ?, ?, ?);

-- name: each_attempt
SELECT attempt_id, candidate, started_at, finished_at, ended_by, score, questions,
       percent, bank_sha256, pass_mark, passed, exam, exam_id, over_attempts
FROM attempts
ORDER BY finished_at, rowid;

-- name: each_answer
SELECT a.attempt_id, a.candidate, a.bank_sha256, r.position, r.shown_position, r.prompt,
       r.chosen, r.correct_answer, r.is_correct, a.exam, a.exam_id
FROM attempts a JOIN answers r USING (attempt_id)
ORDER BY a.finished_at, a.rowid, r.position;

-- name: attempt_answers
SELECT position, prompt, chosen, correct_answer, is_correct, shown_position, options_shown
FROM answers
WHERE attempt_id = ?
ORDER BY shown_position;

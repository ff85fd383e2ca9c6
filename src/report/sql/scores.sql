-- How many finished attempts of each exam over each bank reached each score,
-- and how many of them passed. The same statement runs in SQLite and
-- PostgreSQL: a boolean is read through CASE (an integer in one, a boolean in
-- the other); $1 is one bank's SHA-256, or NULL for every bank.
SELECT coalesce(t.exam_id, ''), t.bank_sha256, t.questions, t.score, count(*), count(t.passed),
       sum(CASE WHEN t.passed THEN 1 ELSE 0 END), max(t.exam), max(t.bank_file)
  FROM attempts t
 WHERE t.ended_by <> 'abandoned'
   AND (CAST($1 AS text) IS NULL OR t.bank_sha256 = CAST($1 AS text))
 GROUP BY coalesce(t.exam_id, ''), t.bank_sha256, t.questions, t.score
 ORDER BY coalesce(t.exam_id, ''), t.bank_sha256, t.questions, t.score

-- How often each option was chosen on each question, over the finished
-- attempts the item analysis counts (as in questions.sql). $1 as in scores.sql.
SELECT coalesce(t.exam_id, ''), t.bank_sha256, r.position, r.chosen, count(*)
  FROM attempts t JOIN answers r ON r.attempt_id = t.attempt_id
 WHERE t.ended_by <> 'abandoned'
   AND (CAST($1 AS text) IS NULL OR t.bank_sha256 = CAST($1 AS text))
   AND t.questions > 0 AND t.score BETWEEN 0 AND t.questions
   AND r.chosen IS NOT NULL
 GROUP BY coalesce(t.exam_id, ''), t.bank_sha256, r.position, r.chosen
 ORDER BY coalesce(t.exam_id, ''), t.bank_sha256, r.position, r.chosen

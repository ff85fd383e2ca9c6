-- Each question's sums over the finished attempts of its exam and bank: how
-- often it was right and answered, and the score on the rest of the exam
-- (with its squares and its product with the question's right), from which
-- the item analysis follows. Attempts whose score lies outside 0 to their
-- questions (written into a store by hand) are left out. $1 as in scores.sql.
SELECT coalesce(t.exam_id, ''), t.bank_sha256, r.position, count(*),
       sum(CASE WHEN r.is_correct THEN 1 ELSE 0 END), count(r.chosen),
       sum(t.score - CASE WHEN r.is_correct THEN 1 ELSE 0 END),
       sum((t.score - CASE WHEN r.is_correct THEN 1 ELSE 0 END) *
           (t.score - CASE WHEN r.is_correct THEN 1 ELSE 0 END)),
       sum((CASE WHEN r.is_correct THEN 1 ELSE 0 END) *
           (t.score - CASE WHEN r.is_correct THEN 1 ELSE 0 END)),
       min(r.prompt), min(r.correct_answer), min(r.options_shown)
  FROM attempts t JOIN answers r ON r.attempt_id = t.attempt_id
 WHERE t.ended_by <> 'abandoned'
   AND (CAST($1 AS text) IS NULL OR t.bank_sha256 = CAST($1 AS text))
   AND t.questions > 0 AND t.score BETWEEN 0 AND t.questions
 GROUP BY coalesce(t.exam_id, ''), t.bank_sha256, r.position
 ORDER BY coalesce(t.exam_id, ''), t.bank_sha256, r.position

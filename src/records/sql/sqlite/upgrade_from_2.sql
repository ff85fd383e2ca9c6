-- From schema 2: a CHECK cannot be altered in SQLite, so the attempts move
-- to a table made anew as a fresh store makes it (its foreign keys off
-- meanwhile, as SQLite's own procedure for such changes says; the answers
-- name the table, not a copy). After the new table attempts_3 is made:

INSERT INTO attempts_3 SELECT attempt_id, candidate, started_at, finished_at, ended_by, bank_sha256, score, questions, percent, seed, pass_mark, passed FROM attempts;

DROP TABLE attempts;

ALTER TABLE attempts_3 RENAME TO attempts;

CREATE INDEX attempts_by_finish ON attempts (finished_at);

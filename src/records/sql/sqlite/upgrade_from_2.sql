-- From schema 2, once the attempts were set aside and made anew: they move
-- into the new table.

INSERT INTO attempts SELECT attempt_id, candidate, started_at, finished_at, ended_by, bank_sha256, score, questions, percent, seed, pass_mark, passed FROM attempts_2;

DROP TABLE attempts_2;

CREATE INDEX attempts_by_finish ON attempts (finished_at);

-- The answers, as a fresh store makes them.

CREATE TABLE answers (
  attempt_id     TEXT NOT NULL REFERENCES attempts (attempt_id),
  position       INTEGER NOT NULL,
  prompt         TEXT NOT NULL,
  chosen         TEXT,
  correct_answer TEXT NOT NULL,
  is_correct     INTEGER NOT NULL CHECK (is_correct IN (0, 1)),
  shown_position INTEGER,
  options_shown  TEXT,
  PRIMARY KEY (attempt_id, position));

CREATE INDEX attempts_by_finish ON attempts (finished_at);

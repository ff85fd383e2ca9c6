-- The attempts, as a fresh store makes them (and the move from schema 2).

CREATE TABLE attempts (
  attempt_id  TEXT PRIMARY KEY,
  candidate   TEXT NOT NULL,
  started_at  TEXT NOT NULL,
  finished_at TEXT NOT NULL,
  ended_by    TEXT NOT NULL CHECK (ended_by IN ('confirm', 'time', 'abandoned')),
  bank_sha256 TEXT NOT NULL,
  score       INTEGER NOT NULL,
  questions   INTEGER NOT NULL,
  percent     TEXT NOT NULL,
  seed        TEXT,
  pass_mark   TEXT,
  passed      INTEGER CHECK (passed IN (0, 1)));

-- A fresh store's tables, as schema 3 has them: the steps from 4 on follow.

CREATE TABLE quiz_schema (version integer NOT NULL);

CREATE TABLE attempts (
  attempt_id  uuid PRIMARY KEY,
  candidate   text NOT NULL,
  started_at  timestamptz NOT NULL,
  finished_at timestamptz NOT NULL,
  ended_by    text NOT NULL CONSTRAINT attempts_ended_by_check
              CHECK (ended_by IN ('confirm', 'time', 'abandoned')),
  bank_sha256 text NOT NULL,
  score       integer NOT NULL,
  questions   integer NOT NULL,
  percent     text NOT NULL,
  recorded_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  seed        text,
  pass_mark   text,
  passed      boolean);

CREATE TABLE answers (
  attempt_id     uuid NOT NULL REFERENCES attempts (attempt_id),
  position       integer NOT NULL,
  prompt         text NOT NULL,
  chosen         text,
  correct_answer text NOT NULL,
  is_correct     boolean NOT NULL,
  shown_position integer,
  options_shown  text,
  PRIMARY KEY (attempt_id, position));

CREATE INDEX attempts_by_finish ON attempts (finished_at);

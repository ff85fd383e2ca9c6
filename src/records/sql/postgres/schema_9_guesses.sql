-- Schema 9: a wrong access code costs whoever guesses it, not the room.
-- Each is counted per exam and per desk; 5 from one desk in 10 minutes
-- refuse that desk for 10 minutes, and more than 50 at one exam in 10
-- minutes (a desk's name is only what the desk says) refuse every begin
-- of that exam for 10 minutes, unless the invigilator lifts it sooner.

CREATE TABLE failed_begins (
  exam_id   text NOT NULL REFERENCES published_exams (exam_id),
  desk      text NOT NULL,
  failed_at timestamptz NOT NULL);

CREATE INDEX failed_begins_by_exam ON failed_begins (exam_id, failed_at);

-- desk NULL: every desk.
CREATE TABLE begin_lockouts (
  exam_id   text NOT NULL REFERENCES published_exams (exam_id),
  desk      text,
  since     timestamptz NOT NULL,
  until     timestamptz NOT NULL,
  lifted_by text,
  lifted_at timestamptz);

CREATE INDEX begin_lockouts_by_exam ON begin_lockouts (exam_id, until);

ALTER TABLE room_actions DROP CONSTRAINT room_actions_action_check,
  ADD CONSTRAINT room_actions_action_check
  CHECK (action IN ('grant', 'release', 'end', 'lift'));

-- Schema 7, the exam room: a sitting is held by one desk at a time, through
-- a handle only that desk knows (at first the attempt's id); a sitting the
-- invigilator released is paused, its time left kept, until its candidate
-- takes it up again on any desk. Extra time granted before a sitting waits
-- in time_grants; everything the room does is a row of room_actions.

ALTER TABLE sittings ADD COLUMN handle uuid UNIQUE, ADD COLUMN released_at timestamptz,
  ADD COLUMN paused_ms bigint, ADD COLUMN former_handles uuid[] NOT NULL DEFAULT '{}';

UPDATE sittings SET handle = attempt_id;

CREATE INDEX sittings_by_start ON sittings (started_at);

CREATE INDEX sittings_open ON sittings (candidate) WHERE submitted_at IS NULL;

CREATE TABLE time_grants (
  exam       text NOT NULL,
  candidate  text NOT NULL,
  minutes    integer NOT NULL,
  granted_at timestamptz NOT NULL);

CREATE INDEX time_grants_by_candidate ON time_grants (exam, candidate);

CREATE TABLE room_actions (
  acted_at   timestamptz NOT NULL,
  acted_by   text NOT NULL,
  action     text NOT NULL CHECK (action IN ('grant', 'release', 'end')),
  attempt_id uuid REFERENCES sittings (attempt_id),
  exam       text NOT NULL,
  candidate  text NOT NULL,
  minutes    integer,
  reason     text);

ALTER TABLE attempts DROP CONSTRAINT attempts_ended_by_check,
  ADD CONSTRAINT attempts_ended_by_check
  CHECK (ended_by IN ('confirm', 'time', 'abandoned', 'invigilator'));

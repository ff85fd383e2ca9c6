-- From schema 2: an attempt may end abandoned. The constraint has the name
-- PostgreSQL gave it then.

ALTER TABLE attempts DROP CONSTRAINT attempts_ended_by_check,
  ADD CONSTRAINT attempts_ended_by_check
  CHECK (ended_by IN ('confirm', 'time', 'abandoned'));

-- From schema 1 (release 1.0): an administrator's step (--init-store), as a
-- desk's role may only insert. Answers kept then were shown in bank order.

ALTER TABLE attempts ADD COLUMN seed text, ADD COLUMN pass_mark text,
  ADD COLUMN passed boolean;

ALTER TABLE answers ADD COLUMN shown_position integer, ADD COLUMN options_shown text;

UPDATE answers SET shown_position = position;

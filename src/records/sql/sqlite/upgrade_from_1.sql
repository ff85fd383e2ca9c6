-- From schema 1 (release 1.0), in the same transaction as the version.
-- Answers kept then were shown in the bank's order.

ALTER TABLE attempts ADD COLUMN seed TEXT;

ALTER TABLE attempts ADD COLUMN pass_mark TEXT;

ALTER TABLE attempts ADD COLUMN passed INTEGER CHECK (passed IN (0, 1));

ALTER TABLE answers ADD COLUMN shown_position INTEGER;

ALTER TABLE answers ADD COLUMN options_shown TEXT;

UPDATE answers SET shown_position = position;

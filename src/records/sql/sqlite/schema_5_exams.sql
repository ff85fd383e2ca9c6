-- Schema 5: each attempt names its exam. The count of a candidate's attempts
-- of an exam, asked at Start, reads the index.

ALTER TABLE attempts ADD COLUMN exam TEXT;

ALTER TABLE attempts ADD COLUMN exam_id TEXT;

ALTER TABLE attempts ADD COLUMN bank_file TEXT;

ALTER TABLE attempts ADD COLUMN over_attempts INTEGER NOT NULL DEFAULT 0 CHECK (over_attempts IN (0, 1));

CREATE INDEX attempts_by_exam ON attempts (exam, candidate);

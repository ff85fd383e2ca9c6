-- Schema 10: candidates known by personal tickets. An exam published with
-- tickets is sat by its roster alone: each candidate holds a ticket the
-- administrator issued (kept as a hash salted with the store's own secret
-- and the exam's name, so that the server finds it without keeping it), and
-- everything the room does to a candidate goes by the roster's candidate,
-- never by a typed name. Exams published before are sat by typed names.

ALTER TABLE published_exams ADD COLUMN tickets boolean NOT NULL DEFAULT false;

-- candidate_key: the roster's id of the candidate (their candidate_id, or
-- their name where the roster gave none); NULL in a sitting begun by name.
ALTER TABLE sittings ADD COLUMN candidate_key text;

CREATE INDEX sittings_by_candidate_key ON sittings (candidate_key)
  WHERE candidate_key IS NOT NULL;

-- A wrong access code typed with a valid ticket counts against the ticket
-- too: a lockout of the whole exam spares a valid ticket, which must not
-- then guess the code from desk after desk.
ALTER TABLE failed_begins ADD COLUMN candidate_key text;

-- One row: the secret every ticket's hash is salted with. Read only by the
-- functions that run with the owner's rights.
CREATE TABLE ticket_secret (
  only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
  secret   text NOT NULL);

INSERT INTO ticket_secret (secret)
  VALUES (replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', ''));

-- A candidate's ticket for an exam (by its name: a republished exam keeps
-- its roster). A reissued ticket replaces the row's hash.
CREATE TABLE tickets (
  exam          text NOT NULL,
  candidate_key text NOT NULL,
  candidate     text NOT NULL,
  candidate_id  text,
  ticket_sha256 text NOT NULL UNIQUE,
  issued_at     timestamptz NOT NULL,
  issued_by     text NOT NULL,
  PRIMARY KEY (exam, candidate_key));

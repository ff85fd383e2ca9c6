-- The account's spool: attempts waiting for their store, those set aside, and
-- the sittings under way, written as they go so that a crash loses nothing
-- (the attempt as it would end with no answers, and how far it has got).

CREATE TABLE IF NOT EXISTS pending ( seq INTEGER PRIMARY KEY AUTOINCREMENT, target TEXT NOT NULL, attempt_id TEXT NOT NULL UNIQUE, attempt TEXT NOT NULL);

CREATE TABLE IF NOT EXISTS set_aside ( seq INTEGER PRIMARY KEY, target TEXT NOT NULL, attempt_id TEXT NOT NULL, attempt TEXT NOT NULL, reason TEXT NOT NULL, set_aside_at TEXT NOT NULL);

-- Sittings under way, written as they go, so that a crash loses nothing:
-- the attempt as it would end with no answers, and how far it has got.
CREATE TABLE IF NOT EXISTS sittings ( attempt_id TEXT PRIMARY KEY, target TEXT NOT NULL, skeleton TEXT NOT NULL, progress TEXT NOT NULL, written_at TEXT NOT NULL);

-- From schema 2, first: a CHECK cannot be altered in SQLite, so the attempts
-- are set aside under another name, for a table made anew as a fresh store
-- makes it. The legacy rename leaves the answers naming "attempts", the new
-- table (their foreign keys off meanwhile, as SQLite's own procedure for such
-- changes says).

PRAGMA legacy_alter_table = ON;

ALTER TABLE attempts RENAME TO attempts_2;

PRAGMA legacy_alter_table = OFF;

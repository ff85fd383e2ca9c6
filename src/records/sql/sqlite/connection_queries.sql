-- What every connection to a SQLite file of ours runs: its settings and
-- its transactions.

-- name: synchronous_full
PRAGMA synchronous = FULL;

-- name: foreign_keys_on
PRAGMA foreign_keys = ON;

-- name: foreign_keys_off
PRAGMA foreign_keys = OFF;

-- name: foreign_key_check
PRAGMA foreign_key_check;

-- name: user_version
PRAGMA user_version;

-- name: begin_immediate
BEGIN IMMEDIATE;

-- name: commit
COMMIT;

-- name: rollback
ROLLBACK;

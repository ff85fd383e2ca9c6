-- The spool's statements. A store's attempts lie under either of its two
-- keys, the current and the earlier (the same twice where it has one).

-- name: keep_pending
INSERT INTO pending (target, attempt_id, attempt) VALUES (?, ?, ?)
ON CONFLICT (attempt_id) DO NOTHING;

-- name: pending_of_targets
SELECT seq, attempt_id, attempt FROM pending
WHERE target IN (?, ?)
ORDER BY seq;

-- name: remove_pending
DELETE FROM pending WHERE seq = ?;

-- name: set_aside_pending
INSERT INTO set_aside (seq, target, attempt_id, attempt, reason, set_aside_at)
SELECT seq, target, attempt_id, attempt, ?, strftime('%Y-%m-%dT%H:%M:%SZ', 'now')
FROM pending WHERE seq = ?;

-- name: begin_sitting
INSERT OR REPLACE INTO sittings (attempt_id, target, skeleton, progress, written_at)
VALUES (?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

-- name: write_progress
UPDATE sittings SET progress = ?, written_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE attempt_id = ?;

-- name: sittings_of_targets
SELECT attempt_id, skeleton FROM sittings
WHERE target IN (?, ?)
ORDER BY written_at DESC;

-- name: sitting
SELECT attempt_id, skeleton, progress FROM sittings WHERE attempt_id = ?;

-- name: end_sitting
DELETE FROM sittings WHERE attempt_id = ?;

#!/usr/bin/env bash
# The exports at scale, whole processes: --export-results and
# --export-answers beside the floor of the same rows copied out bare
# (psql's \copy; sqlite3's .mode csv), in wall time and peak resident
# memory, for stores of 1,000 and 1,000,000 attempts of 30 answers on
# PostgreSQL (generated in SQL) and 1,000 and 100,000 in SQLite. Run beside
# a PostgreSQL cluster: scripts/with-postgres.sh bench/export_bench.sh QUIZ
set -euo pipefail
quiz=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUIZ_MACHINE_CONFIG=/nonexistent XDG_CONFIG_HOME=/nonexistent

# "seconds peak-KiB" of a command whose output goes nowhere.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

fill() {  # fill STORE-SQL-RUNNER N: N attempts of 30 answers
  local run=$1 n=$2
  "$run" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
    INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by, bank_sha256,
      score, questions, percent) SELECT $(uuid_of i), 'Candidate ' || i,
      '2026-12-15T09:00:00Z', '2026-12-15T10:00:00Z', 'confirm', 'sha', i % 31, 30, '50.0%'
      FROM n"
  "$run" "$answers_prefix WITH RECURSIVE q(p) AS (SELECT 0 UNION ALL SELECT p + 1 FROM q WHERE p < 29)
    INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct,
      shown_position) SELECT attempt_id, p, 'Question ' || p, 'Option a', 'Option a', true, p
      FROM attempts, q"
}

report() {  # report LABEL "seconds KiB" "seconds KiB"
  read -r ours_s ours_k <<<"$2"
  read -r floor_s floor_k <<<"$3"
  awk -v label="$1" -v os="$ours_s" -v ok="$ours_k" -v fs="$floor_s" -v fk="$floor_k" 'BEGIN {
    printf "%-44s ours %6.2f s %8d KiB   floor %6.2f s %8d KiB   ratio %.2f\n", label, os, ok,
      fs, fk, (fs > 0 ? os / fs : 0) }'
}

# PostgreSQL
pg() { psql -XAtq -d "$PGDATABASE" -v ON_ERROR_STOP=1 -c "$1"; }
# Thirty million answers go in without a foreign-key check each (the rows
# are made from the attempts themselves): minutes instead of a quarter-hour.
answers_prefix="SET session_replication_role = replica;"
uuid_of() { echo "md5($1::text)::uuid"; }
for n in ${PG_SIZES:-1000 1000000}; do
  pg "SET client_min_messages = warning; DROP TABLE IF EXISTS answers, attempts, quiz_schema"
  "$quiz" --init-store "dbname=$PGDATABASE" >/dev/null
  fill pg "$n"
  pg "VACUUM ANALYZE"
  report "PostgreSQL $n attempts, --export-results" \
    "$(measure "$quiz" --export-results "dbname=$PGDATABASE")" \
    "$(measure psql -XAtq -d "$PGDATABASE" -c "\\copy (SELECT attempt_id, candidate,
       started_at, finished_at, ended_by, score, questions, percent, bank_sha256, pass_mark,
       passed FROM attempts ORDER BY finished_at, recorded_at, attempt_id) TO STDOUT CSV")"
  report "PostgreSQL $n attempts, --export-answers" \
    "$(measure "$quiz" --export-answers "dbname=$PGDATABASE")" \
    "$(measure psql -XAtq -d "$PGDATABASE" -c "\\copy (SELECT a.attempt_id, a.candidate,
       a.bank_sha256, r.position, r.shown_position, r.prompt, r.chosen, r.correct_answer,
       r.is_correct FROM attempts a JOIN answers r USING (attempt_id) ORDER BY a.finished_at,
       a.recorded_at, a.attempt_id, r.position) TO STDOUT CSV")"
done
pg "SET client_min_messages = warning; DROP TABLE IF EXISTS answers, attempts, quiz_schema"

# SQLite
store=$work/results.sqlite
lite() { sqlite3 "$store" "$1"; }
answers_prefix=""
uuid_of() { echo "printf('%08d-0000-4000-8000-000000000000', $1)"; }
for n in ${SQLITE_SIZES:-1000 100000}; do
  rm -f "$store"
  "$quiz" --init-store "$store" >/dev/null
  fill lite "$n"
  report "SQLite $n attempts, --export-results" \
    "$(measure "$quiz" --export-results "$store")" \
    "$(measure sqlite3 -csv "$store" "SELECT attempt_id, candidate, started_at, finished_at,
       ended_by, score, questions, percent, bank_sha256, pass_mark, passed FROM attempts
       ORDER BY finished_at, rowid")"
  report "SQLite $n attempts, --export-answers" \
    "$(measure "$quiz" --export-answers "$store")" \
    "$(measure sqlite3 -csv "$store" "SELECT a.attempt_id, a.candidate, a.bank_sha256,
       r.position, r.shown_position, r.prompt, r.chosen, r.correct_answer, r.is_correct
       FROM attempts a JOIN answers r USING (attempt_id) ORDER BY a.finished_at, a.rowid,
       r.position")"
done

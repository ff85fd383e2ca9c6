#!/usr/bin/env bash
# The exports and the report at scale, whole processes: --export-results
# and --export-answers beside the floor of the same rows copied out bare
# (psql's \copy; sqlite3's .mode csv), and --report beside the floor of its
# aggregating queries run bare by psql or sqlite3, in wall time and peak resident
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
      shown_position, options_shown) SELECT attempt_id, p, 'Question ' || p,
      CASE WHEN (score + p) % 3 = 0 THEN 'Option b' ELSE 'Option a' END, 'Option a',
      (score + p) % 3 <> 0, p, '[\"Option a\",\"Option b\",\"Option c\"]'
      FROM attempts, q"
}

# The report's three aggregating statements, as the program runs them.
right="(CASE WHEN r.is_correct THEN 1 ELSE 0 END)"
rest="(t.score - $right)"
report_floor_sql="
  SELECT t.bank_sha256, t.questions, t.score, count(*), count(t.passed),
    sum(CASE WHEN t.passed THEN 1 ELSE 0 END) FROM attempts t WHERE t.ended_by <> 'abandoned'
    GROUP BY t.bank_sha256, t.questions, t.score ORDER BY t.bank_sha256, t.questions, t.score;
  SELECT t.bank_sha256, r.position, count(*), sum($right), count(r.chosen), sum($rest),
    sum($rest * $rest), sum($right * $rest), min(r.prompt), min(r.correct_answer),
    min(r.options_shown) FROM attempts t JOIN answers r ON r.attempt_id = t.attempt_id
    WHERE t.ended_by <> 'abandoned' GROUP BY t.bank_sha256, r.position
    ORDER BY t.bank_sha256, r.position;
  SELECT t.bank_sha256, r.position, r.chosen, count(*) FROM attempts t
    JOIN answers r ON r.attempt_id = t.attempt_id WHERE t.ended_by <> 'abandoned'
    AND r.chosen IS NOT NULL GROUP BY t.bank_sha256, r.position, r.chosen
    ORDER BY t.bank_sha256, r.position, r.chosen;"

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
  report "PostgreSQL $n attempts, --report" \
    "$(measure "$quiz" --report "dbname=$PGDATABASE")" \
    "$(measure psql -XAtq -d "$PGDATABASE" -c "$report_floor_sql")"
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
  report "SQLite $n attempts, --report" \
    "$(measure "$quiz" --report "$store")" \
    "$(measure sqlite3 "$store" "$report_floor_sql")"
done

#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster (Debian's
# pg_virtualenv: made for the run, removed after it, run as the postgres user
# when we are root). -t keeps the cluster's files in a folder of the run's
# own even as root, so two runs on one machine (two checkouts, a run beside
# a benchmark) each get their own cluster and port. The command finds the
# server through the usual libpq variables, PGHOST, PGPORT, PGUSER and
# PGPASSWORD, and can stop and start it with
# `pg_ctlcluster "$PGVERSION" regress stop|start`.
set -euo pipefail
# A server named by the caller's environment (their own, or a test run's
# this one runs beside) is not this run's: its cluster is made afresh.
unset PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE PGVERSION PGCLUSTER PGSERVICE \
  PG_CLUSTER_CONF_ROOT PGSYSCONFDIR
exec pg_virtualenv -t bash -c '
  PGPORT=$(pg_lsclusters --no-header | awk "\$1 == \"$PGVERSION\" && \$2 == \"regress\" { print \$3 }")
  export PGPORT PGDATABASE=postgres
  exec "$@"' with-postgres "$@"

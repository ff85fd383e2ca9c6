#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster (Debian's
# pg_virtualenv: made for the run, removed after it, run as the postgres user
# when we are root). The command finds the server through the usual libpq
# variables, PGHOST, PGPORT, PGUSER and PGPASSWORD, and can stop and start
# it with `pg_ctlcluster "$PGVERSION" regress stop|start`.
set -euo pipefail
exec pg_virtualenv bash -c '
  PGPORT=$(pg_lsclusters --no-header | awk "\$1 == \"$PGVERSION\" && \$2 == \"regress\" { print \$3 }")
  export PGPORT PGDATABASE=postgres
  exec "$@"' with-postgres "$@"

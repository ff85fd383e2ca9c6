#!/usr/bin/env bash
# A room of desks finishing at once, against a stock cluster (its
# max_connections, no pooler) and again through PgBouncer in transaction
# pooling. Run beside a throw-away cluster (scripts/with-postgres.sh), as
# the cluster's owner.
#   bench/burst.sh QUIZ QUIZ_BURST DESKS SPREAD_SECONDS
set -euo pipefail
[ -n "${PGPORT:-}" ] || { echo "no PostgreSQL server: skipped"; exit 77; }
quiz=$1 burst=$2 desks=${3:-1000} spread=${4:-60}
work=$(mktemp -d)
stop_pooler() {
  if [ -f "$work/pgbouncer.pid" ]; then kill "$(cat "$work/pgbouncer.pid")" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap stop_pooler EXIT

db=burst_$$
createdb "$db"
"$quiz" --init-store "postgresql:///$db" > /dev/null
# The desks' role as the README gives it: it may add attempts, nothing more.
psql -XqAt -d "$db" <<SQL
CREATE ROLE ${db}_desk LOGIN PASSWORD 'desk-password';
GRANT CONNECT ON DATABASE $db TO ${db}_desk;
GRANT USAGE ON SCHEMA public TO ${db}_desk;
GRANT SELECT ON quiz_schema TO ${db}_desk;
GRANT INSERT ON attempts, answers TO ${db}_desk;
SQL
watch="dbname=$db password=$PGPASSWORD"
echo "== $desks desks within $spread s, stock cluster (max_connections $(psql -XAt -c 'SHOW max_connections'), no pooler)"
status=0
"$burst" "$desks" "$spread" "host=localhost dbname=$db user=${db}_desk" "$watch" desk-password || status=1

psql -XqAt -d "$db" -c "TRUNCATE answers, attempts"
port=$((PGPORT + 1000))
cat > "$work/userlist.txt" <<EOF2
"${db}_desk" "desk-password"
EOF2
cat > "$work/pgbouncer.ini" <<EOF2
[databases]
$db = host=localhost port=$PGPORT dbname=$db
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = plain
auth_file = $work/userlist.txt
pool_mode = transaction
max_client_conn = $((desks + 100))
default_pool_size = 40
ignore_startup_parameters = options
pidfile = $work/pgbouncer.pid
logfile = $work/pgbouncer.log
EOF2
# PgBouncer will not run as root: as the cluster's owner then.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
  chmod 755 "$work"
  chown postgres "$work"
fi
"${as_owner[@]}" pgbouncer -d "$work/pgbouncer.ini" || { cat "$work/pgbouncer.log"; exit 1; }
for _ in $(seq 50); do [ -f "$work/pgbouncer.pid" ] && break; sleep 0.1; done
echo "== $desks desks within $spread s, through PgBouncer (transaction pooling, 40 server connections)"
"$burst" "$desks" "$spread" "host=127.0.0.1 port=$port dbname=$db user=${db}_desk" "$watch" \
  desk-password || status=1
exit $status

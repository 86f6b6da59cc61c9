# A scratch PostgreSQL cluster for the central-database tests: made with initdb in a new folder,
# run as the "postgres" login, listening on a socket in that folder and on a free loopback port
# with TLS, stopped and removed by stop_postgres. The tests find it through ZENTOVA_PG_*; they
# skip, saying so, when it is not there.
# shellcheck shell=bash

postgres_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$dir" ] && [ -x "$dir/initdb" ] && echo "$dir"
}

# The prefix that runs a command as the postgres login (the server refuses to run as root).
postgres_prefix() {
  if [ "$(id -un)" = postgres ]; then PG_AS=();
  elif [ "$(id -u)" -eq 0 ]; then PG_AS=(runuser -u postgres --);
  else PG_AS=(sudo -u postgres); fi
}
as_postgres() { "${PG_AS[@]}" "$@"; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start_postgres() {
  local bin dir port
  bin=$(postgres_bin) || { echo "PostgreSQL is not installed: the central-database tests will skip"; return 0; }
  id postgres >/dev/null 2>&1 || { echo "No postgres login: the central-database tests will skip"; return 0; }
  postgres_prefix
  dir=$(mktemp -d /tmp/zentova-pg.XXXXXX)
  chmod 0755 "$dir"
  chown postgres: "$dir"
  port=$(free_port)
  if ! timeout 120 "${PG_AS[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 \
    --locale=C.UTF-8 >/dev/null; then
    echo "initdb failed: the central-database tests will skip"; rm -rf "$dir"; return 0
  fi
  # A certificate of its own, so that connections over TCP are encrypted as in a real chain.
  if command -v openssl >/dev/null; then
    as_postgres openssl req -new -x509 -days 2 -nodes -subj "/CN=localhost" \
      -keyout "$dir/data/server.key" -out "$dir/data/server.crt" >/dev/null 2>&1 &&
      as_postgres chmod 600 "$dir/data/server.key" &&
      echo "ssl = on" | as_postgres tee -a "$dir/data/postgresql.conf" >/dev/null
  fi
  cat <<CONF | as_postgres tee -a "$dir/data/postgresql.conf" >/dev/null
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
  cat <<HBA | as_postgres tee "$dir/data/pg_hba.conf" >/dev/null
local all postgres trust
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
HBA
  if ! timeout 120 "${PG_AS[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 start >/dev/null; then
    echo "The scratch PostgreSQL server did not start: the central-database tests will skip"
    tail -20 "$dir/log" 2>/dev/null || true
    rm -rf "$dir"; return 0
  fi
  export ZENTOVA_PG_HOST=$dir ZENTOVA_PG_PORT=$port ZENTOVA_PG_USER=postgres ZENTOVA_PG_BIN=$bin
  ZENTOVA_PG_CLUSTER=$dir
  echo "Scratch PostgreSQL server on $dir (port $port)"
}

stop_postgres() {
  [ -n "${ZENTOVA_PG_CLUSTER:-}" ] || return 0
  postgres_prefix
  timeout 60 "${PG_AS[@]}" "$ZENTOVA_PG_BIN/pg_ctl" -D "$ZENTOVA_PG_CLUSTER/data" -m immediate -w -t 30 stop \
    >/dev/null 2>&1 || true
  rm -rf "$ZENTOVA_PG_CLUSTER"
  unset ZENTOVA_PG_CLUSTER ZENTOVA_PG_HOST ZENTOVA_PG_PORT
}

# Shared by the benchmarks that fetch over HTTPS on loopback; sourced, not run.

# A temporary folder ($work, named after $1) for one run, removed together
# with the server bench_start_server starts however the script ends.
bench_make_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-bench-$1-XXXXXX")
  server_pid=
  trap bench_clean_up EXIT
}
bench_clean_up() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

# A throw-away CA ($1/ca.pem) and a certificate for host $2 and 127.0.0.1
# signed by it ($1/server.pem, $1/server.key); 127.0.0.1 is for tools that
# cannot send a host name to another address.
bench_make_certificates() {
  local work=$1 host=$2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/ca.key" -out "$work/ca.pem" -days 1 -subj "/CN=Wexen Bench CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=$host" 2>/dev/null
  printf 'subjectAltName=DNS:%s,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' "$host" \
    >"$work/server.ext"
  openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
    -CAcreateserial -out "$work/server.pem" -days 1 -extfile "$work/server.ext" 2>/dev/null
}

# Starts the test HTTPS server with the routes file $1/routes.json and the
# certificates of bench_make_certificates; sets server_pid and port.
bench_start_server() {
  local work=$1 python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  : >"$work/requests.jsonl"
  mkfifo "$work/port"
  "$python" tests/support/net/test_server.py --cert "$work/server.pem" --key "$work/server.key" \
    --routes "$work/routes.json" --log "$work/requests.jsonl" >"$work/port" &
  server_pid=$!
  read -r _ port <"$work/port"
}

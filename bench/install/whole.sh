#!/usr/bin/env bash
# The whole install as the player waits for it, against the chain of tools a
# player would otherwise run on the same files. Both fetch from one nginx
# (Debian's nginx-light, started here with its own configuration in a
# temporary folder, on 127.0.0.1 only, and stopped at the end) over HTTPS:
#   launcher: install_game through the command table (bench_install_whole):
#             download with SHA-256, digest check, extraction into place,
#             library.json saved;
#   chain:    curl -o, then sha256sum -c, then bsdtar -xf.
# For the 20,000-file game (small) and the 4 x 512 MiB game (large), on all
# processors and again pinned to two and to one (taskset -c 0,1 / -c 0; the
# server is not pinned: it stands for a machine elsewhere). Then the download
# alone against curl -o and aria2c, and the Windows build's extractor under
# Wine against the Linux one (informational). Each tool runs WEXEN_BENCH_ROUNDS times
# (3), the tools taking turns, and its best time counts.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" \
  --target bench_install_whole bench_install_download bench_install_extract >/dev/null
installer=$(realpath "$build/bench/install/bench_install_whole")
downloader=$(realpath "$build/bench/install/bench_install_download")
extractor=$(realpath "$build/bench/install/bench_install_extract")
rounds=${WEXEN_BENCH_ROUNDS:-3}
cpu_sets=${WEXEN_BENCH_CPU_SETS:-"all 0,1 0"}

work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-bench-whole-XXXXXX")
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# nginx's workers run as an unprivileged user and must read the archives.
chmod 755 "$work"

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"

. bench/https_bench.sh
source bench/install/helpers.sh

# A throw-away CA and a certificate for the download host (and 127.0.0.1,
# for aria2c, which cannot send a host name to another address).
host=cdn.wexen.example
bench_make_certificates "$work" "$host"

# WEXEN_BENCH_ARCHIVE_DIR may name a folder where make_archives.py already left
# small.zip and large.zip (readable by all), to measure again on the same files.
www=${WEXEN_BENCH_ARCHIVE_DIR:-}
if [ -z "$www" ]; then
  www="$work/www"
  echo "making archives in $www ..." >&2
  mkdir -p "$www"
  python3 bench/install/make_archives.py "$www" small large
  chmod 644 "$www"/*.zip
fi
www=$(realpath "$www")

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
daemon off;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  types { application/zip zip; }
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/server.pem;
    ssl_certificate_key $work/server.key;
    root $www;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!
ready=
for _ in $(seq 100); do
  if curl -sS -o /dev/null --cacert "$work/ca.pem" "https://127.0.0.1:$port/small.zip" -r 0-0 \
    2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || { echo "nginx did not start" >&2; cat "$work/nginx/logs/error.log" >&2; exit 1; }

mapping="$host:443=127.0.0.1:$port"

# What a player types: download, check the digest, unpack.
chain() {
  local url=$1 digest=$2 out=$3
  curl -sS -o "$out/game.zip" --cacert "$work/ca.pem" --connect-to "$host:443:127.0.0.1:$port" \
    "$url"
  (cd "$out" && echo "$digest  game.zip" | sha256sum -c --quiet -)
  mkdir "$out/game"
  bsdtar -xf "$out/game.zip" -C "$out/game"
}
export -f chain
export work host port

peak_mib=0
for cpus in $cpu_sets; do
  label=""
  [ "$cpus" = all ] || label=" (cpus $cpus)"
  for kind in small large; do
    url="https://$host/$kind.zip"
    digest=$(sha256sum "$www/$kind.zip" | cut -d' ' -f1)
    cat "$www/$kind.zip" >/dev/null  # the server starts from the page cache
    launcher_ms= chain_ms=
    for _ in $(seq "$rounds"); do
      chain_ms=$(min "$chain_ms" "$(time_into "$work/out" \
        pinned "$cpus" bash -c 'chain "$@"' chain "$url" "$digest" "$work/out")")
      launcher_ms=$(min "$launcher_ms" "$(time_into "$work/out" \
        pinned "$cpus" "$installer" "$work/out" "$url" "$digest" "$work/ca.pem" "$mapping")")
      run_peak=$(awk '/^peak-rss-mib/ { print $2 }' "$work/last.out")
      if [ "$run_peak" -gt "$peak_mib" ]; then peak_mib=$run_peak; fi
    done
    echo "install-$kind$label: launcher ${launcher_ms} ms, chain ${chain_ms} ms" >&2
    echo "install-$kind$label: launcher/chain time ratio $(ratio "$launcher_ms" "$chain_ms")"
  done
done
echo "install-peak-rss-mib: $peak_mib"

# The Windows build's extractor under Wine against the Linux one, on the
# same archives (informational).
for kind in small large; do
  wine_extract_line "install-$kind" "$www/$kind.zip" "$extractor"
done

# The download alone, of the large game's archive.
url="https://$host/large.zip"
digest=$(sha256sum "$www/large.zip" | cut -d' ' -f1)
launcher_ms= curl_ms= aria2_ms=
for _ in $(seq "$rounds"); do
  launcher_ms=$(min "$launcher_ms" "$(time_into "$work/out" \
    "$downloader" "$url" "$work/out" "$work/ca.pem" "$mapping")")
  [ "$(cat "$work/last.out")" = "$digest" ] || { echo "launcher: wrong digest" >&2; exit 1; }
  curl_ms=$(min "$curl_ms" "$(time_into "$work/out" curl -sS -o "$work/out/game.zip" \
    --cacert "$work/ca.pem" --connect-to "$host:443:127.0.0.1:$port" "$url")")
  aria2_ms=$(min "$aria2_ms" "$(time_into "$work/out" aria2c -q --ca-certificate="$work/ca.pem" \
    --allow-overwrite=true --auto-file-renaming=false -d "$work/out" -o game.zip \
    "https://127.0.0.1:$port/large.zip")")
done
best_peer=$(min "$curl_ms" "$aria2_ms")
echo "download: launcher ${launcher_ms} ms, curl ${curl_ms} ms, aria2c ${aria2_ms} ms" >&2
echo "download: launcher/best-peer time ratio $(ratio "$launcher_ms" "$best_peer")"

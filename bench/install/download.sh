#!/usr/bin/env bash
# Download speed of the launcher against curl: one 1 GiB file served over
# HTTPS on loopback by the test server, fetched by the launcher's downloader
# (TLS, SHA-256 while writing, throttled progress) and by `curl -o`, into the
# same folder on the same disk. Each tool runs five times, alternating; the
# fastest run of each counts. Prints the ratio of the two times.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_install_download >/dev/null
downloader=$(realpath "$build/bench/install/bench_install_download")
. bench/https_bench.sh

bench_make_work_folder download

# A throw-away CA and a certificate for the download host.
host=cdn.wexen.example
bench_make_certificates "$work" "$host"

echo "making a 1 GiB file in $work ..." >&2
head -c $((1 << 30)) /dev/urandom >"$work/game.bin"
expected=$(sha256sum "$work/game.bin" | cut -d' ' -f1)
printf '{"/game.bin": {"body_file": "%s"}}' "$work/game.bin" >"$work/routes.json"
bench_start_server "$work"
url="https://$host/game.bin"
mapping="$host:443=127.0.0.1:$port"

source bench/install/helpers.sh

launcher_best=
curl_best=
for _ in 1 2 3 4 5; do
  ms=$(time_into "$work/out" "$downloader" "$url" "$work/out" "$work/ca.pem" "$mapping")
  [ "$(cat "$work/last.out")" = "$expected" ] || { echo "launcher: wrong digest" >&2; exit 1; }
  [ -z "$launcher_best" ] || [ "$ms" -lt "$launcher_best" ] && launcher_best=$ms
  ms=$(time_into "$work/out" curl -sS -o "$work/out/game.bin" --cacert "$work/ca.pem" \
    --connect-to "$host:443:127.0.0.1:$port" "$url")
  [ -z "$curl_best" ] || [ "$ms" -lt "$curl_best" ] && curl_best=$ms
done
rm -rf "$work/out"

echo "download: launcher ${launcher_best} ms, curl ${curl_best} ms (1 GiB)" >&2
echo "download: launcher/curl time ratio $(ratio "$launcher_best" "$curl_best")"

#!/usr/bin/env bash
# Memory of the launcher's self-update download against curl: one 1 GiB
# Debian package served over HTTPS on loopback by the test server, fetched
# by the launcher's updater (streamed into its private folder, signature
# checked, package version read with dpkg-deb, handed to a runner that
# installs nothing) and by `curl -o`. Prints the ratio of the two peak
# resident sizes (each the process's own maximum, as the kernel counts it).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_update_download >/dev/null
updater=$(realpath "$build/bench/update/bench_update_download")
python=/usr/bin/python3
[ -x "$python" ] || python=python3
. bench/https_bench.sh

bench_make_work_folder update

host=updates.wexen.example
bench_make_certificates "$work" "$host"

echo "making a 1 GiB package in $work ..." >&2
version=9.9.9
mkdir -p "$work/tree/DEBIAN" "$work/tree/usr/share/wexen-store-bench"
printf 'Package: wexen-store-bench\nVersion: %s\nArchitecture: all\nMaintainer: Wexen <dev@wexen.example>\nDescription: benchmark package\n' \
  "$version" >"$work/tree/DEBIAN/control"
head -c $((1 << 30)) /dev/urandom >"$work/tree/usr/share/wexen-store-bench/payload"
dpkg-deb --root-owner-group -Znone -b "$work/tree" "$work/update.deb" >/dev/null
rm -rf "$work/tree"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
minisign -S -s "$work/key.sec" -m "$work/update.deb" -x "$work/update.deb.minisig" >/dev/null
signature=$(base64 -w0 "$work/update.deb.minisig")
pubkey=$(base64 -w0 "$work/key.pub")

printf '{"/update.deb": {"body_file": "%s"}}' "$work/update.deb" >"$work/routes.json"
bench_start_server "$work"
url="https://$host/update.deb"

# Peak resident size of one run of a program, in KiB, as the kernel counts
# it for the finished child.
peak_kib() {
  "$python" - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

mkdir -p "$work/tmp" "$work/out"
launcher_kib=$(TMPDIR="$work/tmp" peak_kib "$updater" "$url" "$signature" "$pubkey" "$version" \
  "$work/ca.pem" "$host:443=127.0.0.1:$port")
curl_kib=$(peak_kib curl -sS -o "$work/out/update.deb" --cacert "$work/ca.pem" \
  --connect-to "$host:443:127.0.0.1:$port" "$url")

echo "update-download: launcher ${launcher_kib} KiB, curl ${curl_kib} KiB peak resident (1 GiB)" >&2
echo "update-download-peak-rss: launcher/curl ratio $(awk -v a="$launcher_kib" -v b="$curl_kib" \
  'BEGIN { printf "%.2f", a / b }')"

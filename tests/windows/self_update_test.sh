#!/usr/bin/env bash
# The self-update end to end under Wine: the launcher's MSI is installed with
# Wine's own msiexec; the launcher's update path (a test build that trusts a
# throw-away signing key and reaches the update host on a local HTTPS
# server) finds the next version at start-up, and the store page's call
# downloads the signed package, checks its version, starts msiexec and ends
# the launcher with 0. Once msiexec has finished, the next version is what is
# installed, registered once. A package whose own version is not the
# announced one is refused before anything runs.
# Arguments: WINE UPDATE_PROGRAM MSI VERSION NEXT_MSI NEXT_VERSION TEST_SERVER
set -euo pipefail
here=$(dirname "$0")
source "$here/wine_prefix.sh"
source "$here/installed_store.sh"
wine=$1 update_program=$2 msi=$3 version=$4 next_msi=$5 next_version=$6 test_server=$7
wine_prefix_start "$wine"
unset DISPLAY
work=$wine_prefix_work

# The update host's certificate, from a CA made for this run (RSA: Wine's
# chain check now and then refuses a valid ECDSA signature), and the
# signing key.
openssl req -x509 -nodes -newkey rsa:2048 -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 \
  -subj "/CN=Wexen Test CA $$ $RANDOM$RANDOM" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign >"$work/openssl.log" 2>&1 || fail "openssl: $(cat "$work/openssl.log")"
openssl req -newkey rsa:2048 -nodes -keyout "$work/server.key" -out "$work/server.csr" \
  -subj /CN=updates.wexen.example >>"$work/openssl.log" 2>&1
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature,keyEncipherment \
  extendedKeyUsage=serverAuth subjectAltName=DNS:updates.wexen.example >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 2 -extfile "$work/server.ext" >>"$work/openssl.log" 2>&1
minisign -G -W -f -p "$work/key.pub" -s "$work/key.sec" >/dev/null
package=$work/wexen-store-$next_version-x64.msi
cp "$next_msi" "$package"
minisign -S -s "$work/key.sec" -m "$package" -x "$package.minisig" -t "Wexen Store $next_version" >/dev/null
signature=$(base64 -w0 "$package.minisig")
public_key=$(base64 -w0 "$work/key.pub")

# serve_release VERSION: the update manifest announces VERSION, with the
# signed package at the launcher's platform key.
package_url=https://updates.wexen.example/downloads/store/wexen-store-x64.msi
serve_release() {
  python3 - "$1" "$package_url" "$signature" "$package" >"$work/routes.json.new" <<'PY'
import json, sys
version, url, signature, package = sys.argv[1:]
manifest = {"version": version, "notes": "Faster installs", "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {"windows-x86_64-msi": {"url": url, "signature": signature}}}
print(json.dumps({"GET /downloads/store/latest.json": {"body": json.dumps(manifest)},
                  "GET /downloads/store/wexen-store-x64.msi": {"body_file": package}}))
PY
  mv "$work/routes.json.new" "$work/routes.json"
}
serve_release "$next_version"
python3 "$test_server" --cert "$work/server.pem" --key "$work/server.key" --routes "$work/routes.json" \
  --log "$work/requests.log" --ready "$work/ready.json" >"$work/server.out" 2>&1 &
wine_prefix_host_pids+=($!)
for _ in $(seq 100); do
  [[ -s "$work/ready.json" ]] && break
  sleep 0.1
done
[[ -s "$work/ready.json" ]] || fail "the update server did not start: $(cat "$work/server.out")"
port=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["ports"][0])' "$work/ready.json")

# run_update: the launcher's update path; its output in $output, its exit
# code in $code; returns once every program it started (msiexec) has ended.
run_update() {
  code=0
  output=$(timeout 150 "$wine" "$update_program" "$(windows_path "$work/ca.pem")" \
    "updates.wexen.example:443=127.0.0.1:$port" "$public_key" 2>"$work/update.err") || code=$?
  output=$(tr -d '\r' <<<"$output")
  timeout 150 "$wine_prefix_server" -w || fail "msiexec did not end"
  if ((code != 0 && code != 3)); then
    fail "the update path ended with $code: $output $(cat "$work/update.err")
requests: $(cat "$work/requests.log")"
  fi
}

# expect_installed VERSION: the program of VERSION answers, registered once.
expect_installed() {
  local entries installed
  entries=$(store_entries)
  [[ "$entries" == "$1|Wexen" ]] || fail "uninstall entries: '$entries' (expected $1 once)"
  installed=$(installed_program_version)
  [[ "$installed" == "Wexen Store $1" ]] || fail "the installed program says '$installed'"
}

quiet_msiexec /i "$(windows_path "$msi")"
expect_installed "$version"
echo "ok: $version installed"

# An announced version that the package does not carry: refused after the
# download and the signature check, before anything is started.
serve_release 9.9.9
run_update
((code == 3)) || fail "the refused update ended with $code: $output"
[[ "$output" == *'event: app-update-available {"available":true,"version":"9.9.9",'* ]] ||
  fail "the start-up check told: $output"
expected="answer: {\"error\":\"The update package is version $next_version, not the announced 9.9.9; it was not installed\",\"ok\":false}"
[[ "$output" == *"$expected"* ]] || fail "the page was answered: $output"
expect_installed "$version"
echo "ok: a package of another version than the announced one is refused, $version stays"

serve_release "$next_version"
downloads_before=$(grep -c '"path": *"/downloads/store/wexen-store-x64.msi"' "$work/requests.log" || true)
run_update
((code == 0)) || fail "the update ended with $code, not through the exit hook: $output $(cat "$work/update.err")"
[[ "$output" == *"event: app-update-available {\"available\":true,\"version\":\"$next_version\",\"notes\":\"Faster installs\",\"current\":\"$version\"}"* ]] ||
  fail "the start-up check told: $output"
[[ "$output" != *answer:* ]] || fail "the page was answered: $output"
downloads=$(grep -c '"path": *"/downloads/store/wexen-store-x64.msi"' "$work/requests.log")
((downloads == downloads_before + 1)) || fail "the package was fetched $((downloads - downloads_before)) times"
expect_installed "$next_version"
echo "ok: the launcher started msiexec and ended with 0; $next_version is installed, registered once"

#!/usr/bin/env bash
# What Windows reads from wexen-store.exe itself before running any of its
# code (icoutils' wrestool): the application manifest (per-monitor DPI
# awareness, the current common controls, no elevation), a multi-size icon
# for Explorer, the taskbar and the Start menu, and the version.
# Arguments: PROGRAM VERSION
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"
program=$1 version=$2

wrestool -x --raw -t 24 "$program" >"$wine_prefix_work/manifest.xml"
python3 - "$wine_prefix_work/manifest.xml" <<'PYTHON' || fail "the embedded manifest"
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
def find(local_name):
    return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == local_name]
checks = {
    "per-monitor DPI awareness (v2 first)":
        any((e.text or "").replace(" ", "").split(",")[0] == "PerMonitorV2" for e in find("dpiAwareness")),
    "per-monitor DPI awareness for older systems":
        any((e.text or "").strip() == "true/pm" for e in find("dpiAware")),
    "common controls 6":
        any(e.get("name") == "Microsoft.Windows.Common-Controls" and e.get("version") == "6.0.0.0"
            for e in find("assemblyIdentity")),
    "runs as the player, never elevated":
        any(e.get("level") == "asInvoker" for e in find("requestedExecutionLevel")),
}
for what, ok in checks.items():
    print(("ok: " if ok else "FAIL: ") + "manifest: " + what)
sys.exit(0 if all(checks.values()) else 1)
PYTHON

wrestool -x -t 14 "$program" >"$wine_prefix_work/icon.ico"
sizes=$(icotool -l "$wine_prefix_work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\1 --bit-depth=32 .*/\1/p' |
  sort -n | tr '\n' ' ')
for size in 16 24 32 48 256; do
  [[ " $sizes" == *" $size "* ]] || fail "the icon has no 32-bit ${size}x${size} image (it has: $sizes)"
done
echo "ok: icon sizes $sizes"

strings=$(wrestool -x --raw -t 16 "$program" | iconv -f UTF-16LE -t UTF-8 | tr -c '[:print:]' '\n' |
  grep -v '^$')
for key in FileVersion ProductVersion; do
  value=$(grep -A1 -x "$key" <<<"$strings" | tail -n1)
  [[ "$value" == "$version" ]] || fail "version resource: $key is '$value'"
done
echo "ok: version resource $version"

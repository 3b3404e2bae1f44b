#!/usr/bin/env bash
# wexen-store.exe is a GUI program, yet "--version" and "--help" answer on
# the output of whoever started it and end with 0, before any window or
# folder exists (no display is given: a window would fail).
# Arguments: WINE PROGRAM VERSION
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"
wine=$1 program=$2 version=$3
wine_prefix_start "$wine"
unset DISPLAY

appdata_before=$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Roaming/*' | sort)
cases=(
  "--version|^Wexen Store ${version//./\\.}\$"
  "--help|^Usage: wexen-store \[--version \| --help\]\$"
)
for case in "${cases[@]}"; do
  option=${case%%|*} expected=${case#*|}
  rc=0
  output=$("$wine" "$program" "$option" 2>"$wine_prefix_work/stderr") || rc=$?
  ((rc == 0)) || fail "$option ended with $rc: $(cat "$wine_prefix_work/stderr")"
  first_line=$(head -n1 <<<"$output" | tr -d '\r')
  [[ $first_line =~ $expected ]] || fail "$option printed: $output"
  echo "ok: $option -> $first_line"
done
appdata_after=$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Roaming/*' | sort)
[[ "$appdata_before" == "$appdata_after" ]] || fail "the options made folders: $appdata_after"

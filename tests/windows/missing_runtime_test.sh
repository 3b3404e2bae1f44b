#!/usr/bin/env bash
# wexen-store.exe on a machine without the WebView2 runtime (Wine has none):
# the launcher's own dialog says so, found on the screen by its title and
# saved as a screenshot; closing it ends the program with a non-zero code,
# and no main window was ever shown.
# Arguments: WINE PROGRAM SCREENSHOT_FOLDER
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"
wine=$1 program=$2 screenshots=$3
title='Wexen Store: WebView2 Runtime missing'
wine_prefix_start "$wine"
wine_prefix_display

"$wine" "$program" >"$wine_prefix_work/stdout" 2>"$wine_prefix_work/stderr" &
launcher=$!

dialog=
for _ in $(seq 600); do
  dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) || true
  [[ -n "$dialog" ]] && break
  kill -0 "$launcher" 2>/dev/null || fail "the program ended before showing the dialog: $(cat "$wine_prefix_work/stderr")"
  sleep 0.1
done
[[ -n "$dialog" ]] || fail "no window titled '$title' appeared within 60 s"
echo "ok: the dialog '$title' is shown"
# Its text and button have been drawn once the window has been mapped for a
# moment.
sleep 1
mkdir -p "$screenshots"
import -display "$DISPLAY" -window root "$screenshots/missing-webview2-runtime.png"
echo "ok: screenshot $screenshots/missing-webview2-runtime.png"

if xdotool search --onlyvisible --name '^Wexen Store$' >/dev/null 2>&1; then
  fail "a main window is shown beside the dialog"
fi

# The dialog's one button takes Enter, as a player would press it.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return
rc=0
for _ in $(seq 200); do
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$launcher" 2>/dev/null && fail "the program still runs 20 s after its dialog was closed"
wait "$launcher" || rc=$?
((rc != 0)) || fail "the program ended with 0 after the dialog"
echo "ok: closing the dialog ended the program with $rc"

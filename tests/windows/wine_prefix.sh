# Sourced by the Windows program's tests: a Wine prefix of the test's own in
# a temporary folder, so that installing, registering and dialogs never touch
# the build's prefix or another test's. `wine_prefix_start WINE` makes it;
# everything the test started in it (and its X server, when it made one, and
# the programs of this machine named in wine_prefix_host_pids) is
# ended and the folder removed when the test ends, however it ends.

wine_prefix_work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-wine-test.XXXXXX")
wine_prefix_xvfb_pid=
wine_prefix_host_pids=() # programs of this machine the test started (servers)
wine_prefix_cleanup() {
  local pid
  for pid in "${wine_prefix_host_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "${WINEPREFIX:-}" && -n "${wine_prefix_server:-}" ]]; then
    "$wine_prefix_server" -k 2>/dev/null || true
  fi
  if [[ -n "$wine_prefix_xvfb_pid" ]]; then
    kill "$wine_prefix_xvfb_pid" 2>/dev/null || true
    wait "$wine_prefix_xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$wine_prefix_work"
}
trap wine_prefix_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wine_prefix_start WINE: makes the prefix and exports what Wine reads. No
# Mono or Gecko prompts, and no menu entries on the machine for the
# shortcuts an installer makes (they stay inside the prefix).
wine_prefix_start() {
  wine=$1
  wine_prefix_server=$(dirname "$wine")/wineserver
  export WINEPREFIX=$wine_prefix_work/prefix WINEDEBUG=-all
  export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  mkdir -p "$WINEPREFIX"
  "$wine" cmd /c exit >/dev/null 2>&1 || true
  "$wine_prefix_server" -w
}

# wine_prefix_display: an X server of the test's own (Xvfb on a free display
# number) for programs that show windows; exports DISPLAY.
wine_prefix_display() {
  local number_file=$wine_prefix_work/display
  : >"$number_file"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$number_file" >/dev/null 2>&1 &
  wine_prefix_xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$number_file" ]] && break
    sleep 0.1
  done
  [[ -s "$number_file" ]] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$number_file")
}

# The Windows path (Z:\...) of a file of this machine, as Wine programs take it.
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

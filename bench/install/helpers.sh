# Helpers of the install benchmarks, sourced by their scripts once `work`
# names the benchmark's temporary folder.

now() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# Runs a command on the given processors: "all" leaves it wherever it likes,
# anything else is a taskset list ("0,1").
pinned() {
  local cpus=$1
  shift
  if [ "$cpus" = all ]; then "$@"; else taskset -c "$cpus" "$@"; fi
}

# Times one run of a command that writes into the fresh folder `out`; prints
# milliseconds, and the command's output goes to $work/last.out. Writes are
# flushed and the folder removed outside the timing, so that no run pays for
# another's.
time_into() {
  local out=$1
  shift
  rm -rf "$out"
  mkdir -p "$out"
  sync
  local start end
  start=$(now)
  "$@" >"$work/last.out"
  end=$(now)
  sync
  rm -rf "$out"
  echo $(((end - start) / 1000000))
}

# The Windows extractor under Wine against the Linux one, on one archive:
# informational, since Wine adds costs of its own (its file system layer
# over this one). Uses the Windows build that scripts/test-windows.sh leaves
# in WEXEN_WINDOWS_BUILD_DIR (build-windows); without one it says so.
# Prints "<label>: windows-under-wine/linux extract time ratio R".
wine_extract_line() {
  local label=$1 archive=$2 linux_extractor=$3
  local windows=${WEXEN_WINDOWS_BUILD_DIR:-build-windows}
  local exe=$windows/bench/install/bench_install_extract.exe
  if [ ! -x "$windows/wine-run.sh" ] || [ ! -f "$exe" ]; then
    echo "$label: windows-under-wine/linux extract time ratio (not measured: no $exe," \
      "made by scripts/test-windows.sh)"
    return
  fi
  local wine_archive linux_ms='' wine_ms=''
  wine_archive=$("$windows/wine-run.sh" winepath -w "$archive" 2>/dev/null | tr -d '\r')
  for _ in $(seq "$rounds"); do
    linux_ms=$(min "$linux_ms" "$(time_into "$work/out" "$linux_extractor" "$archive" "$work/out")")
    wine_ms=$(min "$wine_ms" "$(time_into "$work/out" "$windows/wine-run.sh" "$exe" \
      "$wine_archive" "$("$windows/wine-run.sh" winepath -w "$work/out" 2>/dev/null | tr -d '\r')")")
  done
  echo "$label: windows ${wine_ms} ms under Wine, linux ${linux_ms} ms" >&2
  echo "$label: windows-under-wine/linux extract time ratio $(ratio "$wine_ms" "$linux_ms")" \
    "(informational)"
}

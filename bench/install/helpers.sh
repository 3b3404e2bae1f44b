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

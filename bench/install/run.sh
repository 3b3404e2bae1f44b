#!/usr/bin/env bash
# Extraction speed of the launcher against the tools a player would use
# otherwise (unzip, bsdtar), on archives made here, on the same disk, in one
# run. Prints one line per archive and tool with the launcher's time over the
# tool's, and the launcher's peak memory for each archive. Runs
# bench/install/download.sh afterwards when it exists.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_install_extract >/dev/null
extractor=$(realpath "$build/bench/install/bench_install_extract")

work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-bench-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "cores: $(nproc)"
# WEXEN_BENCH_ARCHIVES picks some of them, e.g. "million-empty".
kinds=${WEXEN_BENCH_ARCHIVES:-small large stored million-empty}
echo "making archives in $work ..." >&2
# shellcheck disable=SC2086
python3 bench/install/make_archives.py "$work" $kinds

now() { date +%s%N; }

# Times one extraction into a fresh folder; the output is flushed and removed
# outside the timing so that no run pays for another's writes.
time_run() {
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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# Each tool runs three times, the tools taking turns, and its best time
# counts: a shared disk's noise only ever makes a run slower.
rounds=${WEXEN_BENCH_ROUNDS:-3}

for kind in $kinds; do
  archive="$work/$kind.zip"
  cat "$archive" >/dev/null  # every tool starts from the page cache
  # A million entries take unzip minutes per round; bsdtar is the measure there.
  with_unzip=1
  if [ "$kind" = million-empty ]; then with_unzip=; fi
  unzip_ms='' bsdtar_ms='' launcher_ms='' peak_mib=0
  for _ in $(seq "$rounds"); do
    if [ -n "$with_unzip" ]; then
      unzip_ms=$(min "$unzip_ms" "$(time_run "$work/out" unzip -q "$archive" -d "$work/out")")
    fi
    bsdtar_ms=$(min "$bsdtar_ms" "$(time_run "$work/out" bsdtar -xf "$archive" -C "$work/out")")
    launcher_ms=$(min "$launcher_ms" "$(time_run "$work/out" "$extractor" "$archive" "$work/out")")
    run_peak=$(awk '/^peak-rss-mib/ { print $2 }' "$work/last.out")
    if [ "$run_peak" -gt "$peak_mib" ]; then peak_mib=$run_peak; fi
  done
  echo "extract-$kind: launcher ${launcher_ms} ms, unzip ${unzip_ms:-(not run)} ms, bsdtar ${bsdtar_ms} ms" >&2
  if [ -n "$with_unzip" ]; then
    echo "extract-$kind: launcher/unzip time ratio $(ratio "$launcher_ms" "$unzip_ms")"
  fi
  echo "extract-$kind: launcher/bsdtar time ratio $(ratio "$launcher_ms" "$bsdtar_ms")"
  echo "extract-$kind: launcher peak-rss-mib $peak_mib"
  rm -f "$archive"
done

if [ -f bench/install/download.sh ]; then
  bash bench/install/download.sh
fi

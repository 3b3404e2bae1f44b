#!/usr/bin/env bash
# Extraction speed of the launcher against the tools a player would use
# otherwise (unzip, bsdtar), on archives made here, on the same disk, in one
# run. Prints one line per archive and tool with the launcher's time over the
# tool's, and the launcher's peak memory for each archive: on all processors,
# then with every tool pinned to two and to one (taskset -c 0,1 / -c 0), as on
# a small machine. Then the Windows build's extractor under Wine against the
# Linux one (informational). Runs bench/install/download.sh afterwards when it
# exists.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_install_extract >/dev/null
extractor=$(realpath "$build/bench/install/bench_install_extract")

work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-bench-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
# WEXEN_BENCH_ARCHIVES picks some of them, e.g. "million-empty".
kinds=${WEXEN_BENCH_ARCHIVES:-small large stored million-empty}
# WEXEN_BENCH_ARCHIVE_DIR may name a folder where make_archives.py already
# left them, to measure again on the same files.
archives=${WEXEN_BENCH_ARCHIVE_DIR:-}
if [ -z "$archives" ]; then
  archives="$work"
  echo "making archives in $work ..." >&2
  # shellcheck disable=SC2086
  python3 bench/install/make_archives.py "$work" $kinds
fi

source bench/install/helpers.sh

# Each tool runs three times, the tools taking turns, and its best time
# counts: a shared disk's noise only ever makes a run slower.
rounds=${WEXEN_BENCH_ROUNDS:-3}
# "all": wherever the tools like; otherwise a taskset list of processors.
cpu_sets=${WEXEN_BENCH_CPU_SETS:-"all 0,1 0"}

for cpus in $cpu_sets; do
  label=""
  [ "$cpus" = all ] || label=" (cpus $cpus)"
  for kind in $kinds; do
    archive="$archives/$kind.zip"
    cat "$archive" >/dev/null  # every tool starts from the page cache
    # A million entries take unzip minutes per round; bsdtar is the measure there.
    with_unzip=1
    if [ "$kind" = million-empty ]; then with_unzip=; fi
    unzip_ms='' bsdtar_ms='' launcher_ms='' peak_mib=0
    for _ in $(seq "$rounds"); do
      if [ -n "$with_unzip" ]; then
        unzip_ms=$(min "$unzip_ms" \
          "$(time_into "$work/out" pinned "$cpus" unzip -q "$archive" -d "$work/out")")
      fi
      bsdtar_ms=$(min "$bsdtar_ms" \
        "$(time_into "$work/out" pinned "$cpus" bsdtar -xf "$archive" -C "$work/out")")
      launcher_ms=$(min "$launcher_ms" \
        "$(time_into "$work/out" pinned "$cpus" "$extractor" "$archive" "$work/out")")
      run_peak=$(awk '/^peak-rss-mib/ { print $2 }' "$work/last.out")
      if [ "$run_peak" -gt "$peak_mib" ]; then peak_mib=$run_peak; fi
    done
    echo "extract-$kind$label: launcher ${launcher_ms} ms, unzip ${unzip_ms:-(not run)} ms," \
      "bsdtar ${bsdtar_ms} ms" >&2
    if [ -n "$with_unzip" ]; then
      echo "extract-$kind$label: launcher/unzip time ratio $(ratio "$launcher_ms" "$unzip_ms")"
    fi
    echo "extract-$kind$label: launcher/bsdtar time ratio $(ratio "$launcher_ms" "$bsdtar_ms")"
    echo "extract-$kind$label: launcher peak-rss-mib $peak_mib"
  done
done

# The Windows build's extractor under Wine, on all processors.
for kind in $kinds; do
  wine_extract_line "extract-$kind" "$archives/$kind.zip" "$extractor"
done

if [ -f bench/install/download.sh ]; then
  bash bench/install/download.sh
fi

#!/usr/bin/env bash
# Times the URL pattern matcher on addresses that its pattern can split in
# exponentially many ways, for hosts and paths from 28 to 7168 code points,
# and prints each time and its growth per doubling (about x2 to x4 means
# linear to quadratic work; a matcher that tries every way grows by
# thousands of times per doubling).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_url_pattern >/dev/null
"$build/bench/url/bench_url_pattern"

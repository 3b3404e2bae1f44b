#!/usr/bin/env bash
# Start-up time and memory of the launcher against a bare WebKitGTK window.
# Needs root (it makes a network namespace).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
build=${WEXEN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target bench_startup
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$build"/bench/startup/bench_startup

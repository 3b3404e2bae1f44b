#!/usr/bin/env bash
# Builds everything and runs every test; CTest's summary line closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(bash scripts/cpus.sh)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
# A window test under Xvfb can miss one of its deadlines while the machine is
# busy (seen with a full CPU under the other tests); such a test is run once
# more, and one that fails twice fails the run.
ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:2 "$@"

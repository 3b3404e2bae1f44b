#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them.
#   bash scripts/fuzz.sh <target> [seconds]     e.g. bash scripts/fuzz.sh library_file_fuzz 300
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh <target> [seconds]}
seconds=${2:-300}
bash scripts/setup.sh
if ! command -v clang++-19 >/dev/null; then
  apt-get install -y -qq --no-install-recommends clang-19 libclang-rt-19-dev >/dev/null
fi
cmake -S . -B build-fuzz -DWEXEN_FUZZ=ON -DWEXEN_SHELL=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
cmake --build build-fuzz -j"$(bash scripts/cpus.sh)" --target "$target"
corpus=fuzz/corpus/$target
mkdir -p "$corpus"
seeds=()
[ -d "fuzz/seeds/$target" ] && seeds=("fuzz/seeds/$target")
build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"

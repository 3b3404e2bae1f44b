#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them, or each in turn.
#   bash scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
#       e.g. bash scripts/fuzz.sh library_file_fuzz 300
#   bash scripts/fuzz.sh all [seconds each] [libFuzzer options...]
# A run that takes longer than 10 s on one input counts as a failure
# (-timeout=10; a later -timeout=N among the options wins).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh <target>|all [seconds] [libFuzzer options...]}
seconds=${2:-300}
shift $(($# < 2 ? $# : 2))
bash scripts/setup.sh
bash scripts/install_packages.sh fuzz.sh clang-19 libclang-rt-19-dev
cmake -S . -B build-fuzz -DWEXEN_FUZZ=ON -DWEXEN_SHELL=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null

targets=("$target")
if [ "$target" = all ]; then
  targets=()
  for source in fuzz/*_fuzz.cc; do
    name=$(basename "$source" .cc)
    targets+=("$name")
  done
fi
cmake --build build-fuzz -j"$(bash scripts/cpus.sh)" --target "${targets[@]}"

for name in "${targets[@]}"; do
  echo "fuzz.sh: $name for $seconds s" >&2
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  build-fuzz/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "$@" \
    "$corpus" "${seeds[@]}"
done

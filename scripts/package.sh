#!/usr/bin/env bash
# Builds the launcher and its Debian package (CPack) in build/; prints the
# package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWEXEN_SHELL=ON >/dev/null
cmake --build build -j"$(bash scripts/cpus.sh)" --target wexen-store wexen_package_docs
if ! output=$(cd build && cpack -G DEB 2>&1); then
  echo "$output" >&2
  exit 1
fi
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$output"

#!/usr/bin/env bash
# Builds the launcher and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(bash scripts/cpus.sh)"
if [ ! -x build/wexen-store ]; then
  echo "run: the launcher window is not built yet (build/wexen-store is missing)" >&2
  exit 1
fi
exec build/wexen-store "$@"

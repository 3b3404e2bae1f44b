#!/usr/bin/env bash
# Builds the Windows launcher and its installer in build-windows/ (wixl);
# prints the package's path, build-windows/wexen-store-<version>-x64.msi.
# Runs as root on Debian 12 (it installs the packages it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest nlohmann-json3-dev
  cmake make librsvg2-bin imagemagick wixl msitools)
bash scripts/install_packages.sh package-windows "${packages[@]}"

deps=$(bash scripts/windows-deps.sh)
webview2=$(bash scripts/webview2-sdk.sh)
build=build-windows
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake -DWEXEN_WINDOWS_DEPS="$deps" \
  -DWEXEN_WEBVIEW2_SDK="$webview2" >/dev/null
if ! output=$(cmake --build "$build" -j"$(bash scripts/cpus.sh)" --target wexen-store-msi 2>&1); then
  echo "$output" >&2
  exit 1
fi
# The build names the package after its version.
sed -n 's/^WEXEN_MSI:INTERNAL=//p' "$build/CMakeCache.txt"

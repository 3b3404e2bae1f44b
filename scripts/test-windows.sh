#!/usr/bin/env bash
# Builds the launcher for 64-bit Windows with Debian's mingw-w64 cross
# compiler into build-windows/ (the core, its Win32 platform layer,
# wexen-store.exe and its MSI), and runs their tests under Wine; CTest's
# summary line closes the output. Extra arguments go to ctest. Runs as root
# on Debian 12 (it installs the packages it needs); the WebView2 SDK comes
# from NuGet through the machine's .NET SDK (scripts/webview2-sdk.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

# The program's icon (librsvg2-bin, imagemagick), its installer (wixl,
# msitools), the tests of its resources (icoutils) and of its dialog (xvfb,
# xdotool, imagemagick).
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest nlohmann-json3-dev
  cmake make librsvg2-bin imagemagick wixl msitools icoutils xvfb xdotool)
bash scripts/install_packages.sh test-windows "${packages[@]}"

deps=$(bash scripts/windows-deps.sh)
webview2=$(bash scripts/webview2-sdk.sh)
jobs=$(bash scripts/cpus.sh)
build=build-windows
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake -DWEXEN_WINDOWS_DEPS="$deps" \
  -DWEXEN_WEBVIEW2_SDK="$webview2" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# One Wine server for the whole run, in the build's own prefix, so that each
# test program starts in a fraction of a second; it is ended however the
# run ends.
export WINEPREFIX=$PWD/$build/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first start fills the prefix; doing it once here keeps parallel tests
# from each trying to.
"$build/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
# A test program that Wine fails to start (it ends at once with no output, a
# few times in a thousand under load) is run once more; a test that fails
# twice fails the run. The same failure while CTest lists a program's tests
# stops the whole run, which is then made once more.
run_tests() { ctest --test-dir "$build" --output-on-failure -j"$jobs" --repeat until-pass:2 "$@"; }
if ! run_tests "$@"; then
  echo "test-windows: the run failed; running it once more"
  run_tests "$@"
fi

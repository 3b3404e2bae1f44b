#!/usr/bin/env bash
# Installs every Debian package the launcher needs to build, run, test and
# benchmark. Idempotent: when everything is present it prints nothing and
# touches nothing. Runs as root on Debian 12.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config git clang-format
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libssl-dev libzip-dev libdeflate-dev libisal-dev libsodium-dev
  nlohmann-json3-dev libicu-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 openssl zip unzip libarchive-tools minisign curl nginx-light aria2
  # the self-update's privilege prompt and its authority, on a system bus
  pkexec polkitd dbus-daemon dbus-bin
  xvfb xauth x11-utils imagemagick iproute2 xdg-utils dbus-x11
  desktop-file-utils nodejs node-typescript e2fsprogs procps psmisc xdotool openbox xclip
  fonts-dejavu-core ca-certificates
  # packaging, and the checks distributions run on a package
  dpkg-dev file lintian appstream
)

bash "$(dirname "$0")/install_packages.sh" setup "${packages[@]}"

#!/usr/bin/env bash
# install_packages.sh NAME PACKAGE...: installs those of the Debian packages
# that are missing, saying so on stderr as NAME. When all are present it
# prints nothing and touches nothing. Installing needs root on Debian 12.
set -euo pipefail
name=$1
shift

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "$name: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi
echo "$name: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second clone's script) is waited for, not failed on.
apt-get update -qq -o DPkg::Lock::Timeout=600
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" \
  >/dev/null

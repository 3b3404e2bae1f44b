#!/usr/bin/env bash
# The MSI's own tables, read with msitools: what Windows Installer will do
# with it. Arguments: MSI VERSION PROGRAM LOADER
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"
msi=$1 version=$2 program=$3 loader=$4
# Fixed for ever: a package with another UpgradeCode would install beside
# the player's launcher instead of replacing it.
upgrade_code='{E8D23027-35FA-4853-B716-056BCA3C9D04}'

table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
# expect TABLE ROW_REGEX WHAT
expect() {
  grep -Eq "$2" <<<"$(table "$1")" || fail "$3: no row matching '$2' in $1:
$(table "$1")"
  echo "ok: $3"
}
tab=$'\t'
expect Property "^ProductName${tab}Wexen Store\$" "product name"
expect Property "^ProductVersion${tab}${version//./\\.}\$" "ProductVersion $version"
expect Property "^UpgradeCode${tab}${upgrade_code}\$" "the fixed UpgradeCode"
expect Property "^Manufacturer${tab}Wexen\$" "publisher"
expect Property "^ALLUSERS${tab}1\$" "per-machine install"
expect Property "^ARPPRODUCTICON${tab}wexen_store\.ico\$" "icon in Add/Remove Programs"
expect Directory "^INSTALLDIR${tab}ProgramFiles64Folder${tab}(.*\|)?Wexen Store\$" \
  "installs into Program Files\\Wexen Store"
expect File "^[^$tab]+${tab}[^$tab]+${tab}(.*\|)?wexen-store\.exe${tab}" "the program"
expect File "^[^$tab]+${tab}[^$tab]+${tab}(.*\|)?WebView2Loader\.dll${tab}" "the WebView2 loader"
expect Shortcut "^[^$tab]+${tab}ProgramMenuFolder${tab}(.*\|)?Wexen Store${tab}[^$tab]+${tab}\[INSTALLDIR\]wexen-store\.exe${tab}" \
  "the Start-menu shortcut to the program"
# A major upgrade: older versions of the same UpgradeCode are found and
# removed, newer ones refuse the downgrade.
expect Upgrade "^${upgrade_code}${tab}${tab}${version//./\\.}${tab}" "older versions are upgraded"
expect InstallExecuteSequence "^RemoveExistingProducts${tab}" "the older version is removed"
msiinfo suminfo "$msi" | grep -q '^Template: x64;1033$' || fail "not an x64 package: $(msiinfo suminfo "$msi")"
echo "ok: x64 package"

# The files packed are the ones built.
msiextract -C "$wine_prefix_work/files" "$msi" >/dev/null
for pair in "wexen-store.exe|$program" "WebView2Loader.dll|$loader"; do
  name=${pair%%|*} built=${pair#*|}
  packed=$(find "$wine_prefix_work/files" -name "$name" | head -n1)
  [[ -n "$packed" ]] || fail "$name is not in the package"
  cmp -s "$packed" "$built" || fail "the packed $name differs from $built"
done
echo "ok: the packed program and loader are the built ones"

#!/usr/bin/env bash
# The MSI under Wine's own msiexec, as a player's machine runs it: the first
# version installs per machine into Program Files and registers itself; the
# next version (the same sources built with a later version) replaces it in
# place, as the self-update does; uninstalling removes the program and keeps
# the player's data folder.
# Arguments: WINE MSI VERSION NEXT_MSI NEXT_VERSION
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"
source "$(dirname "$0")/installed_store.sh"
wine=$1 msi=$2 version=$3 next_msi=$4 next_version=$5
wine_prefix_start "$wine"
unset DISPLAY

program_dir=$(store_program_dir)

# The Start menu's shortcut: in the machine's Programs folder, or, as Wine's
# msiexec places it, the user's.
shortcuts() {
  find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Wexen Store.lnk' 2>/dev/null
}

# expect_installed VERSION: the program of VERSION in place, registered once.
expect_installed() {
  local expected=$1
  for file in wexen-store.exe WebView2Loader.dll; do
    [[ -f "$program_dir/$file" ]] || fail "no $file in Program Files\\Wexen Store"
  done
  local entries
  entries=$(store_entries)
  [[ "$entries" == "$expected|Wexen" ]] || fail "uninstall entries after installing $expected: '$entries'"
  local installed
  installed=$(installed_program_version)
  [[ "$installed" == "Wexen Store $expected" ]] || fail "the installed program says '$installed'"
  [[ -n "$(shortcuts)" ]] || fail "no Start-menu shortcut"
  # Add/Remove Programs shows the product icon the installer registered.
  local icon
  icon=$("$wine" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *\(.*wexen_store\.ico\)$/\1/p' | head -n1)
  [[ -n "$icon" && -f "$("$wine" winepath -u "$icon" 2>/dev/null)" ]] || fail "no product icon registered"
  echo "ok: $expected installed in Program Files, registered once, with shortcut and icon"
}

quiet_msiexec /i "$(windows_path "$msi")"
expect_installed "$version"

# The player's data, in the folder the launcher keeps it in.
appdata=$("$wine" winepath -u "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')" 2>/dev/null)
data_dir=$appdata/example.wexen.store
mkdir -p "$data_dir/games/some-game/1.0"
echo '{"games":[]}' >"$data_dir/library.json"
echo game >"$data_dir/games/some-game/1.0/game.exe"

quiet_msiexec /i "$(windows_path "$next_msi")"
expect_installed "$next_version"

quiet_msiexec /x "$(windows_path "$next_msi")"
[[ ! -e "$program_dir" ]] || fail "Program Files\\Wexen Store is left after uninstalling: $(ls -A "$program_dir")"
[[ -z "$(store_entries)" ]] || fail "an uninstall entry is left: $(store_entries)"
[[ -z "$(shortcuts)" ]] || fail "the Start-menu shortcut is left: $(shortcuts)"
echo "ok: uninstalling removed the program, its entry and its shortcut"
[[ "$(cat "$data_dir/library.json")" == '{"games":[]}' && -f "$data_dir/games/some-game/1.0/game.exe" ]] ||
  fail "the player's data folder was touched"
echo "ok: the player's data folder is kept"

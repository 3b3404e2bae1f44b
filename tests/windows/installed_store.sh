# Sourced (after wine_prefix.sh) by the tests that install the MSI into
# their Wine prefix: what is installed there and how it is registered.

store_program_dir() {
  printf '%s' "$WINEPREFIX/drive_c/Program Files/Wexen Store"
}

# quiet_msiexec ARGS...: Wine's msiexec without a user interface, waited for
# until every process it started ended.
quiet_msiexec() {
  local rc=0
  "$wine" msiexec "$@" /qn >"$wine_prefix_work/msiexec.log" 2>&1 || rc=$?
  "$wine_prefix_server" -w
  ((rc == 0)) || fail "msiexec $* ended with $rc: $(cat "$wine_prefix_work/msiexec.log")"
}

# One line "DisplayVersion|Publisher" per uninstall entry named Wexen Store.
store_entries() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '
    /^HKEY_/ { if (name == "Wexen Store") print version "|" publisher; name = version = publisher = "" }
    $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
    $1 == "DisplayVersion" { sub(/^ *DisplayVersion +REG_SZ +/, ""); version = $0 }
    $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); publisher = $0 }
    END { if (name == "Wexen Store") print version "|" publisher }'
}

# What the installed program answers to --version.
installed_program_version() {
  "$wine" "$(store_program_dir)/wexen-store.exe" --version | tr -d '\r'
}

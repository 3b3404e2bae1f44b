#!/usr/bin/env bash
# Fetches the WebView2 SDK (NuGet package Microsoft.Web.WebView2) for the
# Windows build: restored by the .NET SDK's own tools through this machine's
# NuGet configuration into a packages folder in the dependency cache, checked
# against the SHA-512 below, and unpacked from that checked package into a
# folder of the cache that holds only what the build uses: the headers
# (include/) and the x64 loader (x64/WebView2Loader.dll and its import
# library). Prints that folder on stdout (and nothing else); progress goes to
# stderr. A folder of its own beside the Windows libraries of
# scripts/windows-deps.sh, so that changing one never rebuilds the other.
set -euo pipefail

version=1.0.4314.35
sha512=70e6a256a3f7066407327c46a59cc034cdb6b545e0c9cae2b322478c818dcc868cb26f225e3ecac7e71e620f916d8c09b734f4d3da9f7054e872f54b63e7a433

log() { echo "webview2-sdk: $*" >&2; }

if [[ -n "${WEXEN_WINDOWS_DEPS_CACHE:-}" ]]; then
  cache_root=$WEXEN_WINDOWS_DEPS_CACHE
elif [[ -w /var/cache ]]; then
  cache_root=/var/cache/wexen-windows-deps
else
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/wexen-windows-deps
fi
cache=$cache_root/webview2
sdk=$cache/$version
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

if [[ -f "$sdk/.complete" ]]; then
  echo "$sdk"
  exit 0
fi
if ! command -v dotnet >/dev/null; then
  log "the .NET SDK (dotnet) is needed to fetch Microsoft.Web.WebView2 from NuGet"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-webview2.XXXXXX")
trap 'rm -rf "$work"' EXIT
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1

# A throw-away project whose only content is the package download; its
# target framework is the installed SDK's own, which is all a restore needs.
framework=net$(dotnet --version | cut -d. -f1).0
cat >"$work/fetch.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>$framework</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include="Microsoft.Web.WebView2" Version="[$version]" />
  </ItemGroup>
</Project>
EOF
log "restoring Microsoft.Web.WebView2 $version"
if ! output=$(dotnet restore "$work/fetch.csproj" --packages "$cache/packages" 2>&1); then
  echo "$output" >&2
  exit 1
fi

package=$cache/packages/microsoft.web.webview2/$version/microsoft.web.webview2.$version.nupkg
if ! echo "$sha512  $package" | sha512sum --check --status; then
  log "$package does not match its SHA-512; removing it"
  rm -rf "$cache/packages/microsoft.web.webview2/$version"
  exit 1
fi

# The files are taken from the checked package itself, not from the folder
# the restore unpacked.
stage=$sdk.partial
rm -rf "$stage"
python3 - "$package" "$stage" <<'EOF'
import os, sys, zipfile
package, stage = sys.argv[1:]
with zipfile.ZipFile(package) as archive:
    names = archive.namelist()
    wanted = {name: "include/" + name.rsplit("/", 1)[1] for name in names
              if name.startswith("build/native/include/") and name.endswith(".h")}
    for name in ["build/native/x64/WebView2Loader.dll", "build/native/x64/WebView2Loader.dll.lib"]:
        wanted[name] = "x64/" + name.rsplit("/", 1)[1]
    wanted["LICENSE.txt"] = "LICENSE.txt"
    for source, target in wanted.items():
        if source not in names:
            sys.exit(f"webview2-sdk: {source} is missing from the package")
        path = os.path.join(stage, target)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with archive.open(source) as data, open(path, "wb") as out:
            out.write(data.read())
    if "include/WebView2.h" not in wanted.values():
        sys.exit("webview2-sdk: the package has no build/native/include/WebView2.h")
EOF
# WebView2.h names the header as the Windows SDK spells it; mingw-w64's copy
# is in lower case, and Linux file names are case-sensitive.
echo '#include <eventtoken.h>' >"$stage/include/EventToken.h"
touch "$stage/.complete"
rm -rf "$sdk"
mv "$stage" "$sdk"
log "ready in $sdk"
echo "$sdk"

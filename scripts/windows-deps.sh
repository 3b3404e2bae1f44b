#!/usr/bin/env bash
# Builds the launcher's Windows libraries from Debian's own source packages
# with the mingw-w64 cross compiler: libzip (over Debian's mingw zlib),
# libdeflate and ISA-L (the extraction's inflate and CRC-32), libsodium,
# libcurl with Schannel as its only TLS, and ICU's common library with just
# the data the URL code reads. Static libraries, so that test
# programs need no DLLs beside them.
#
# The result goes to a cache folder outside the clone, named by the source
# versions and this script's own hash, and is reused while both are unchanged.
# Prints that folder on stdout (and nothing else); progress goes to stderr.
# Runs as root on Debian 12 (it installs the packages it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
script_dir=$(pwd)/scripts

host=x86_64-w64-mingw32
sources=(libzip libdeflate libisal libsodium curl icu)
tools=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev build-essential cmake make
  autoconf automake libtool nasm xz-utils ca-certificates)

log() { echo "windows-deps: $*" >&2; }

bash "$script_dir/install_packages.sh" windows-deps "${tools[@]}"

if [[ -n "${WEXEN_WINDOWS_DEPS_CACHE:-}" ]]; then
  cache_root=$WEXEN_WINDOWS_DEPS_CACHE
elif [[ -w /var/cache ]]; then
  cache_root=/var/cache/wexen-windows-deps
else
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/wexen-windows-deps
fi
mkdir -p "$cache_root"
# One build of the cache at a time: a second run (another clone, CI beside a
# developer) waits here and then reuses what the first one made.
exec 9>"$cache_root/.lock"
flock 9

work=$(mktemp -d "${TMPDIR:-/tmp}/wexen-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The machine's own apt lists carry no source entries. Rather than adding one
# to /etc/apt and restoring it afterwards, apt reads a private list made from
# the machine's own Debian entries (the same mirrors, as source entries) and
# keeps its indexes in the work folder: the machine's apt state is never
# touched, even when this script is interrupted.
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts"
: >"$work/apt/sources.list"
python3 - "$work/apt/parts" <<'EOF'
import glob, re, sys
parts = sys.argv[1]
def debian(text):
    return "debian-archive-keyring" in text or re.search(r"/debian(-security)?/?(\s|$)", text, re.M)
stanzas, lines = [], []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in open(path).read().split("\n\n"):
        if (re.search(r"^Types:.*\bdeb\b", stanza, re.M) and debian(stanza)
                and not re.search(r"^Enabled:\s*no", stanza, re.M | re.I)):
            stanzas.append(re.sub(r"^Types:.*$", "Types: deb-src", stanza.strip(), flags=re.M))
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        if re.match(r"\s*deb\s", line) and debian(line):
            lines.append(re.sub(r"^\s*deb\s", "deb-src ", line))
if not stanzas and not lines:
    sys.exit("windows-deps: no Debian entry in the machine's apt sources")
open(parts + "/debian-src.sources", "w").write("\n\n".join(stanzas) + "\n")
open(parts + "/debian-src.list", "w").write("\n".join(lines) + "\n")
EOF
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Get::Only-Source=true" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq >/dev/null

# The .dsc names carry the exact versions apt-get source would fetch.
versions=$(apt-get "${apt_options[@]}" source --print-uris "${sources[@]}" |
  awk '$2 ~ /\.dsc$/ { sub(/\.dsc$/, "", $2); print $2 }' | sort -u)
own_hash=$(sha256sum "$script_dir/windows-deps.sh" | cut -c1-12)
key=$(printf '%s\n' "$versions" "$own_hash" | sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [[ -f "$prefix/.complete" ]]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi
log "building into $prefix ($(echo "$versions" | tr '\n' ' '))"

mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_options[@]}" source -qq "${sources[@]}" >/dev/null 2>&1)
src_of() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

jobs=$(bash "$script_dir/cpus.sh")
stage=$prefix.partial
rm -rf "$stage"
mkdir -p "$stage"
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
zlib_lib=/usr/$host/lib/libz.a
toolchain=$(pwd)/cmake/toolchains/mingw-w64.cmake

# Runs one build step with its output kept in a log that is shown only when
# it fails, so that CI output stays readable.
step() {
  local name=$1
  shift
  local started=$SECONDS rc=0
  # A subshell of its own, so that its errexit holds and its folder changes
  # stay inside.
  set +e
  (
    set -e
    "$@"
  ) >"$work/$name.log" 2>&1
  rc=$?
  set -e
  if ((rc != 0)); then
    log "$name failed:"
    tail -n 60 "$work/$name.log" >&2
    exit 1
  fi
  log "$name done in $((SECONDS - started)) s"
}

cmake_build() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWEXEN_WINDOWS_DEPS="$stage" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" &&
    cmake --build "$build" -j"$jobs" && cmake --install "$build"
}

build_libzip() {
  # 64-bit file offsets: libzip seeks with fseeko, whose offset is 32 bits
  # on Windows otherwise, and games are larger than 2 GiB.
  cmake_build "$(src_of libzip)" "$work/build-libzip" -DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64 \
    -DZLIB_LIBRARY="$zlib_lib" -DZLIB_INCLUDE_DIR=/usr/$host/include \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_libdeflate() {
  # Only the library's C files (no programs), for a static library.
  local source objects=()
  source=$(src_of libdeflate)
  mkdir -p "$work/build-libdeflate"
  cd "$work/build-libdeflate"
  for file in "$source"/lib/*.c "$source"/lib/x86/*.c; do
    local object
    object=$(basename "$(dirname "$file")")-$(basename "$file" .c).o
    "$CC" -O2 -I"$source" -c "$file" -o "$object"
    objects+=("$object")
  done
  mkdir -p "$stage/lib" "$stage/include"
  "$AR" rcs "$stage/lib/libdeflate.a" "${objects[@]}"
  cp "$source/libdeflate.h" "$stage/include/"
}

build_libisal() {
  # ISA-L's own makefile knows the mingw target; nasm assembles its
  # Windows (win64) objects. Its headers go where Debian puts them.
  cd "$(src_of libisal)"
  make -f Makefile.unx -j"$jobs" arch=mingw CC="$CC" AR="$AR" AS=nasm lib
  mkdir -p "$stage/lib" "$stage/include/isa-l"
  cp bin/isa-l.a "$stage/lib/libisal.a"
  cp include/*.h "$stage/include/isa-l/"
}

build_curl() {
  # HTTP and HTTPS only, Schannel for TLS, no optional libraries.
  cmake_build "$(src_of curl)" "$work/build-curl" \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
    -DZLIB_LIBRARY="$zlib_lib" -DZLIB_INCLUDE_DIR=/usr/$host/include \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_LDAP=ON \
    -DPICKY_COMPILER=OFF
}

build_libsodium() {
  local source
  source=$(src_of libsodium)
  # Debian's source carries no generated configure script.
  (cd "$source" && autoreconf -fi)
  mkdir -p "$work/build-libsodium"
  cd "$work/build-libsodium"
  # Minimal: signatures, generic hashing and the codecs, which is all the
  # update check uses.
  "$source/configure" --host=$host --prefix="$stage" --disable-shared --enable-static \
    --enable-minimal --disable-dependency-tracking &&
    make -j"$jobs" -C src && make -C src install
}

build_icu() {
  local source native cross
  source=$(src_of icu)/source
  native=$work/build-icu-native
  cross=$work/build-icu-cross
  # ICU builds its data with its own tools, so they are built for this
  # machine first and handed to the cross build.
  mkdir -p "$native" "$cross"
  (cd "$native" && env -u CC -u CXX -u AR -u RANLIB "$source/configure" --disable-tests \
    --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-shared \
    --enable-static --disable-dependency-tracking && env -u CC -u CXX -u AR -u RANLIB make -j"$jobs")
  # Only the data the URL code reads: the IDNA mapping and the
  # normalization forms it builds on. Character properties are compiled into
  # the common library itself.
  local full=$source/data/in/icudt72l.dat
  LD_LIBRARY_PATH=$native/lib "$native/bin/icupkg" -l "$full" | sort >"$work/icu-all.txt"
  printf '%s\n' uts46.nrm nfkc.nrm nfkc_cf.nrm | sort >"$work/icu-keep.txt"
  comm -23 "$work/icu-all.txt" "$work/icu-keep.txt" >"$work/icu-remove.txt"
  LD_LIBRARY_PATH=$native/lib "$native/bin/icupkg" -r "$work/icu-remove.txt" "$full" \
    "$work/icudt72l.dat"
  cp "$work/icudt72l.dat" "$full"
  cd "$cross"
  "$source/configure" --host=$host --prefix="$stage" --with-cross-build="$native" \
    --disable-shared --enable-static --with-data-packaging=static --disable-tools --disable-tests \
    --disable-samples --disable-extras --disable-icuio --disable-layoutex \
    --disable-dependency-tracking
  # Only the common library and its data, not the whole tree (i18n, io):
  # the folders the top-level make would create come first.
  mkdir -p lib bin data/out/tmp
  make -j"$jobs" -C stubdata && make -j"$jobs" -C common && make -j"$jobs" -C data &&
    make -C common install && make -C data install
  # The static data library lands in bin/ without the lib prefix.
  mv "$stage/bin/sicudt.a" "$stage/lib/libsicudt.a"
}

step libzip build_libzip
step libdeflate build_libdeflate
step libisal build_libisal
step curl build_curl
step libsodium build_libsodium
step icu build_icu

touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
# Older builds of this script or of older sources are no longer used; the
# WebView2 SDK beside them is scripts/webview2-sdk.sh's own.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" ! -name webview2 -exec rm -rf {} +
log "done"
echo "$prefix"

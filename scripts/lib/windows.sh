# Shared by scripts/build-windows and scripts/test-windows (sourced, not run): the packages for
# cross-building to Windows and running the results under Wine, and the static Qt for Windows,
# built once from Debian's own Qt source into a cache outside the repository.

zelmor_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zelmor_toolchain="$zelmor_root/cmake/mingw-w64-x86_64.cmake"
zelmor_cache="${XDG_CACHE_HOME:-$HOME/.cache}/zelmoredit"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The Debian packages of the Windows build, installed when missing. Qt's source comes from
# Debian's source packages, which need a deb-src entry beside the binary ones.
zelmor_windows_packages() {
  local packages=(cmake ninja-build make pkg-config dpkg-dev g++-mingw-w64-x86-64-posix
                  libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools wine wine64 xvfb xauth zip unzip
                  librsvg2-bin icoutils)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "windows: installing ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "windows: adding Debian's source packages to apt's sources"
    as_root tee /etc/apt/sources.list.d/zelmoredit-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    as_root apt-get update -qq
  fi
}

# What the static Qt is configured with. A change here builds a new Qt in a new folder: a
# feature switched in an existing build tree would be ignored once cached.
zelmor_qt_configure_args=(
  -release -static
  -nomake examples -nomake tests
  -qt-host-path /usr
  -no-opengl -no-dbus -no-icu
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-tabletevent
  # DirectWrite 3 off too: with Direct2D alone off, the Windows platform plugin refers to a font
  # database that is not built and no program links.
  -no-feature-direct2d -no-feature-directwrite3
)

# Builds the static Qt for Windows unless the cache holds it for this recipe; sets zelmor_qt to
# its install folder. A build that stops half-way is redone from an empty tree the next time:
# only a finished install is moved to its final name.
zelmor_windows_qt() {
  local version
  version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  local recipe
  recipe="$(printf '%s\n' "$version" "${zelmor_qt_configure_args[@]}" | cat - "$zelmor_toolchain" |
            sha256sum | cut -c1-12)"
  zelmor_qt="$zelmor_cache/qt-${version%%+*}-mingw-static-$recipe"
  if [ -f "$zelmor_qt/.complete" ]; then
    return 0
  fi
  # One build at a time: a second caller waits for the first and then finds Qt built.
  mkdir -p "$zelmor_cache"
  exec {qt_lock}>"$zelmor_cache/qt-build.lock"
  flock "$qt_lock"
  if [ -f "$zelmor_qt/.complete" ]; then
    exec {qt_lock}>&-
    return 0
  fi
  local work="$zelmor_cache/qt-build-$recipe"
  echo "windows: building Qt $version for Windows (static, about 30 minutes on 2 cores, once)"
  rm -rf "$work" "$zelmor_qt.partial"
  mkdir -p "$work/src" "$work/build"
  (cd "$work/src" && apt-get source -qq "qt6-base=$version" >/dev/null 2>&1 ||
                     apt-get source -qq qt6-base >/dev/null)
  local src
  src="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
  [ -n "$src" ] || { echo "windows: Qt's source did not unpack" >&2; return 1; }
  (cd "$work/build" &&
   "$src/configure" -prefix "$zelmor_qt.partial" "${zelmor_qt_configure_args[@]}" -- \
     -G Ninja -DCMAKE_TOOLCHAIN_FILE="$zelmor_toolchain" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1) ||
    { tail -n 40 "$work/build/configure.log" >&2; return 1; }
  cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; return 1; }
  cmake --install "$work/build" >/dev/null
  touch "$zelmor_qt.partial/.complete"
  rm -rf "$zelmor_qt"
  mv "$zelmor_qt.partial" "$zelmor_qt"
  rm -rf "$work"
  exec {qt_lock}>&-
}

# libcsv has no Windows package: its Debian source is built into zelmor-teams instead. Sets
# zelmor_libcsv to the folder holding libcsv.c and csv.h.
zelmor_windows_libcsv() {
  local version
  version="$(apt-cache showsrc libcsv 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
  [ -n "$version" ] || { echo "windows: apt knows no source of libcsv" >&2; return 1; }
  zelmor_libcsv="$zelmor_cache/libcsv-$version"
  if [ -f "$zelmor_libcsv/.complete" ]; then
    return 0
  fi
  local work="$zelmor_cache/libcsv-download"
  rm -rf "$work" "$zelmor_libcsv"
  mkdir -p "$work"
  (cd "$work" && apt-get source -qq "libcsv=$version" >/dev/null)
  mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libcsv-*' | head -n 1)" "$zelmor_libcsv"
  rm -rf "$work"
  touch "$zelmor_libcsv/.complete"
}

# Configures BUILD_DIR for Windows against the cached Qt; extra arguments go to cmake. Qt's own
# toolchain file finds the static Qt and loads ours for the compilers; the build machine's Qt
# supplies moc, uic and rcc.
zelmor_windows_configure() {
  local build_dir="$1"
  shift
  cmake -S "$zelmor_root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$zelmor_qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$zelmor_toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DZELMOR_LIBCSV_SOURCE="$zelmor_libcsv" "$@" >/dev/null
}

# A Wine prefix of our own in the cache, made once (it takes some 20 s); exports WINEPREFIX.
# ZELMOR_WINEPREFIX names another folder of ours for it, so that two checkouts can run their
# Windows tests side by side without sharing one wineserver (a user's own WINEPREFIX is never
# used: a half-made prefix is removed and made again).
zelmor_wine_prefix() {
  export WINEPREFIX
  WINEPREFIX="${ZELMOR_WINEPREFIX:-$zelmor_cache/wine}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  # Wine asks no questions about Mono or Gecko, which the programs do not need.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  if [ ! -f "$WINEPREFIX/.complete" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.complete"
  fi
}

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

# The tool's zlib for Windows is compiled from Debian's source of the zlib that Linux links, the
# same version, so that both tools run the same code built the same way (zlib2/CMakeLists.txt
# says why). Sets zelmor_zlib to the folder holding zlib.h and deflate.c.
zelmor_windows_zlib() {
  local version
  version="$(dpkg-query -W -f='${source:Version}' zlib1g)"
  zelmor_zlib="$zelmor_cache/zlib-${version#*:}"
  if [ -f "$zelmor_zlib/.complete" ]; then
    return 0
  fi
  mkdir -p "$zelmor_cache"
  exec {zlib_lock}>"$zelmor_cache/zlib.lock"
  flock "$zlib_lock"
  if [ ! -f "$zelmor_zlib/.complete" ]; then
    local work="$zelmor_cache/zlib-download"
    rm -rf "$work" "$zelmor_zlib"
    mkdir -p "$work"
    (cd "$work" && apt-get source -qq "zlib=$version" >/dev/null 2>&1) ||
      { echo "windows: cannot fetch zlib's source $version (apt-get source zlib)" >&2
        exec {zlib_lock}>&-; return 1; }
    mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -n 1)" "$zelmor_zlib"
    rm -rf "$work"
    touch "$zelmor_zlib/.complete"
  fi
  exec {zlib_lock}>&-
}

# Configures BUILD_DIR for Windows against the cached Qt; extra arguments go to cmake. Qt's own
# toolchain file finds the static Qt and loads ours for the compilers; the build machine's Qt
# supplies moc, uic and rcc.
zelmor_windows_configure() {
  local build_dir="$1"
  shift
  zelmor_windows_zlib || return 1
  cmake -S "$zelmor_root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$zelmor_qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$zelmor_toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DZELMOR_LIBCSV_SOURCE="$zelmor_libcsv" -DZLIB2_ZLIB_SOURCE="$zelmor_zlib" "$@" >/dev/null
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

# Qt's third-party code that the static Qt of zelmor_qt_configure_args compiles into the
# programs, as Qt's own attribution files (qt_attribution.json) in qt6-base's source list it: a
# folder of that source and the licence texts there. Left out as not built for Windows x64 with
# these options: OpenGL and Vulkan headers, the network module's public suffix list, Pixman (ARM
# NEON), forkfd (Unix), the macOS event dispatcher, Qt Test's code, and the build system's CMake
# modules. Every file named here must exist in the source: the licence step fails otherwise.
zelmor_qt_third_party=(
  # name in LICENSES/Qt-third-party  folder in the source  licence texts there
  "blake2            src/3rdparty/blake2            COPYING"
  "double-conversion src/3rdparty/double-conversion LICENSE"
  "easing            src/3rdparty/easing            LICENSE"
  "freetype          src/3rdparty/freetype          LICENSE.txt docs/FTL.TXT ZLIB-LICENSE.txt
                                                    BDF-LICENSE.txt PCF-LICENSE.txt"
  "harfbuzz          src/3rdparty/harfbuzz-ng       COPYING"
  "icc-srgb          src/3rdparty/icc               LICENSE.txt"
  "libjpeg-turbo     src/3rdparty/libjpeg           LICENSE ijg-license.txt zlib-license.txt
                                                    COPYRIGHT.txt"
  "libpng            src/3rdparty/libpng            LICENSE"
  "md4               src/3rdparty/md4"
  "md4c              src/3rdparty/md4c              LICENSE.md"
  "md5               src/3rdparty/md5"
  "pcre2             src/3rdparty/pcre2             LICENCE LICENCE-SLJIT"
  "sha2-rfc6234      src/3rdparty/rfc6234           LICENSE"
  "sha1              src/3rdparty/sha1"
  "sha3              src/3rdparty/sha3              BRG_ENDIAN_LICENSE CC0_LICENSE"
  "tinycbor          src/3rdparty/tinycbor          LICENSE"
  "zlib              src/3rdparty/zlib              LICENSE"
  "unicode-data      src/corelib/text               UNICODE_LICENSE.txt"
  "siphash           src/corelib/tools              LICENSE.siphash"
  "painting          src/gui/painting               QIMAGETRANSFORM_LICENSE.txt
                                                    XCONSORTIUM_LICENSE.txt"
  "aglfn             src/gui/text                   AGLFN_LICENSE.txt"
  "webgradients      util/gradientgen               WEBGRADIENTS_LICENSE.txt"
)

# The Debian source package and version a binary package was built from: "NAME VERSION".
zelmor_source_of() {
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}

# Qt's licence texts and attribution files, taken once from Debian's qt6-base source of the
# version the static Qt is built from (the Qt build deletes its source tree when done). Sets
# zelmor_qt_licences to a cache folder that keeps the source's paths, with debian/copyright.
zelmor_qt_licence_files() {
  local version
  version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  local members=("*/LICENSES/*" "*/qt_attribution.json") entry name folder files file
  for entry in "${zelmor_qt_third_party[@]}"; do
    read -r -d '' name folder files <<<"$entry" || true
    for file in $files; do
      members+=("*/$folder/$file")
    done
  done
  # Named by the files taken too: a longer list is taken afresh.
  zelmor_qt_licences="$zelmor_cache/qt6-base-licences-$version-$(printf '%s\n' "${members[@]}" |
                                                                  sha256sum | cut -c1-8)"
  if [ -f "$zelmor_qt_licences/.complete" ]; then
    return 0
  fi
  echo "windows: fetching the licence files of Qt's source (qt6-base $version, once)"
  local work="$zelmor_cache/qt6-base-licences-download"
  rm -rf "$work" "$zelmor_qt_licences"
  mkdir -p "$work" "$zelmor_qt_licences"
  (cd "$work" && apt-get source --download-only -qq "qt6-base=$version" >/dev/null) ||
    { echo "windows: apt cannot fetch the source of qt6-base $version" >&2; return 1; }
  tar -xJf "$work"/qt6-base_*.orig.tar.* -C "$zelmor_qt_licences" --strip-components=1 \
    --wildcards "${members[@]}"
  tar -xJf "$work"/qt6-base_*.debian.tar.* -C "$zelmor_qt_licences" debian/copyright
  rm -rf "$work"
  touch "$zelmor_qt_licences/.complete"
}

# Copies FILE to DEST_DIR/NAME, ending the name in .txt for Notepad; fails on a missing or empty
# FILE, so that the zip never ships an empty notice.
zelmor_copy_notice() {
  local file="$1" dest="$2"
  [ -s "$file" ] || { echo "windows: licence file missing or empty: $file" >&2; return 1; }
  case "$dest" in *.txt | *.TXT) ;; *) dest="$dest.txt" ;; esac
  mkdir -p "$(dirname "$dest")"
  cp "$file" "$dest"
}

# Copies a Debian copyright file to DEST_DIR/copyright.txt together with each licence text of
# /usr/share/common-licenses it refers to (a Windows user has no such folder).
zelmor_copy_debian_copyright() {
  local file="$1" dest_dir="$2" text
  zelmor_copy_notice "$file" "$dest_dir/copyright.txt"
  for text in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]' "$file" |
                xargs -r -n1 readlink -f | sort -u); do
    zelmor_copy_notice "$text" "$dest_dir/$(basename "$text")"
  done
}

# Fills DEST (the zip's LICENSES folder) with the full licence texts of everything linked into the
# programs: Qt and the third-party code of its static build, libcsv, zlib, the MinGW-w64 runtime
# with winpthreads, and GCC's runtime (libgcc, libstdc++). Needs zelmor_libcsv.
zelmor_windows_licences() {
  local dest="$1" entry name folder files file
  zelmor_qt_licence_files
  rm -rf "$dest"
  # Qt's own licences: the programs use Qt under the LGPL 3, which builds on the GPL 3; the other
  # texts are those of single Qt source files. Qt's commercial licence is not ours to pass on.
  for file in "$zelmor_qt_licences"/LICENSES/*; do
    case "$(basename "$file")" in LicenseRef-Qt-Commercial*) continue ;; esac
    zelmor_copy_notice "$file" "$dest/Qt/$(basename "$file")"
  done
  zelmor_copy_notice "$zelmor_qt_licences/debian/copyright" "$dest/Qt/debian-copyright.txt"
  for entry in "${zelmor_qt_third_party[@]}"; do
    read -r -d '' name folder files <<<"$entry" || true
    zelmor_copy_notice "$zelmor_qt_licences/$folder/qt_attribution.json" \
      "$dest/Qt-third-party/$name/qt_attribution.json"
    for file in $files; do
      zelmor_copy_notice "$zelmor_qt_licences/$folder/$file" \
        "$dest/Qt-third-party/$name/$(basename "$file")"
    done
  done

  zelmor_copy_notice "$zelmor_libcsv/COPYING.LESSER" "$dest/libcsv/COPYING.LESSER"
  zelmor_copy_notice "$zelmor_libcsv/debian/copyright" "$dest/libcsv/debian-copyright.txt"
  zelmor_copy_debian_copyright /usr/share/doc/libz-mingw-w64-dev/copyright "$dest/zlib"
  zelmor_copy_debian_copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dest/MinGW-w64"
  zelmor_copy_debian_copyright /usr/share/doc/gcc-mingw-w64-base/copyright "$dest/GCC"
}

# The Debian source packages the Windows programs are built from, one "NAME VERSION" a line
# (GCC's with the gcc-12 source it packs). Needs zelmor_libcsv.
zelmor_windows_source_versions() {
  local gcc gcc_binary
  echo "qt6-base $(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
  echo "libcsv ${zelmor_libcsv##*/libcsv-}"
  zelmor_source_of mingw-w64-x86-64-dev && echo
  gcc="$(zelmor_source_of gcc-mingw-w64-x86-64-posix-runtime)"
  gcc_binary="$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix-runtime)"
  echo "$gcc (gcc-12 ${gcc_binary%%+"${gcc#* }"*})"
  zelmor_source_of libz-mingw-w64-dev && echo
  # The tool's own zlib, compiled from Debian's source of the Linux zlib.
  echo "zlib $(dpkg-query -W -f='${source:Version}' zlib1g)"
}

# README.txt for Windows users, from packaging/README-windows.txt: fills in VERSION, the names of
# the source zips SOURCE_ZIP and LIBCSV_ZIP, Qt's version and the Debian source packages (needs
# zelmor_libcsv). Windows users read it in Notepad: CR LF line ends, and a byte order mark so
# that every Notepad reads it as UTF-8.
zelmor_windows_readme() {
  local version="$1" source_zip="$2" libcsv_zip="$3" qt_version packages line previous=""
  qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  packages="$(zelmor_windows_source_versions | sed 's/^/  /')"
  printf '\xEF\xBB\xBF'
  while IFS= read -r line; do
    line="${line//@VERSION@/$version}"
    line="${line//@QT_VERSION@/${qt_version%%+*}}"
    line="${line//@SOURCE_ZIP@/$source_zip}"
    line="${line//@LIBCSV_ZIP@/$libcsv_zip}"
    case "$line" in
      @SOURCE_PACKAGES@) line="$packages" ;;
      # A title's rule is as long as the title.
      =*) [[ "$line" =~ ^=+$ ]] && line="$(printf '%*s' "${#previous}" '' | tr ' ' '=')" ;;
    esac
    printf '%s\n' "$line"
    previous="$line"
  done <"$zelmor_root/packaging/README-windows.txt" | sed 's/$/\r/'
}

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
  zelmor_source_entries_update
}

# Our deb-src entries, kept in a file of our own: apt's other sources are never changed.
zelmor_sources_file() {
  local parts
  eval "$(apt-config shell parts Dir::Etc::sourceparts/d)"
  echo "${parts%/}/zelmoredit-src.sources"
}

# Prints the deb-src entries the machine lacks, derived from its binary ones: for every site and
# suite that packages come from (the security suite too) and that no other deb-src entry covers,
# an entry with the same site, suites, components and key (apt refuses one site and suite signed
# by two keys). Prints nothing when every suite has its sources already. apt itself reads its
# sources (either format); ENTRY is a .sources file's stanza or a one-line file's line.
zelmor_source_entries() {
  apt-get indextargets --no-release-info \
    --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)' |
    awk -v ours="$(zelmor_sources_file)" '
      # The Signed-By field of ENTRY ("file:number"), in deb822 form, continuation lines and all.
      function signed_by(entry,   file, number, line, stanza, inside, taking, field) {
        file = entry; sub(/:[0-9]+$/, "", file)
        number = substr(entry, length(file) + 2) + 0
        field = ""
        if (file !~ /\.sources$/) {
          for (line = 1; (getline text < file) > 0; line++)
            if (line == number && match(text, /signed-by=[^] \t]+/))
              field = "Signed-By: " substr(text, RSTART + 10, RLENGTH - 10) "\n"
          close(file)
          return field
        }
        stanza = 0; inside = 0; taking = 0
        while ((getline text < file) > 0) {
          if (text ~ /^[ \t]*$/) { inside = 0; taking = 0; continue }
          if (text ~ /^#/) continue
          if (!inside) { inside = 1; stanza++ }
          if (stanza != number) continue
          if (text ~ /^[ \t]/) { if (taking) field = field text "\n"; continue }
          taking = (tolower(text) ~ /^signed-by:/)
          if (taking) field = field text "\n"
        }
        close(file)
        return field
      }
      function add(list, word) {
        return index(" " list " ", " " word " ") ? list : (list == "" ? word : list " " word)
      }
      {
        uri = $2; sub(/\/+$/, "", uri)
        entry = $0; for (i = 1; i <= 4; i++) sub(/^[^ ]+ /, "", entry)
      }
      $1 == "deb-src" && index(entry, ours ":") != 1 { covered[uri " " $3 " " $4] = 1 }
      $1 == "deb" { wanted[++n] = entry SUBSEP uri SUBSEP $3 SUBSEP $4 }
      END {
        for (i = 1; i <= n; i++) {
          split(wanted[i], w, SUBSEP)
          if ((w[2] " " w[3] " " w[4]) in covered) continue
          key = w[1] SUBSEP w[2]
          if (!(key in suites)) order[++groups] = key
          suites[key] = add(suites[key], w[3]); components[key] = add(components[key], w[4])
        }
        for (g = 1; g <= groups; g++) {
          split(order[g], k, SUBSEP)
          printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s", \
                 (g > 1 ? "\n" : ""), k[2], suites[order[g]], components[order[g]], signed_by(k[1])
        }
      }'
}

# Keeps our deb-src entries in step with the machine's binary entries: written, changed or
# removed, and apt's index brought up to date, only when they differ from what is there. A suite
# whose index apt cannot fetch is said and passed over: the source fetching falls back then.
zelmor_source_entries_update() {
  local entries current="" file
  file="$(zelmor_sources_file)"
  entries="$(zelmor_source_entries)" || return 1
  [ -f "$file" ] && current="$(grep -v '^#' "$file" || true)"
  [ "$entries" = "$current" ] && return 0
  if [ -z "$entries" ]; then
    as_root rm -f "$file"
  else
    echo "windows: adding Debian's source packages for every suite of apt's sources" \
         "($file)"
    { echo "# Written by ZelmorEdit's scripts/build-windows: the sources of apt's binary entries."
      printf '%s\n' "$entries"; } | as_root tee "$file" >/dev/null
  fi
  if ! apt-get indextargets >/dev/null 2>&1; then
    as_root rm -f "$file"
    echo "windows: apt cannot read its sources with our deb-src entries; they are removed." \
         "Add deb-src entries for your suites by hand (man sources.list)" >&2
    return 1
  fi
  as_root apt-get update -qq >/dev/null 2>&1 ||
    echo "windows: apt could not fetch every index (apt-get update); going on with what it has"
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

# Debian's source of a package, of the version wanted or, when that cannot be had, of the same
# upstream version with another Debian revision. A machine kept up to date runs security updates
# whose source its mirrors may not carry (zlib 1:1.2.13.dfsg-1+deb12u1 when only 1:1.2.13.dfsg-1's
# can be fetched); the code Debian patched there is then built as the main suite ships it, and
# the build says so.

# Every version of source package NAME that apt knows of, newest first.
zelmor_source_versions() {
  apt-cache showsrc "$1" 2>/dev/null |
    awk -v name="$1" '/^Package: / { package = $2 } /^Version: / && package == name { print $2 }' |
    sort -u -V -r
}

# The versions of source package NAME to try for VERSION, best first: VERSION, then the other
# versions apt knows of with the same epoch and upstream version, newest first.
zelmor_source_candidates() {
  local name="$1" version="$2" other
  echo "$version"
  zelmor_source_versions "$name" | while read -r other; do
    if [ "$other" != "$version" ] && [ "${other%-*}" = "${version%-*}" ]; then echo "$other"; fi
  done
}

# apt-get source with ARGUMENTS in folder DIR; apt's complaint is kept in zelmor_apt_error.
zelmor_apt_source() {
  local dir="$1" status=0
  shift
  zelmor_apt_error="$(cd "$dir" && apt-get source -qq "$@" 2>&1 >/dev/null)" || status=$?
  return "$status"
}

# Takes the source of package NAME, version VERSION or a fallback: for each candidate, "HAVE NAME
# CANDIDATE" says whether a cache holds it already, else "FETCH NAME CANDIDATE" fetches it. Sets
# zelmor_source_version to the version taken; one line says when it is not VERSION.
zelmor_source() {
  local name="$1" version="$2" have="$3" fetch="$4" candidate complaint=""
  for candidate in $(zelmor_source_candidates "$name" "$version"); do
    zelmor_apt_error=""
    if "$have" "$name" "$candidate" || "$fetch" "$name" "$candidate"; then
      zelmor_source_version="$candidate"
      [ "$candidate" = "$version" ] ||
        echo "windows: the source of $name $version cannot be had here; building from $name" \
             "$candidate instead, the same upstream version"
      return 0
    fi
    [ -n "$complaint" ] || complaint="$(grep -m 1 '^E: ' <<<"$zelmor_apt_error")" || true
  done
  echo "windows: cannot fetch the source of $name $version, nor of another Debian revision of" \
       "it${complaint:+ (apt-get source said \"${complaint#E: }\")}. Check that apt's sources have" \
       "deb-src entries for its suites and that their sites can be reached" >&2
  return 1
}

# Source trees kept in the cache, one folder a version: NAME-VERSION without the epoch.
zelmor_source_tree() {
  echo "$zelmor_cache/$1-${2#*:}"
}
zelmor_source_tree_cached() {
  [ -f "$(zelmor_source_tree "$1" "$2")/.complete" ]
}
zelmor_source_tree_fetch() {
  local tree work="$zelmor_cache/$1-download" dest
  dest="$(zelmor_source_tree "$1" "$2")"
  rm -rf "$work" "$dest"
  mkdir -p "$work"
  if zelmor_apt_source "$work" "$1=$2"; then
    tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)"
    [ -n "$tree" ] && mv "$tree" "$dest" && touch "$dest/.complete"
  fi
  rm -rf "$work"
  [ -f "$dest/.complete" ]
}

# Builds the static Qt for Windows unless the cache holds it for this recipe; sets zelmor_qt to
# its install folder and zelmor_qt_source_version to the qt6-base source it was built from. A
# build that stops half-way is redone from an empty tree the next time: only a finished install
# is moved to its final name.
zelmor_windows_qt() {
  local version
  version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  local recipe
  recipe="$(printf '%s\n' "$version" "${zelmor_qt_configure_args[@]}" | cat - "$zelmor_toolchain" |
            sha256sum | cut -c1-12)"
  zelmor_qt="$zelmor_cache/qt-${version%%+*}-mingw-static-$recipe"
  if [ ! -f "$zelmor_qt/.complete" ]; then
    # One build at a time: a second caller waits for the first and then finds Qt built.
    mkdir -p "$zelmor_cache"
    exec {qt_lock}>"$zelmor_cache/qt-build.lock"
    flock "$qt_lock"
    if [ ! -f "$zelmor_qt/.complete" ]; then
      zelmor_build_qt "$zelmor_cache/qt-build-$recipe" || { exec {qt_lock}>&-; return 1; }
    fi
    exec {qt_lock}>&-
  fi
  # A Qt built before its source version was noted down was built from qt6-base-dev's own.
  zelmor_qt_source_version="$(cat "$zelmor_qt/.source-version" 2>/dev/null)" ||
    zelmor_qt_source_version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
}

# The Qt build of zelmor_windows_qt, in the work folder WORK.
zelmor_build_qt() {
  local work="$1" src
  echo "windows: building Qt $(dpkg-query -W -f='${Version}' qt6-base-dev) for Windows" \
       "(static, about 30 minutes on 2 cores, once)"
  rm -rf "$work" "$zelmor_qt.partial"
  mkdir -p "$work/src" "$work/build"
  zelmor_qt_work="$work"
  zelmor_source qt6-base "$(dpkg-query -W -f='${source:Version}' qt6-base-dev)" false \
    zelmor_qt_source_fetch || return 1
  src="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
  [ -n "$src" ] || { echo "windows: Qt's source did not unpack" >&2; return 1; }
  (cd "$work/build" &&
   "$src/configure" -prefix "$zelmor_qt.partial" "${zelmor_qt_configure_args[@]}" -- \
     -G Ninja -DCMAKE_TOOLCHAIN_FILE="$zelmor_toolchain" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1) ||
    { tail -n 40 "$work/build/configure.log" >&2; return 1; }
  cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; return 1; }
  cmake --install "$work/build" >/dev/null || return 1
  echo "$zelmor_source_version" >"$zelmor_qt.partial/.source-version"
  touch "$zelmor_qt.partial/.complete"
  rm -rf "$zelmor_qt"
  mv "$zelmor_qt.partial" "$zelmor_qt"
  rm -rf "$work"
}
zelmor_qt_source_fetch() {
  rm -rf "$zelmor_qt_work/src"
  mkdir -p "$zelmor_qt_work/src"
  zelmor_apt_source "$zelmor_qt_work/src" "$1=$2"
}

# libcsv has no Windows package: its Debian source, the newest apt knows, is built into
# zelmor-teams instead. Sets zelmor_libcsv to the folder holding libcsv.c and csv.h, and
# zelmor_libcsv_version to the source version it holds.
zelmor_windows_libcsv() {
  local version
  version="$(zelmor_source_versions libcsv | head -n 1)"
  [ -n "$version" ] || { echo "windows: apt knows no source of libcsv" >&2; return 1; }
  zelmor_source libcsv "$version" zelmor_source_tree_cached zelmor_source_tree_fetch || return 1
  zelmor_libcsv_version="$zelmor_source_version"
  zelmor_libcsv="$(zelmor_source_tree libcsv "$zelmor_libcsv_version")"
}

# The tool's zlib for Windows is compiled from Debian's source of the zlib that Linux links, the
# same version where its source can be had, so that both tools run the same code built the same
# way (zlib2/CMakeLists.txt says why). Sets zelmor_zlib to the folder holding zlib.h and
# deflate.c, and zelmor_zlib_version to the source version it holds.
zelmor_windows_zlib() {
  local version
  version="$(dpkg-query -W -f='${source:Version}' zlib1g)"
  mkdir -p "$zelmor_cache"
  exec {zlib_lock}>"$zelmor_cache/zlib.lock"
  flock "$zlib_lock"
  zelmor_source zlib "$version" zelmor_source_tree_cached zelmor_source_tree_fetch ||
    { exec {zlib_lock}>&-; return 1; }
  exec {zlib_lock}>&-
  zelmor_zlib_version="$zelmor_source_version"
  zelmor_zlib="$(zelmor_source_tree zlib "$zelmor_zlib_version")"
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

# The programs' own source as the zip ships it, one path a line relative to zelmor_root: every
# file git tracks when zelmor_root is the top of a git work tree; else (an unpacked source zip,
# say) every file but the build output: the top-level folders build, build-* and dist, the
# folder BUILD_DIR and any .git.
zelmor_source_files() {
  local build_dir="${1:-}" prefix
  build_dir="$(realpath -m "${build_dir:-$zelmor_root/build}")"
  (cd "$zelmor_root" &&
   if prefix="$(git rev-parse --show-prefix 2>/dev/null)" && [ -z "$prefix" ]; then
     git ls-files --cached
   else
     find . \( -path ./build -o -path './build-*' -o -path ./dist \
               -o -path "./${build_dir#"$(pwd -P)"/}" -o -name .git \) -prune -o -type f -print |
       cut -c3-
   fi) |
    while IFS= read -r file; do
      if [ -f "$zelmor_root/$file" ]; then printf '%s\n' "$file"; fi
    done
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
# Needs zelmor_qt_source_version.
zelmor_qt_licence_files() {
  local entry name folder files file
  zelmor_qt_licence_members=("*/LICENSES/*" "*/qt_attribution.json")
  for entry in "${zelmor_qt_third_party[@]}"; do
    read -r -d '' name folder files <<<"$entry" || true
    for file in $files; do
      zelmor_qt_licence_members+=("*/$folder/$file")
    done
  done
  zelmor_source qt6-base "$zelmor_qt_source_version" zelmor_qt_licences_cached \
    zelmor_qt_licences_fetch || return 1
  zelmor_qt_licences="$(zelmor_qt_licences_folder "$zelmor_source_version")"
}
# Named by the files taken too: a longer list is taken afresh.
zelmor_qt_licences_folder() {
  echo "$zelmor_cache/qt6-base-licences-$1-$(printf '%s\n' "${zelmor_qt_licence_members[@]}" |
                                             sha256sum | cut -c1-8)"
}
zelmor_qt_licences_cached() {
  [ -f "$(zelmor_qt_licences_folder "$2")/.complete" ]
}
zelmor_qt_licences_fetch() {
  local version="$2" dest work="$zelmor_cache/qt6-base-licences-download"
  dest="$(zelmor_qt_licences_folder "$version")"
  echo "windows: fetching the licence files of Qt's source (qt6-base $version, once)"
  rm -rf "$work" "$dest"
  mkdir -p "$work" "$dest"
  if zelmor_apt_source "$work" --download-only "qt6-base=$version"; then
    tar -xJf "$work"/qt6-base_*.orig.tar.* -C "$dest" --strip-components=1 \
        --wildcards "${zelmor_qt_licence_members[@]}" &&
      tar -xJf "$work"/qt6-base_*.debian.tar.* -C "$dest" debian/copyright &&
      touch "$dest/.complete"
  fi
  rm -rf "$work"
  [ -f "$dest/.complete" ] || { rm -rf "$dest"; return 1; }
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
# with winpthreads, and GCC's runtime (libgcc, libstdc++). Needs zelmor_qt_source_version and
# zelmor_libcsv.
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
# (GCC's with the gcc-12 source it packs): the versions really built, which for Qt, libcsv and
# the tool's zlib may be a fallback's. Needs zelmor_qt_source_version, zelmor_libcsv_version and
# zelmor_zlib_version.
zelmor_windows_source_versions() {
  local gcc gcc_binary
  echo "qt6-base $zelmor_qt_source_version"
  echo "libcsv $zelmor_libcsv_version"
  zelmor_source_of mingw-w64-x86-64-dev && echo
  gcc="$(zelmor_source_of gcc-mingw-w64-x86-64-posix-runtime)"
  gcc_binary="$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix-runtime)"
  echo "$gcc (gcc-12 ${gcc_binary%%+"${gcc#* }"*})"
  zelmor_source_of libz-mingw-w64-dev && echo
  # The tool's own zlib, compiled from Debian's source of the Linux zlib.
  echo "zlib $zelmor_zlib_version"
}

# README.txt for Windows users, from packaging/README-windows.txt: fills in VERSION, the names of
# the source zips SOURCE_ZIP and LIBCSV_ZIP, Qt's version and the Debian source packages (needs
# what zelmor_windows_source_versions needs). Windows users read it in Notepad: CR LF line ends, and a byte order mark so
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

#!/usr/bin/env bash
# The Windows build's Debian sources (scripts/lib/windows.sh), without the network or root:
# - the deb-src entries derived from apt's binary entries, read by apt itself from a scratch
#   configuration (APT_CONFIG), cover every suite, the security suite too, with the binary
#   entry's key;
# - a source whose exact version cannot be fetched (a security update whose source the mirror
#   lacks) is built from the same upstream version's other Debian revision, said in one line,
#   and the Windows README names that version; apt-get, apt-cache and dpkg-query are stubs.
# Usage: windows_sources_test.sh SCRATCH_DIR
set -euo pipefail
# The Windows build runs on Debian only.
command -v apt-get >/dev/null || { echo "windows sources test: skipped, no apt-get here"; exit 77; }
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$1"
scratch="$(mktemp -d "$1/windows sources.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "windows sources test: $*" >&2
  failures=$((failures + 1))
}

# --- deb-src entries derived from the binary ones ---------------------------------------------
apt_dir="$scratch/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists"
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::sourcelist "$apt_dir/sources.list";
Dir::Etc::sourceparts "$apt_dir/sources.list.d";
Dir::State::lists "$apt_dir/lists";
EOF
export APT_CONFIG="$apt_dir/apt.conf"
key=/usr/share/keyrings/debian-archive-keyring.gpg
# Debian 12's own layout, as its installer writes it, plus a one-line entry that already has
# its deb-src twin, a disabled stanza and a stanza signed by a key of its own.
cat >"$apt_dir/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key

Types: deb
URIs: http://example.org/disabled
Suites: nowhere
Components: main
Enabled: no

Types: deb
URIs: http://example.org/own-key/
Suites: stable
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 a key
 -----END PGP PUBLIC KEY BLOCK-----
EOF
cat >"$apt_dir/sources.list" <<EOF
# a comment
deb [signed-by=$key] http://deb.debian.org/debian bookworm-backports main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-backports main
EOF
# What an older build left: the main suites' sources only. Its entries count for nothing.
cat >"$apt_dir/sources.list.d/zelmoredit-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key
EOF

expected="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key

Types: deb-src
URIs: http://example.org/own-key
Suites: stable
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 a key
 -----END PGP PUBLIC KEY BLOCK-----"
entries="$(bash -c 'source "$1"; zelmor_source_entries' - "$root/scripts/lib/windows.sh")" ||
  fail "deriving the deb-src entries failed"
[ "$entries" = "$expected" ] ||
  fail "deb-src entries: expected"$'\n'"$expected"$'\n'"got"$'\n'"$entries"
# apt takes them as they are, and then wants nothing more.
printf '%s\n' "$entries" >"$apt_dir/sources.list.d/zelmoredit-src.sources"
apt-get indextargets >/dev/null 2>&1 || fail "apt cannot read the derived deb-src entries"
[ "$(bash -c 'source "$1"; zelmor_source_entries' - "$root/scripts/lib/windows.sh")" = \
  "$expected" ] || fail "the derived entries change once written"
unset APT_CONFIG

# --- a source whose exact version cannot be fetched -------------------------------------------
stubs="$scratch/stubs"
mkdir -p "$stubs"
# apt-get source NAME=VERSION unpacks NAME-UPSTREAM/ with a file naming VERSION, unless VERSION
# is listed in $scratch/unreachable, as the mirror without a security suite's source answers.
cat >"$stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
[ "$1" = source ] || { echo "apt-get stub: $*" >&2; exit 100; }
request="${*: -1}"
name="${request%%=*}" version="${request#*=}"
if grep -qxF "$request" "$STUB_DIR/unreachable"; then
  echo "E: Failed to fetch http://deb.example/pool/${name}_$version.dsc  404  Not Found" >&2
  exit 100
fi
upstream="${version#*:}"
mkdir -p "$name-${upstream%-*}"
echo "$version" >"$name-${upstream%-*}/version"
EOF
# apt-cache showsrc NAME: the records of $scratch/sources.
cat >"$stubs/apt-cache" <<'EOF'
#!/usr/bin/env bash
[ "$1" = showsrc ] || { echo "apt-cache stub: $*" >&2; exit 100; }
awk -v name="$2" '$1 == name { printf "Package: %s\nVersion: %s\n\n", $1, $2 }' \
  "$STUB_DIR/sources"
EOF
# dpkg-query: zlib1g is installed at $STUB_ZLIB1G; every other package at 1.0-1.
cat >"$stubs/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package="${*: -1}" format="${*: -2:1}" version=1.0-1
[ "$package" = zlib1g ] && version="$STUB_ZLIB1G"
format="${format#-f=}"
format="${format//'${source:Package}'/$package}"
format="${format//'${source:Version}'/$version}"
printf '%s' "${format//'${Version}'/$version}"
EOF
chmod +x "$stubs"/*
cat >"$scratch/sources" <<EOF
zlib 1:1.2.13.dfsg-1
zlib 1:1.2.13.dfsg-1+deb12u1
zlib 1:1.3.dfsg-3
libcsv 3.0.3+dfsg-6
libcsv 3.0.3+dfsg-6+deb12u1
libcsv 3.0.2+dfsg-1
EOF

# Runs a shell with the stubs first on PATH and a cache of its own: ZLIB1G is the installed
# zlib1g, UNREACHABLE the requests the mirror refuses (one a line), SCRIPT the commands.
# Its standard output and error go to $scratch/out and $scratch/err.
run() {
  local zlib1g="$1" unreachable="$2" script="$3"
  printf '%s' "$unreachable" >"$scratch/unreachable"
  PATH="$stubs:$PATH" STUB_DIR="$scratch" STUB_ZLIB1G="$zlib1g" XDG_CACHE_HOME="$scratch/cache" \
    bash -c 'set -euo pipefail; source "$1"; eval "$2"' - "$root/scripts/lib/windows.sh" \
    "$script" >"$scratch/out" 2>"$scratch/err"
}
tree='echo "$zelmor_zlib|$zelmor_zlib_version|$(cat "$zelmor_zlib/version")"'
cache="$scratch/cache/zelmoredit"

# zlib1g from the security suite, whose source the mirror does not carry: the main suite's
# source of the same upstream version, and one line that says so.
run 1:1.2.13.dfsg-1+deb12u1 $'zlib=1:1.2.13.dfsg-1+deb12u1\n' "zelmor_windows_zlib; $tree" ||
  fail "zlib: the fallback failed: $(cat "$scratch/err")"
[ "$(tail -n 1 "$scratch/out")" = "$cache/zlib-1.2.13.dfsg-1|1:1.2.13.dfsg-1|1:1.2.13.dfsg-1" ] ||
  fail "zlib: not built from 1:1.2.13.dfsg-1's source: $(cat "$scratch/out")"
[ "$(head -n -1 "$scratch/out")" = "windows: the source of zlib 1:1.2.13.dfsg-1+deb12u1 cannot be\
 had here; building from zlib 1:1.2.13.dfsg-1 instead, the same upstream version" ] ||
  fail "zlib: the fallback is not said in its one line: $(cat "$scratch/out")"
# The README names the source built, not the installed package's.
run 1:1.2.13.dfsg-1+deb12u1 $'zlib=1:1.2.13.dfsg-1+deb12u1\n' \
  'zelmor_windows_zlib >/dev/null; zelmor_qt_source_version=6.4.2+dfsg-10
   zelmor_libcsv_version=3.0.3+dfsg-6; zelmor_windows_source_versions' ||
  fail "the source versions failed: $(cat "$scratch/err")"
grep -qx 'zlib 1:1.2.13.dfsg-1' "$scratch/out" ||
  fail "the source versions do not name zlib 1:1.2.13.dfsg-1: $(cat "$scratch/out")"
# The fallback, once cached, serves a build without the network too.
run 1:1.2.13.dfsg-1+deb12u1 $'zlib=1:1.2.13.dfsg-1+deb12u1\nzlib=1:1.2.13.dfsg-1\n' \
  "zelmor_windows_zlib; $tree" || fail "zlib: the cached fallback is not used: $(cat "$scratch/err")"
# Where the exact version's source can be had, it is built, silently.
run 1:1.2.13.dfsg-1+deb12u1 "" "zelmor_windows_zlib; $tree" ||
  fail "zlib: the exact version failed: $(cat "$scratch/err")"
[ "$(cat "$scratch/out")" = \
  "$cache/zlib-1.2.13.dfsg-1+deb12u1|1:1.2.13.dfsg-1+deb12u1|1:1.2.13.dfsg-1+deb12u1" ] ||
  fail "zlib: the exact version is not what is built, or not silently: $(cat "$scratch/out")"
# No revision of the same upstream version can be had: another upstream version is never
# taken; the message names the version and what apt said.
rm -rf "$cache"
if run 1:1.2.13.dfsg-1+deb12u1 $'zlib=1:1.2.13.dfsg-1+deb12u1\nzlib=1:1.2.13.dfsg-1\n' \
     "zelmor_windows_zlib"; then
  fail "zlib: built although no source of its upstream version can be had"
fi
grep -q 'cannot fetch the source of zlib 1:1.2.13.dfsg-1+deb12u1, .*404  Not Found' "$scratch/err" ||
  fail "zlib: the failure is not said: $(cat "$scratch/err")"

# libcsv, built from the newest source apt knows, falls back the same way.
run 1.0-1 $'libcsv=3.0.3+dfsg-6+deb12u1\n' \
  'zelmor_windows_libcsv; echo "$zelmor_libcsv|$(cat "$zelmor_libcsv/version")"' ||
  fail "libcsv: the fallback failed: $(cat "$scratch/err")"
[ "$(tail -n 1 "$scratch/out")" = "$cache/libcsv-3.0.3+dfsg-6|3.0.3+dfsg-6" ] ||
  fail "libcsv: not built from 3.0.3+dfsg-6's source: $(cat "$scratch/out")"

[ "$failures" -eq 0 ] || exit 1
echo "windows sources test: ok"

#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it as a user of the installed programs
# would: the links in bin/ lead to the folder that holds the tool, the desktop entry is valid,
# and ScoreUnpack started through its link unpacks scoreboard.bin with our tool.
# Usage: install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build_dir="$1"
mkdir -p "$2"
scratch="$(mktemp -d "$2/install test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for program in ZelmorEdit ScoreUnpack; do
  link="$prefix/bin/$program"
  [ -L "$link" ] || fail "$link is not a symbolic link"
  target="$(readlink -f "$link")"
  [ -x "$target" ] || fail "$link leads to $target, which is not a program"
  [ -x "$(dirname "$target")/zlib2.dll" ] || fail "no zlib2.dll beside $target"
done

desktop="$prefix/share/applications/zelmoredit.desktop"
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
desktop-file-validate "$desktop" || fail "$desktop is not a valid desktop entry"
for icon in scalable/apps/zelmoredit.svg 48x48/apps/zelmoredit.png 256x256/apps/zelmoredit.png; do
  [ -f "$prefix/share/icons/hicolor/$icon" ] || fail "icon $icon is missing"
done

# A scoreboard packed by the installed tool, unpacked by ScoreUnpack started from bin/ in a
# folder that holds no tool of its own.
work="$scratch/work"
mkdir -p "$work"
head -c 20000 /dev/urandom > "$work/raw"
tool="$(dirname "$(readlink -f "$prefix/bin/ScoreUnpack")")/zlib2.dll"
(cd "$work" && "$tool" raw && mv raw.zlib scoreboard.bin)
(cd "$work" && "$prefix/bin/ScoreUnpack") || fail "ScoreUnpack failed"
# ScoreUnpack ends once the tool has.
cmp -s "$work/raw" "$work/scoreboard.bin.unzlib" || fail "scoreboard.bin.unzlib is missing or wrong"
echo "install test: ok"

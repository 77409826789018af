#!/usr/bin/env bash
# Platform branches live in the seams alone: no program source outside editor/platform/ and the
# tool's zlib2/files holds a Windows or a POSIX-signal branch, so that everything else builds the
# same for both systems and a reader finds each platform difference in one room.
# Usage: platform_seams_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
pattern='^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*(_WIN32|Q_OS_WIN|SIGHUP|SIGBREAK|__linux__|__unix__)'
found="$(grep -rEn "$pattern" editor batch scoreunpack zlib2 demo \
           --include='*.cpp' --include='*.h' |
         grep -vE '^(editor/platform/|zlib2/files\.(cpp|h):)' || true)"
if [ -n "$found" ]; then
  echo "platform seams test: platform branches outside editor/platform/ and zlib2/files:" >&2
  echo "$found" >&2
  exit 1
fi
echo "platform seams test: no platform branch outside the seams"

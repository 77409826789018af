#!/usr/bin/env bash
# The Windows zlib2.dll under Wine against the Linux zlib2.dll on the same machine: CPU time
# (user + system, all threads, and the time Wine's wineserver spends for the run) to pack the
# 64 MB mixed file of scripts/bench. The programs take turns within each round; each figure is
# the median of the rounds, with the lowest and highest beside it, since the machine may be busy.
# A third program shows where the difference came from: the Windows tool linked with Debian's
# libz-mingw-w64, as it was before the Windows build compiled its own zlib. All three must write
# the same bytes.
#
# Usage: bench/tool_linux_vs_wine.sh [ROUNDS]   (default 7; one warm-up round comes first)
# Builds the Linux tool in Release into build-bench/ and the Windows tools into
# build-windows-bench/ and build-windows-bench-libz/ (the first run builds the static Qt for
# Windows, as scripts/build-windows does). ZELMOR_WINEPREFIX names a Wine prefix of your own.
set -euo pipefail
rounds="${1:-7}"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/windows.sh"

say() { echo "bench: [${SECONDS}s] $*" >&2; }
fail() {
    echo "bench: $*" >&2
    exit 1
}

linux_dir="$root/build-bench"
say "building the Linux tool into $linux_dir"
# The configuration of scripts/bench, so that the two share the folder.
cmake -S "$root" -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DZELMOR_BENCH=ON \
    -DZELMOR_TESTS=OFF -DZELMOR_SANITIZE=OFF >/dev/null ||
    fail "cannot configure $linux_dir; run scripts/bench once, which installs what it needs"
cmake --build "$linux_dir" --parallel "$(nproc)" --target zlib2 run_alternating >/dev/null

say "building the Windows tools"
zelmor_windows_packages
zelmor_windows_qt
zelmor_windows_libcsv
windows_dir="$root/build-windows-bench"
libz_dir="$root/build-windows-bench-libz"
zelmor_windows_configure "$windows_dir" -DZELMOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
# The same, but with the zlib that Debian packages for MinGW.
zelmor_windows_configure "$libz_dir" -DZELMOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
    -DZLIB2_ZLIB_SOURCE=
for dir in "$windows_dir" "$libz_dir"; do
    cmake --build "$dir" --parallel "$(nproc)" --target zlib2 >/dev/null
done

mixed="$linux_dir/bench-data/mixed-64M.bin"
if [ ! -e "$mixed" ]; then
    say "writing the 64 MB mixed file once"
    mkdir -p "$(dirname "$mixed")"
    "$root/bench/mixed_data.sh" "$mixed" $((64 * 1024 * 1024))
fi

work="$(mktemp -d "$linux_dir/wine-work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
names=(linux wine wine-libz)
tools=("$linux_dir/bin/zlib2.dll" "$windows_dir/bin/zlib2.dll" "$libz_dir/bin/zlib2.dll")
for name in "${names[@]}"; do
    mkdir "$work/$name"
    cp "$mixed" "$work/$name/data"
done

zelmor_wine_prefix
# One wineserver serves every Wine run; it stays up between runs (60 s), so that its start is no
# run's cost and its CPU time can be read from one process. One that runs already is kept: it
# stays up as long as Wine's own services in the prefix do.
wineserver -p 60 2>/dev/null || true
wine "${tools[1]}" "$(winepath -w "$work/wine/data")" || fail "the Windows tool does not run"
server=""
for pid in $(pgrep -x wineserver64 || true) $(pgrep -x wineserver || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
        server="$pid"
    fi
done
[ -n "$server" ] || fail "cannot find the wineserver of $WINEPREFIX"

calls=(-- "${tools[0]}" "$work/linux/data")
for i in 1 2; do
    calls+=(-- wine "${tools[i]}" "$(winepath -w "$work/${names[i]}/data")")
done
load_before="$(cut -d' ' -f1 /proc/loadavg)"
say "packing the 64 MB file, $rounds rounds of the three tools in turn (after one warm-up round)"
mapfile -t results < <("$linux_dir/bin/run_alternating" "$rounds" --warmup 1 --cpu \
    --count-also "$server" --spread "${calls[@]}") || true
((${#results[@]} == 3)) || fail "a run failed"
load_after="$(cut -d' ' -f1 /proc/loadavg)"

for i in 1 2; do
    cmp -s "$work/linux/data.zlib" "$work/${names[i]}/data.zlib" ||
        fail "the ${names[i]} tool's output differs from the Linux tool's"
done

labels=("Linux zlib2.dll" "Windows zlib2.dll under Wine"
    "Windows zlib2.dll under Wine, linked with libz-mingw-w64")
read -r linux_median _ _ <<<"${results[0]}"
echo "Pack the 64 MB mixed file: CPU time (user + system + wineserver), $rounds rounds;"
echo "measured $(date +%Y-%m-%d) on $(nproc) cores, load average $load_before before," \
    "$load_after after. Output: $(stat -c %s "$work/linux/data.zlib") bytes, the same for all."
echo
echo "| program | CPU time, median | lowest – highest | ratio to Linux |"
echo "|---|---|---|---|"
for i in 0 1 2; do
    read -r median low high <<<"${results[i]}"
    awk -v label="${labels[i]}" -v m="$median" -v lo="$low" -v hi="$high" -v ref="$linux_median" \
        'BEGIN { printf "| %s | %.2f s | %.2f – %.2f s | %.2f |\n", label, m / 1000, lo / 1000,
                 hi / 1000, m / ref }'
done

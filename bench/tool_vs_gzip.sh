#!/usr/bin/env bash
# Compares zlib2.dll with gzip as whole processes on the same data: compression against gzip -9,
# decompression against gzip -d, for a small (~60 KB) and a large (64 MiB) file that are half
# text-like, half random. Prints median times, the ratio tool/gzip and peak memory (max RSS).
#
# Usage: bench/tool_vs_gzip.sh PATH/TO/zlib2.dll [RUNS]
# Build the tool without sanitizers first, e.g.
#   cmake -S . -B build-bench -DZELMOR_TESTS=OFF && cmake --build build-bench --target zlib2
# Times with hyperfine when installed (apt-get install hyperfine); otherwise with a date loop,
# whose few milliseconds of shell overhead per run pull the small file's ratios towards 1.
# Peak memory needs GNU time (apt-get install time).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 PATH/TO/zlib2.dll [RUNS]  (build the tool first)" >&2
    exit 2
fi
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
bench_dir="$(cd "$(dirname "$0")" && pwd)"
runs="${2:-}"
for needed in gzip awk; do
    command -v "$needed" >/dev/null || { echo "$0: $needed is missing; install it" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A copy inside the work folder keeps the command lines free of spaces and quoting.
cp "$tool" "$work/zlib2.dll"
tool=./zlib2.dll
cd "$work"

make_data() { # NAME BYTES
    "$bench_dir/mixed_data.sh" "$1" "$2"
}

echo "generating data in $work ..."
make_data small.bin $((60 * 1024))
make_data large.bin $((64 * 1024 * 1024))

median_ms() { # COMMAND... ; prints the median wall time in ms over N runs
    local n="$1"
    shift
    local times=() i start end
    for ((i = 0; i < n; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
        m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
        printf "%.2f\n", m / 1000 }'
}

hyperfine_median_ms() { # RUNS COMMAND ; prints the median in ms
    local json="$work/hf.json"
    hyperfine -N --warmup 2 --runs "$1" --export-json "$json" "$2" >/dev/null 2>&1
    awk -F: '/"median"/ { gsub(/[ ,]/, "", $2); printf "%.2f\n", $2 * 1000; exit }' "$json"
}

time_ms() { # RUNS COMMAND-STRING (no shell metacharacters)
    if command -v hyperfine >/dev/null; then
        hyperfine_median_ms "$1" "$2"
    else
        # shellcheck disable=SC2086
        median_ms "$1" $2
    fi
}

peak_kb() { # COMMAND-STRING
    if [ ! -x /usr/bin/time ]; then
        echo "n/a"
        return
    fi
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M' -o "$work/rss" $1 >/dev/null 2>&1
    cat "$work/rss"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '\n%-8s %-10s %12s %12s %7s %14s %14s\n' file step "tool ms" "gzip ms" ratio \
    "tool RSS KB" "gzip RSS KB"
for name in small large; do
    size=$(stat -c %s "$name.bin")
    if [ "$name" = small ]; then n="${runs:-200}"; else n="${runs:-5}"; fi

    # Inputs prepared once so both sides decompress files of their own format.
    "$tool" "$name.bin"
    gzip -9 -k -f "$name.bin"
    mkdir -p gz
    cp "$name.bin.gz" "gz/$name.bin.gz"

    tool_c=$(time_ms "$n" "$tool $name.bin")
    gzip_c=$(time_ms "$n" "gzip -9 -k -f $name.bin")
    tool_d=$(time_ms "$n" "$tool $name.bin.zlib -d")
    gzip_d=$(time_ms "$n" "gzip -d -k -f gz/$name.bin.gz")

    cmp -s "$name.bin" "$name.bin.zlib.unzlib" || { echo "$0: round trip of $name.bin differs" >&2; exit 1; }

    printf '%-8s %-10s %12s %12s %7s %14s %14s\n' "$name" compress "$tool_c" "$gzip_c" \
        "$(ratio "$tool_c" "$gzip_c")" "$(peak_kb "$tool $name.bin")" \
        "$(peak_kb "gzip -9 -k -f $name.bin")"
    printf '%-8s %-10s %12s %12s %7s %14s %14s\n' "$name" decompress "$tool_d" "$gzip_d" \
        "$(ratio "$tool_d" "$gzip_d")" "$(peak_kb "$tool $name.bin.zlib -d")" \
        "$(peak_kb "gzip -d -k -f gz/$name.bin.gz")"
    echo "         ($name.bin: $size bytes, 3x = $((3 * size / 1024)) KB; tool output $(stat -c %s "$name.bin.zlib"), gzip output $(stat -c %s "$name.bin.gz"); $n runs each)"
done
echo
echo "timer: $(command -v hyperfine >/dev/null && hyperfine --version || echo 'date +%s%N loop'); cores: $(nproc)"

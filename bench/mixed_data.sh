#!/usr/bin/env bash
# Writes FILE with BYTES of data like the game's, for the benchmarks: the first half text-like
# lines of words and numbers (gzip -9 keeps about 23 %), the second half random bytes.
# Usage: bench/mixed_data.sh FILE BYTES
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 FILE BYTES" >&2
    exit 2
fi
file="$1"
half=$(($2 / 2))
{
    awk -v n="$half" 'BEGIN {
        srand(7)
        c = split("the ball player team goal match season league keeper striker cup " \
                  "score home away left right pass shot corner free kick penalty referee " \
                  "club name rating speed stamina", w, " ")
        total = 0
        while (total < n) {
            line = ""
            k = 5 + int(rand() * 10)
            for (i = 0; i < k; i++) line = line w[1 + int(rand() * c)] " "
            line = line int(rand() * 100000) "\n"
            if (total + length(line) > n) line = substr(line, 1, n - total)
            printf "%s", line
            total += length(line)
        }
    }'
    head -c $(($2 - half)) /dev/urandom
} >"$file.part"
mv "$file.part" "$file"

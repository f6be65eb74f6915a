#!/usr/bin/env bash
# Counts the instructions of `vo list` against the da65 disassembler on the
# same bytes, each run under callgrind in one go: dense object files of 10
# and 40 KiB, compiled games of about 14 and 39 KB and damaged code of 10 and
# 40 KiB. Instruction counts do not depend on what else the machine does.
# Prints the table in Markdown.
#
#   bench/instructions.sh [BUILD_DIR]     (default: build-bench, a Release build)
set -euo pipefail

source "$(dirname "$0")/setup.sh"
bench_setup "${1:-}" valgrind:valgrind da65:cc65
"$BUILD/tools/make_bench_inputs" "$WORK" 0

write_da65_info

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*refs: *//p' | tr -d ,
}

echo "| File | vo list | da65 | vo / da65 |"
echo "|:---|---:|---:|---:|"
for name in DENSE10 DENSE40 GAME14 GAME39 DAMAGED10 DAMAGED40; do
    file=$WORK/O.$name
    vo=$(instructions "$VO" list "$file")
    da=$(instructions da65 -i "$WORK/base.info" -o /dev/null "$file")
    printf '| %s (%s bytes) | %s | %s | %s |\n' "O.$name" "$(stat -c %s "$file")" "$vo" "$da" \
        "$(awk -v a="$vo" -v b="$da" 'BEGIN { printf "%.2f", a / b }')"
done

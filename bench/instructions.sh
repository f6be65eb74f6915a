#!/usr/bin/env bash
# Counts the instructions of `vo list` against the da65 disassembler on the
# same bytes, each run under callgrind in one go: dense object files of 10
# and 40 KiB, compiled games of about 14 and 39 KB and damaged code of 10 and
# 40 KiB (one handler) and of 40 KiB with 32 handlers. Instruction counts do
# not depend on what else the machine does. Prints the table in Markdown.
# Given another vo (the build from before a change), it counts that one's
# listings too, in the same run, in two more columns: the pair that shows
# what a change saves.
#
#   bench/instructions.sh [BUILD_DIR] [OTHER_VO]
#       (default BUILD_DIR: build-bench, a Release build)
set -euo pipefail

source "$(dirname "$0")/setup.sh"
bench_setup "${1:-}" valgrind:valgrind da65:cc65
OTHER=${2:+$(realpath "$2")}
"$BUILD/tools/make_bench_inputs" "$WORK" 0

write_da65_info

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*refs: *//p' | tr -d ,
}

table_head File "vo list" da65 "vo / da65" -- "other vo list" "vo / other vo"
for name in DENSE10 DENSE40 GAME14 GAME39 DAMAGED10 DAMAGED40 DAMAGED40H32; do
    file=$WORK/O.$name
    vo=$(instructions "$VO" list "$file")
    da=$(instructions da65 -i "$WORK/base.info" -o /dev/null "$file")
    row=$(printf '| %s (%s bytes) | %s | %s | %s |' "O.$name" "$(stat -c %s "$file")" "$vo" "$da" \
        "$(ratio "$vo" "$da")")
    if [ -n "$OTHER" ]; then
        other=$(instructions "$OTHER" list "$file")
        row+=" $other | $(ratio "$vo" "$other") |"
    fi
    echo "$row"
done

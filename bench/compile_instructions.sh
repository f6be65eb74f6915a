#!/usr/bin/env bash
# Counts the instructions of `vo compile` of an object file's listing
# against those of the `vo list` that wrote it, each run under callgrind in
# one go: the dense object files of 10 and 40 KiB and the compiled games of
# about 14 and 39 KB, their tidied listings compiled with and without the
# file as --base. Without it the dense files' listings are refused (their
# handlers run into one another), after reading them whole. Prints the table
# in Markdown. Given another vo (the build from before a change), it counts
# that one's compiles too, in the same run, in two more columns: the pair
# that shows what a change saves.
#
#   bench/compile_instructions.sh [BUILD_DIR] [OTHER_VO]
#       (default BUILD_DIR: build-bench, a Release build)
set -euo pipefail

source "$(dirname "$0")/setup.sh"
bench_setup "${1:-}" valgrind:valgrind
OTHER=${2:+$(realpath "$2")}
"$BUILD/tools/make_bench_inputs" "$WORK" 0

instructions() {
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
        sed -n 's/.*refs: *//p' | tr -d ,
}

table_head File "vo list" "vo compile" "/ list" "vo compile --base" "/ list" -- \
    "other vo compile" "other vo compile --base"
for name in DENSE10 DENSE40 GAME14 GAME39; do
    file=$WORK/O.$name
    "$VO" list "$file" -o "$WORK/O.$name.txt" 2>/dev/null
    list=$(instructions "$VO" list "$file" -o /dev/null)
    plain=$(instructions "$VO" compile "$WORK/O.$name.txt" -o "$WORK/O.NEW")
    based=$(instructions "$VO" compile "$WORK/O.$name.txt" -o "$WORK/O.NEW" --base "$file")
    row=$(printf '| %s (%s bytes) | %s | %s | %s | %s | %s |' "O.$name" "$(stat -c %s "$file")" \
        "$list" "$plain" "$(ratio "$plain" "$list")" "$based" "$(ratio "$based" "$list")")
    if [ -n "$OTHER" ]; then
        row+=" $(instructions "$OTHER" compile "$WORK/O.$name.txt" -o "$WORK/O.NEW") |"
        row+=" $(instructions "$OTHER" compile "$WORK/O.$name.txt" -o "$WORK/O.NEW" --base "$file") |"
    fi
    echo "$row"
done

#!/usr/bin/env bash
# Compares what two builds of vo print for the same object files: `vo list`,
# `vo list --raw` and `vo check`, standard output, standard error and exit
# status. Lists each file whose output differs and the first differing lines.
#
#   bench/compare_outputs.sh OLD_VO NEW_VO INPUT_DIR [OUT_DIR]
#
# tools/make_comparison_inputs writes an input folder; the samples are added
# by hand when wanted.
set -uo pipefail
OLD=$(realpath "$1") NEW=$(realpath "$2") IN=$3
OUT=${4:-$(mktemp -d)}
mkdir -p "$OUT/old" "$OUT/new"
differ=0 total=0
for f in "$IN"/*; do
    [ -f "$f" ] || continue
    name=${f##*/}
    total=$((total + 1))
    for side in old new; do
        vo=$OLD
        [ $side = new ] && vo=$NEW
        (cd "$(dirname "$f")" &&
            { "$vo" list "$name"; echo "exit $?"; } >"$OUT/$side/$name.list" 2>&1
            { "$vo" list --raw "$name"; echo "exit $?"; } >"$OUT/$side/$name.raw" 2>&1
            { "$vo" check "$name"; echo "exit $?"; } >"$OUT/$side/$name.check" 2>&1)
    done
    for what in list raw check; do
        if ! cmp -s "$OUT/old/$name.$what" "$OUT/new/$name.$what"; then
            differ=$((differ + 1))
            echo "== $name ($what)"
            diff "$OUT/old/$name.$what" "$OUT/new/$name.$what" | head -n 6
        fi
    done
done
echo "$differ differing outputs over $total files; outputs in $OUT"

#!/usr/bin/env bash
# Runs the console examples of the README and compares what they print with
# what the README shows, so that the two cannot drift apart. Each ```console
# block runs in one shell, in a scratch folder holding build/ and samples/,
# with standard error merged into standard output: "$ COMMAND" lines are run,
# the lines after them are what they print.
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build_dir" "$work/build"
ln -s "$source_dir/samples" "$work/samples"

# Splits the README into one script and one expected output per block. A
# block may be indented (inside a list item): its lines lose that indent.
blocks=0
in_block=0
indent=""
while IFS= read -r line; do
    if [ $in_block = 0 ]; then
        if [[ $line =~ ^( *)'```console'$ ]]; then
            indent=${BASH_REMATCH[1]}
            in_block=1
            blocks=$((blocks + 1))
            : >"$work/block$blocks.sh"
            : >"$work/block$blocks.expected"
        fi
        continue
    fi
    if [ "$line" = "$indent"'```' ]; then
        in_block=0
        continue
    fi
    line=${line#"$indent"}
    printf '%s\n' "$line" >>"$work/block$blocks.expected"
    if [[ $line == '$ '* ]]; then
        command=${line#\$ }
        printf 'printf "%%s\\n" %q\n{ %s\n} 2>&1\n' "$line" "$command" >>"$work/block$blocks.sh"
    fi
done <"$source_dir/README.md"
[ $blocks -gt 0 ] || { echo "no console examples in the README"; exit 1; }

failed=0
for ((i = 1; i <= blocks; i++)); do
    (cd "$work" && TMPDIR=$work bash "block$i.sh" >"block$i.actual" 2>&1) || true
    if ! diff -u "$work/block$i.expected" "$work/block$i.actual" >"$work/block$i.diff"; then
        echo "README console example $i differs from what the commands print:"
        cat "$work/block$i.diff"
        failed=$((failed + 1))
    fi
done
echo "$((blocks - failed)) passed, $failed failed"
[ $failed = 0 ]

#!/usr/bin/env bash
# The speed table of the README, measured in one run: `vo list` against the
# da65 disassembler and cat on the same bytes (dense object files of 10 and
# 40 KiB, a compiled game, damaged code of 40 KiB with 32 handlers into it
# and with one), and one `vo list --out-dir` over 1,000 files of 4 KiB
# against da65 over the same files by `xargs -P` on as many cores as vo
# uses. For each: instructions (valgrind --tool=callgrind), wall time (one
# hyperfine run of the single files and one of the batches, each vo beside
# da65 and cat in the same run) and peak memory (GNU time's maximum
# resident set). Prints the tables in Markdown.
#
#   bench/speed_table.sh [BUILD_DIR]     (default: build-bench, a Release build)
set -euo pipefail

source "$(dirname "$0")/setup.sh"
bench_setup "${1:-}" hyperfine:hyperfine da65:cc65 valgrind:valgrind /usr/bin/time:time
"$BUILD/tools/make_bench_inputs" "$WORK" 1000
CORES=$(nproc)

write_da65_info
# One line of da65's arguments for each file of the batch, for xargs -L 1.
for f in "$WORK"/batch/*; do
    name=${f##*/}
    case $name in
        eO.*) info=e.info ;;
        *) info=base.info ;;
    esac
    echo "-i $info -o out-da65/$name.s batch/$name"
done >"$WORK/da65-batch.args"

cd "$WORK"
names=(DENSE10 DENSE40 GAME39 DAMAGED40H32 DAMAGED40)
label() {
    case $1 in
        DENSE10) echo "dense, 10 KiB" ;;
        DENSE40) echo "dense, 40 KiB" ;;
        GAME39) echo "compiled game, $(($(stat -c %s O.GAME39) / 1000)) KB" ;;
        DAMAGED40H32) echo "damaged code, 40 KiB, 32 handlers" ;;
        DAMAGED40) echo "damaged code, 40 KiB, one handler" ;;
    esac
}

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*refs: *//p' | tr -d ,
}
millions() { awk -v a="$1" 'BEGIN { printf "%.1f M", a / 1e6 }'; }

# The most resident memory of the command, in KiB: the least of three runs.
peak() {
    local least="" k
    for _ in 1 2 3; do
        k=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
        if [ -z "$least" ] || [ "$k" -lt "$least" ]; then least=$k; fi
    done
    echo "$least"
}

echo "Instructions (callgrind):"
echo
echo "| File | \`vo list\` | \`da65\` | \`cat\` | \`vo list\` / \`da65\` |"
echo "|:---|---:|---:|---:|---:|"
for n in "${names[@]}"; do
    vo=$(instructions "$VO" list "O.$n")
    da=$(instructions da65 -i base.info -o /dev/null "O.$n")
    ca=$(instructions cat "O.$n")
    echo "| $(label "$n") | $(millions "$vo") | $(millions "$da") | $(millions "$ca") | $(ratio "$vo" "$da") |"
done

echo
echo "Peak memory (maximum resident set, KiB):"
echo
echo "| File | \`vo list\` | \`vo list --raw\` | \`da65\` | \`cat\` | \`vo list\` / \`--raw\` |"
echo "|:---|---:|---:|---:|---:|---:|"
for n in "${names[@]}"; do
    vo=$(peak "$VO" list "O.$n")
    raw=$(peak "$VO" list --raw "O.$n")
    da=$(peak da65 -i base.info -o /dev/null "O.$n")
    ca=$(peak cat "O.$n")
    echo "| $(label "$n") | $vo | $raw | $da | $ca | $(ratio "$vo" "$raw") |"
done

# The single files in one hyperfine run, without a shell between (their
# times are a few milliseconds); the batches in another, each vo beside da65
# in the same run. The batches' output folders of the run before are removed
# before each run, untimed: removing files that were synced to disc takes
# longer than removing files still in memory, and is no part of either
# command.
commands=()
for n in "${names[@]}"; do
    commands+=(-n "vo:$n" "$VO list O.$n" -n "da65:$n" "da65 -i base.info -o /dev/null O.$n"
        -n "cat:$n" "cat O.$n")
done
hyperfine -N --warmup 20 --runs 200 --style none --output null --export-json times-files.json \
    "${commands[@]}" >/dev/null
hyperfine -N --warmup 2 --min-runs 10 --style none --output null --export-json times-batch.json \
    --prepare "rm -rf out-vo" -n "vo:batch" "$VO list --out-dir out-vo batch" \
    --prepare "rm -rf out-da65" -n "da65:batch" \
    "sh -c 'mkdir out-da65 && xargs -P $CORES -L 1 da65 <da65-batch.args'" >/dev/null
mean() {
    python3 -c 'import json, sys
r = {x["command"]: x for f in ("times-files.json", "times-batch.json")
     for x in json.load(open(f))["results"]}[sys.argv[1]]
print("%.2f %.2f" % (r["mean"] * 1000, r["stddev"] * 1000))' "$1"
}

echo
echo "Wall time (hyperfine, mean ± standard deviation, ms), $CORES cores:"
echo
echo "| File | \`vo list\` | \`da65\` | \`cat\` | \`vo list\` / \`da65\` |"
echo "|:---|---:|---:|---:|---:|"
for n in "${names[@]}" batch; do
    read -r vo vs <<<"$(mean "vo:$n")"
    read -r da ds <<<"$(mean "da65:$n")"
    if [ "$n" = batch ]; then
        echo "| 1,000 files of 4 KiB: \`vo list --out-dir\`; \`da65\` by \`xargs -P $CORES\` | $vo ± $vs | $da ± $ds | | $(ratio "$vo" "$da") |"
    else
        read -r ca cs <<<"$(mean "cat:$n")"
        echo "| $(label "$n") | $vo ± $vs | $da ± $ds | $ca ± $cs | $(ratio "$vo" "$da") |"
    fi
done

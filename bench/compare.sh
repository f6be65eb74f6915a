#!/usr/bin/env bash
# Times `vo list` against the da65 disassembler on the same bytes, in one
# hyperfine run: dense object files of 16 KiB and 64 KiB, and a batch of
# 1,000 generated object files decoded by one `vo list --out-dir` against
# 1,000 separate da65 runs. Prints the table in Markdown.
#
#   bench/compare.sh [BUILD_DIR]     (default: build-bench, a Release build)
set -euo pipefail

source "$(dirname "$0")/setup.sh"
bench_setup "${1:-}" hyperfine:hyperfine da65:cc65
"$BUILD/tools/make_bench_inputs" "$WORK" 1000

write_da65_info
cat >"$WORK/da65-batch.sh" <<SCRIPT
#!/usr/bin/env bash
mkdir -p "$WORK/out-da65"
for f in "$WORK"/batch/*; do
    name=\${f##*/}
    case \$name in
        eO.*) info="$WORK/e.info" ;;
        *) info="$WORK/base.info" ;;
    esac
    da65 -i "\$info" -o "$WORK/out-da65/\$name.s" "\$f"
done
SCRIPT
chmod +x "$WORK/da65-batch.sh"

cd "$WORK"
hyperfine --warmup 2 --min-runs 5 --style basic --export-markdown "$WORK/table.md" \
    -n "vo list, 16 KiB" "$VO list O.DENSE16" \
    -n "da65, 16 KiB" "da65 -i base.info -o /dev/null O.DENSE16" \
    -n "vo list, 64 KiB" "$VO list O.DENSE64" \
    -n "da65, 64 KiB" "da65 -i base.info -o /dev/null O.DENSE64" \
    -n "vo list --out-dir, 1,000 files" "rm -rf out-vo && $VO list --out-dir out-vo batch" \
    -n "da65, 1,000 runs" "rm -rf out-da65 && ./da65-batch.sh"
echo
cat "$WORK/table.md"

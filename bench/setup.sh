# Shared set-up of the comparison scripts: installs the commands they need
# (only those missing), builds vo and the benchmark inputs' generator in a
# Release build, and writes the inputs into a scratch folder. Sourced, not
# run; sets ROOT, BUILD, WORK and VO.
#
#   bench_setup BUILD_DIR COMMAND:PACKAGE...

bench_setup() {
    ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    BUILD=$(realpath "${1:-$ROOT/build-bench}")
    shift
    local jobs=${VO_JOBS:-2}
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT

    local missing=() need
    for need in "$@"; do
        command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need##*:}")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi

    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVO_BUILD_APP=OFF -DVO_BUILD_TESTS=OFF \
        -DVO_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD" -j "$jobs" --target vo make_bench_inputs >/dev/null
    VO=$BUILD/vo
}

# The info files that tell da65 where each variant loads (base.info, e.info
# in WORK), that the 240-byte header is data, and that the rest is code.
write_da65_info() {
    cat >"$WORK/base.info" <<'INFO'
GLOBAL { STARTADDR $5AC0; CPU "6502"; };
RANGE { START $5AC0; END $5BAF; TYPE ByteTable; };
INFO
    cat >"$WORK/e.info" <<'INFO'
GLOBAL { STARTADDR $4990; CPU "6502"; };
RANGE { START $4990; END $4A7F; TYPE ByteTable; };
INFO
}

# a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Prints the head of a Markdown table: a column for each title, the first
# left-aligned and the others right-aligned; the titles after "--" only when
# OTHER names another vo to count beside this one.
table_head() {
    local header="|" rule="|" title
    for title in "$@"; do
        if [ "$title" = -- ]; then
            [ -n "${OTHER:-}" ] || break
            continue
        fi
        header+=" $title |"
        if [ "$rule" = "|" ]; then rule+=":---|"; else rule+="---:|"; fi
    done
    echo "$header"
    echo "$rule"
}

#!/usr/bin/env bash
# cmake --install puts vo with its man page and bash completion, and the
# window with its desktop entry, below the prefix; the man page renders and
# the completion completes.
# Usage: install_test.sh BUILD_DIR WITH_WINDOW(0|1) SOURCE_DIR
set -euo pipefail
build=$1
with_window=$2
source_dir=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/vo share/man/man1/vo.1 share/bash-completion/completions/vo)
if [ "$with_window" = 1 ]; then
    expected+=(bin/vodecoder share/applications/vodecoder.desktop
        share/icons/hicolor/scalable/apps/vodecoder.svg share/mime/packages/vodecoder.xml)
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "cmake --install did not write $file"
done
[ -x "$prefix/bin/vo" ] || fail "bin/vo is not executable"
"$prefix/bin/vo" --version | grep -q '^vo ' || fail "the installed vo does not run"

# The man page renders without a warning, with every command in it.
man_page=$prefix/share/man/man1/vo.1
warnings=$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about vo.1: $warnings"
rendered=$(MANWIDTH=100 man -l "$man_page" 2>&1)
for command in list tokenise convert ls check put extract help; do
    grep -q "vo $command" <<<"$rendered" || fail "the man page does not show vo $command"
done

if [ "$with_window" = 1 ]; then
    desktop=$prefix/share/applications/vodecoder.desktop
    grep -qx 'Exec=vodecoder %f' "$desktop" || fail "the desktop entry does not start vodecoder"
    grep -qx 'Icon=vodecoder' "$desktop" || fail "the desktop entry names no icon"
    # Every file type the entry opens is one the window reads, and the
    # kit's own types are defined by the package installed beside it.
    mime=$prefix/share/mime/packages/vodecoder.xml
    for type in application/x-vardek-token application/x-vardek-object \
        application/x-vardek-disc-image; do
        grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
        grep -q "type=\"$type\"" "$mime" || fail "no file type $type is installed"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    fi
fi

# Completion: COMP_WORDS as bash fills them (split at colons too), the line
# typed so far, and what _vo offers.
complete_words() {
    local cword=$1
    shift
    (cd "$source_dir" && PATH=$prefix/bin:$PATH bash -c '
        source "$0"
        COMP_WORDS=("${@:3}"); COMP_CWORD=$1; COMP_LINE=$2; COMP_POINT=${#COMP_LINE}
        _vo; echo "${COMPREPLY[*]}"' \
        "$prefix/share/bash-completion/completions/vo" "$cword" "$line" "$@")
}
line=
check_completion() {
    local expected=$1
    shift
    local line=${line:-"${*:2}"}
    local got
    got=$(complete_words "$@")
    [ "$got" = "$expected" ] || fail "completing '$*' gave '$got', not '$expected'"
}
check_completion "list ls lock" 1 vo l
check_completion "40 80" 3 vo new --tracks ""
check_completion "T eT O eO" 3 vo list --as ""
check_completion "ssd dsd" 3 vo ls --as ""
check_completion "--out-dir --as --force --help" 2 vo convert --
check_completion "tokenise" 2 vo help to
line="vo list samples/GAMES.ssd:T" check_completion "T.GAME" 4 vo list samples/GAMES.ssd : T
line="vo convert samples/GAMES.dsd:1:" \
    check_completion '$.eO.GAME $.eT.GAME' 6 vo convert samples/GAMES.dsd : 1 : ""
echo "install: all files in place; the man page renders; completion completes"

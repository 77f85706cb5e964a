#!/usr/bin/env bash
# Runs one whole-program case and compares everything it did, byte for byte.
#
#   run_case.sh TOOL CASE
#
# TOOL runs in an empty folder (seeded from CASE.before/ when it exists) with
# the arguments of CASE.args, a shell fragment that may also redirect, and
# CASE.in on standard input. Standard output, standard error and the exit code
# must equal CASE.out, CASE.err and CASE.rc (absent: empty, empty, 0), and the
# folder afterwards must hold exactly the files of CASE.files/ (absent: none).
set -u
tool=$1
case $tool in */*) tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool") ;; esac
case=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
[ -d "$case.before" ] && cp -R "$case.before/." "$work/run/"
cd "$work/run" || exit 1

args=$(cat "$case.args" 2>/dev/null)
eval "\"\$tool\" $args" <"$case.in" >"$work/stdout" 2>"$work/stderr"
rc=$?

status=0
compare() {
    local expected=$1 actual=$2 what=$3
    if [ -f "$expected" ]; then
        cmp -s "$expected" "$actual" && return
        echo "$what differs (expected, then actual):"
    else
        [ -s "$actual" ] || return
        echo "$what should be empty:"
        expected=/dev/null
    fi
    diff <(xxd "$expected") <(xxd "$actual") | head -n 20
    status=1
}
compare "$case.out" "$work/stdout" "standard output"
compare "$case.err" "$work/stderr" "standard error"

expected_rc=$(cat "$case.rc" 2>/dev/null || echo 0)
if [ "$rc" != "$expected_rc" ]; then
    echo "exit code $rc, expected $expected_rc"
    status=1
fi

if [ -d "$case.files" ]; then
    diff -r "$case.files" . || status=1
elif [ -n "$(ls -A)" ]; then
    echo "files left that the case does not expect:"
    ls -lA
    status=1
fi
exit $status

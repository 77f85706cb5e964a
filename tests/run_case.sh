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
#
# For another platform's build (tests/windows/), three variables adapt a run:
# VELK_TOOL_RUNNER is a program that runs TOOL (such as wine); with
# VELK_CRLF_OUTPUT=1 every LF of CASE.out and CASE.err is expected as CR LF;
# VELK_CASE_OVERRIDES is a folder whose TOOL/NAME.out, .err, .rc and .files/
# replace those of the case, taken exactly as they are.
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
eval "${VELK_TOOL_RUNNER:+\"\$VELK_TOOL_RUNNER\" }\"\$tool\" $args" <"$case.in" >"$work/stdout" 2>"$work/stderr"
rc=$?

override=
if [ -n "${VELK_CASE_OVERRIDES:-}" ]; then
    override=$VELK_CASE_OVERRIDES/$(basename "$(dirname "$case")")/$(basename "$case")
fi
# The name of the expected file of a kind (.out, .err, .rc, .files).
expectation() {
    local kind=$1
    if [ -n "$override" ] && [ -e "$override$kind" ]; then
        echo "$override$kind"
    elif [ -n "${VELK_CRLF_OUTPUT:-}" ] && [ -f "$case$kind" ] && [[ $kind == .out || $kind == .err ]]; then
        sed -z 's/\n/\r\n/g' "$case$kind" >"$work/expected$kind"
        echo "$work/expected$kind"
    else
        echo "$case$kind"
    fi
}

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
compare "$(expectation .out)" "$work/stdout" "standard output"
compare "$(expectation .err)" "$work/stderr" "standard error"

expected_rc=$(cat "$(expectation .rc)" 2>/dev/null || echo 0)
if [ "$rc" != "$expected_rc" ]; then
    echo "exit code $rc, expected $expected_rc"
    status=1
fi

expected_files=$(expectation .files)
if [ -d "$expected_files" ]; then
    diff -r "$expected_files" . || status=1
elif [ -n "$(ls -A)" ]; then
    echo "files left that the case does not expect:"
    ls -lA
    status=1
fi
exit $status

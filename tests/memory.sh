#!/usr/bin/env bash
# Bounded memory: every tool on 200 MB of input, as one line without a line
# end and as ordinary lines, must stay under 8 MiB of peak resident memory.
# The inputs are made on the fly and reach the tools through pipes; the
# pages of bin2velk --text-pages, which read an ordinary file twice, are
# made from a file.
#
#   memory.sh BIN_DIR FAULT_RUNNER [sanitized|optimised] TOOL...
#
# Every TOOL must have a measurement below. Under the sanitizers the figure
# means nothing: the test is skipped (77).
set -u
# "generator | measure ..." keeps what measure records: its failures too.
shopt -s lastpipe
bin=$1
runner=$2
if [ "${3-}" = sanitized ]; then
    echo "memory figures mean nothing under the sanitizers: skipped"
    exit 77
fi
shift 3
tools=("$@")
LIMIT_KIB=8192
SIZE=200000000
. "$(dirname "$0")/lib.sh"
measured=" "

# measure NAME WANTED_RC COMMAND...: runs COMMAND on standard input and checks
# its exit code and its peak resident memory.
measure() {
    local name=$1 wanted_rc=$2
    shift 2
    "$runner" --max-rss "$work/rss" -- "$@" >/dev/null 2>"$work/err"
    local rc=$?
    local rss
    rss=$(cat "$work/rss")
    printf '%-40s %6s KiB\n' "$name" "$rss"
    measured+="$(basename "$1") "
    if [ "$rc" != "$wanted_rc" ]; then
        fail "$name: exit code $rc, expected $wanted_rc: $(head -c 200 "$work/err")"
    fi
    if [ "$rss" -ge $LIMIT_KIB ]; then
        fail "$name: $rss KiB, the limit is $LIMIT_KIB KiB"
    fi
}

# Letters without a line end; lines of code text as velkcheck writes them;
# a listing as bin2velk prints it.
one_line() {
    yes ITIY | tr -d '\n' | head -c $SIZE
}
code_lines() {
    yes 'RTYU IDFG HJKC VBNM RTYU IDFG ' | head -n $((SIZE / 31))
}
listing() {
    head -c $((SIZE / 46 * 12)) /dev/zero | "$bin/bin2velk"
}

one_line | measure "velk2bin, one line" 0 "$bin/velk2bin" /dev/null
code_lines | measure "velk2bin, code lines" 0 "$bin/velk2bin" /dev/null
one_line | measure "velkcheck, one line" 0 "$bin/velkcheck"
listing | measure "velkcheck, listing lines" 0 "$bin/velkcheck"
one_line | measure "bin2velk, one line" 0 "$bin/bin2velk"
code_lines | measure "bin2velk, code lines" 0 "$bin/bin2velk"
truncate -s $SIZE "$work/zeros"
measure "bin2velk --text-pages, a file" 0 "$bin/bin2velk" --text-pages "$work/zeros" </dev/null
# FIXED is a regular file: velkfix refuses a device.
one_line | measure "velkfix, one line" 2 "$bin/velkfix" -o "$work/fixed"
listing | measure "velkfix, listing lines" 0 "$bin/velkfix" -o "$work/fixed"
rm -f "$work/fixed"
# velktype holds the lines of FILE, read from a terminal; here only its
# refusal of a stream is measured.
measure "velktype, not a terminal" 1 "$bin/velktype" "$work/typed" </dev/null
# velkscan holds its pages whole and one engine a core with its model, so
# it is no stream: one small page must stay within the engine's own room.
page=$(dirname "$0")/cases/velkscan/a-page-from-standard-input-verified-by-its-header.in
if [[ " ${tools[*]} " == *" velkscan "* ]]; then
    LIMIT_KIB=$((64 * 1024))
    measure "velkscan, one small page" 0 "$bin/velkscan" <"$page"
fi
for tool in "${tools[@]}"; do
    [[ $measured == *" $tool "* ]] || fail "$tool has no measurement"
done
end_tests

#!/usr/bin/env bash
# One velktype session as a person types it, in a pseudo-terminal: the
# keystrokes of CASE.keys (tests/type_session.py), FILE seeded from
# CASE.before when it exists. What the screen showed must equal CASE.screen
# and FILE afterwards CASE.file, byte for byte.
#
#   type_case.sh VELKTYPE CASE EDITING
#
# EDITING is the build's line editing, ON with libedit; the keystrokes
# mend lines with its keys, so without it the case is skipped (77), as it
# is without python3.
set -u
program=$1
case=$2
editing=$3
test_subject=velktype.$(basename "$case")
. "$(dirname "$0")/lib.sh"
if [ "$editing" != ON ] && [ "$editing" != 1 ] && [ "$editing" != TRUE ]; then
    echo "velktype is built without libedit: skipped"
    exit 77
fi
if ! command -v python3 >/dev/null; then
    echo "no python3 to drive the terminal: skipped"
    exit 77
fi
[ -f "$case.before" ] && cp "$case.before" "$work/typed.txt"
python3 "$(dirname "$0")/type_session.py" "$program" "$case.keys" "$work" || fail "the keystrokes did not run"
checks=$((checks + 1))
cmp -s "$case.screen" "$work/screen" ||
    fail "the screen differs from $case.screen: $(diff "$case.screen" "$work/screen" | head -n 20)"
checks=$((checks + 1))
cmp -s "$case.file" "$work/typed.txt" ||
    fail "FILE differs from $case.file: $(diff "$case.file" "$work/typed.txt" | head -n 20)"
end_tests

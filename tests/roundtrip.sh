#!/usr/bin/env bash
# The round trip on random files of many lengths: bin2velk | velkcheck |
# velk2bin gives back the bytes and the zero padding of the last line, every
# line checks good, and every tool ends with 0. Also: a closed pipe ends
# bin2velk quietly by SIGPIPE.
#
#   roundtrip.sh BIN_DIR
set -u
bin=$1
. "$(dirname "$0")/lib.sh"

for length in 0 1 11 12 13 24 4099 65537 5000003; do
    head -c "$length" /dev/urandom >"$work/in"
    padding=$(( (12 - length % 12) % 12 ))
    lines=$(( (length + 11) / 12 ))
    "$bin/bin2velk" <"$work/in" 2>"$work/note" | "$bin/velkcheck" | tee "$work/code" | "$bin/velk2bin" "$work/out" >"$work/reports"
    codes="${PIPESTATUS[*]}"
    [ "$codes" = "0 0 0 0" ] || fail "length $length: exit codes $codes"
    [ "$(grep -c '^>' "$work/code")" = 0 ] || fail "length $length: velkcheck marked lines, first: $(grep -m 1 '^>' "$work/code")"
    [ "$(wc -l <"$work/code")" = "$lines" ] || fail "length $length: $(wc -l <"$work/code") lines, expected $lines"
    [ -s "$work/reports" ] && fail "length $length: velk2bin reported: $(head -n 1 "$work/reports")"
    { cat "$work/in"; head -c "$padding" /dev/zero; } | cmp -s - "$work/out" || fail "length $length: bytes differ"
    if [ "$padding" = 0 ]; then
        expected_note=""
    else
        unit=bytes
        [ "$padding" = 1 ] && unit=byte
        input_unit=bytes
        [ "$length" = 1 ] && input_unit=byte
        expected_note="bin2velk: last line padded with $padding zero $unit (input is $length $input_unit)"
    fi
    [ "$(cat "$work/note")" = "$expected_note" ] || fail "length $length: note '$(cat "$work/note")'"
    # The same listing whether the file is named or on standard input.
    "$bin/bin2velk" "$work/in" 2>/dev/null | "$bin/velkcheck" | cmp -s - "$work/code" \
        || fail "length $length: FILE and standard input give different listings"
done

# A reader that goes away ends bin2velk by SIGPIPE, without a message.
"$bin/bin2velk" "$work/in" 2>"$work/err" | head -c 1 >/dev/null
code=${PIPESTATUS[0]}
[ "$code" = 141 ] || fail "closed pipe: exit code $code, expected 141 (SIGPIPE)"
[ -s "$work/err" ] && fail "closed pipe: message $(cat "$work/err")"
end_tests

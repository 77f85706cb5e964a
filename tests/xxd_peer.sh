#!/usr/bin/env bash
# A check against a hex dumper that shares no code with ours: xxd's hex
# digits mapped to code letters decode with velk2bin to the original bytes,
# and are the letters of bin2velk's listing.
#
#   xxd_peer.sh BIN_DIR
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
hex_to_code() { tr 0123456789abcdef RTYUIDFGHJKCVBNM; }

for length in 0 1 29 30 31 4096 1000003; do
    head -c "$length" /dev/urandom >"$work/in"
    xxd -p "$work/in" | hex_to_code | "$bin/velk2bin" "$work/out" >"$work/reports"
    codes="${PIPESTATUS[*]}"
    [ "$codes" = "0 0 0" ] || fail "length $length: exit codes $codes"
    [ -s "$work/reports" ] && fail "length $length: velk2bin reported: $(head -n 1 "$work/reports")"
    cmp -s "$work/in" "$work/out" || fail "length $length: velk2bin gave other bytes"
done

# bin2velk's groups are xxd's hex, 12 bytes to a line, in code letters.
head -c 120000 /dev/urandom >"$work/in"
xxd -p -c 12 "$work/in" | hex_to_code >"$work/expected"
"$bin/bin2velk" "$work/in" | cut -d ' ' -f 2-7 | tr -d ' ' >"$work/letters"
cmp -s "$work/expected" "$work/letters" || fail "bin2velk's letters differ from xxd's hex"
end_tests

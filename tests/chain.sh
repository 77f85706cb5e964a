#!/usr/bin/env bash
# The chain on the shipped example: the typed listing has exactly its two
# typing errors marked, and the clean listing decodes to the original file.
set -u
bin=$1
examples=$2
. "$(dirname "$0")/lib.sh"

"$bin/velkcheck" <"$examples/listing-typed.txt" | grep '^>' | cut -c2-5 >"$work/bad"
printf '1009\n1017\n' | cmp -s - "$work/bad" || fail "marked lines: $(tr '\n' ' ' <"$work/bad")"

"$bin/velkcheck" <"$examples/listing.txt" >"$work/code" || status=1
grep -q '^>' "$work/code" && fail "the clean listing has bad lines"
"$bin/velk2bin" "$work/out.bin" <"$work/code" || fail "velk2bin failed"
cmp "$work/out.bin" "$examples/message.txt" || status=1
end_tests

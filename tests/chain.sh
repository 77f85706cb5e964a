#!/usr/bin/env bash
# The chain on the shipped example: the typed listing has exactly its two
# typing errors marked, and the clean listing decodes to the original file.
set -u
bin=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$bin/velkcheck" <"$examples/listing-typed.txt" | grep '^>' | cut -c2-5 >"$work/bad"
printf '1009\n1017\n' | cmp -s - "$work/bad" || { echo "marked lines:"; cat "$work/bad"; status=1; }

"$bin/velkcheck" <"$examples/listing.txt" >"$work/code" || status=1
grep -q '^>' "$work/code" && { echo "the clean listing has bad lines"; status=1; }
"$bin/velk2bin" "$work/out.bin" <"$work/code" || { echo "velk2bin failed"; status=1; }
cmp "$work/out.bin" "$examples/message.txt" || status=1
exit $status

#!/usr/bin/env bash
# The repair chain: velkfix, given the listing's check, mends a typed listing
# with typos and a line typed twice, the repaired listing passes velkcheck
# without a mark, and velk2bin turns it into the original file.
#
#   repair_chain.sh BIN_DIR TYPED_LISTING ORIGINAL_FILE
set -u
bin=$1
typed=$2
original=$3
. "$(dirname "$0")/lib.sh"

check=$("$bin/bin2velk" --check "$original" 2>&1 >/dev/null | sed -n 's/.* check //p')
"$bin/velkfix" --check "$check" -o "$work/fixed.txt" "$typed" >"$work/report" ||
    fail "velkfix failed: $(cat "$work/report")"
"$bin/velkcheck" <"$work/fixed.txt" >"$work/code" || status=1
if grep '^>' "$work/code"; then
    echo "the repaired listing still has bad lines"
    status=1
fi
"$bin/velk2bin" "$work/out.bin" <"$work/code" || fail "velk2bin failed"
cmp "$work/out.bin" "$original" || status=1
end_tests

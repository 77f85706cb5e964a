#!/usr/bin/env bash
# Pages in two columns read back: bin2velk --pdf --columns 2 of a sample
# whose second page fills its right column in part, rasterised at 300 dpi
# and read by velkscan, come back verified as the sample's bytes, the text
# read in the listing's order with the right column's parity lines (7 to
# 12) after its lines.
#
#   scan_columns.sh BIN_DIR SAMPLE
#
# Skips (77) when velkscan is not built, or pdftoppm or bin2velk's --pdf is
# missing.
set -u
bin=$1
sample=$2
test_subject=velkscan
. "$(dirname "$0")/lib.sh"
cd "$work" || exit 1
if [ ! -x "$bin/velkscan" ] || ! command -v pdftoppm >/dev/null; then
    echo "skipped: velkscan or pdftoppm is missing"
    exit 77
fi
# 2448 bytes: 120 lines on the first page, 60 and 24 on the second.
{ cat "$sample"; head -c 448 "$sample"; } >sample.bin
if ! "$bin/bin2velk" --pdf --columns 2 --check sample.bin >pages.pdf 2>notes; then
    echo "skipped: $(cat notes)"
    exit 77
fi
check=$(sed -n 's/.*, check \([A-Z ]*\)$/\1/p' notes)
pdftoppm -r 300 -gray -png pages.pdf page || fail "pdftoppm failed"

"$bin/velkscan" -o fixed.txt --text scanned.txt page-*.png >report
scan_status=$?
checks=$((checks + 1))
[ $scan_status -eq 0 ] || fail "velkscan ended with $scan_status: $(tail -n 1 report)"
checks=$((checks + 1))
grep -q "^check $check matches" report || fail "the check $check is not verified: $(tail -n 2 report)"
checks=$((checks + 1))
"$bin/velkcheck" <fixed.txt | "$bin/velk2bin" copy.bin && head -c 2448 copy.bin | cmp -s - sample.bin ||
    fail "the bytes differ from the sample's"
# The text read in runs: each page's header, its left column, parity lines
# 1 to 6, its right column and parity lines 7 to 12.
checks=$((checks + 1))
order=$(awk '
    function flush() { if (kind != "") printf "%s%s%s ", kind, first, last != first ? "-" last : ""; kind = "" }
    /^VBNM / { flush(); printf "h%s ", $2; next }
    /^MNBV / { value = $3 + 0; if (kind != "p" || value != last + 1) { flush(); kind = "p"; first = value } last = value; next }
    /^[0-9]+ / { value = $1 + 0; if (kind != "n" || value != last + 1) { flush(); kind = "n"; first = value } last = value }
    END { flush() }' scanned.txt)
[ "$order" = "h1 n1000-1059 p1-6 n1060-1119 p7-12 h2 n1120-1179 p1-6 n1180-1203 p7-12 " ] ||
    fail "the text read is not in the listing's order: $order"
end_tests

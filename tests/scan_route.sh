#!/usr/bin/env bash
# The paper route end to end: bin2velk's pages, rasterised at 300 dpi,
# degraded as a copy on an office scanner (turned a little, blurred, noisy),
# read and mended with the check of the page headers by velkscan where it is
# built (else read by the tesseract command line and mended by velkfix),
# decoded and cut to the length the headers give; the bytes must be the
# original's.
#
#   scan_route.sh BIN_DIR SAMPLE
#
# Skips (77) only when pdftoppm, ImageMagick or (without velkscan) tesseract
# is not installed; a bin2velk without --pdf beside them is a failure.
set -u
bin=$1
sample=$2
scanner=
[ -x "$bin/velkscan" ] && scanner=$bin/velkscan
missing=
readers=pdftoppm
[ -n "$scanner" ] || readers="tesseract pdftoppm"
for program in $readers; do
    command -v "$program" >/dev/null || missing="$missing $program"
done
magick=
for candidate in magick convert-im6.q16 convert; do
    if "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
        magick=$candidate
        break
    fi
done
[ -n "$magick" ] || missing="$missing ImageMagick"
if [ -n "$missing" ]; then
    echo "skipped: not installed:$missing (tests/packages.sh installs them)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() {
    echo "$*"
    exit 1
}

"$bin/bin2velk" --pdf --check "$sample" >pages.pdf 2>notes ||
    fail "bin2velk --pdf failed: $(cat notes)"
check=$(sed -n 's/.*, check \([A-Z ]*\)$/\1/p' notes)
[ -n "$check" ] || fail "no check in bin2velk's notes: $(cat notes)"
pdftoppm -r 300 -gray -png pages.pdf page || fail "pdftoppm failed"

whitelist="RTYUIDFGHJKCVBNM0123456789 "
for page in page-*.png; do
    # One thread: ImageMagick's noise differs from run to run otherwise.
    MAGICK_THREAD_LIMIT=1 "$magick" "$page" -seed 13 -rotate 0.8 -blur 0x1.2 -attenuate 0.5 +noise Gaussian "scan-$page" ||
        fail "ImageMagick failed on $page"
    [ -n "$scanner" ] && continue
    (OMP_THREAD_LIMIT=1 tesseract "scan-$page" - --psm 6 -c tessedit_char_whitelist="$whitelist" \
        >"$page.txt" 2>"$page.err" || fail "tesseract failed: $(cat "$page.err")") &
done
wait
if [ -n "$scanner" ]; then
    "$scanner" -o fixed.txt --text scanned.txt scan-page-*.png >report
    status=$?
    tool=velkscan
else
    cat page-*.png.txt >scanned.txt
    "$bin/velkfix" -o fixed.txt scanned.txt >report
    status=$?
    tool=velkfix
fi
pages=$(ls page-*.png | wc -l)
[ "$(grep -c '^VBNM' scanned.txt)" -eq "$pages" ] || fail "not every page header was read"
cat report
[ $status -eq 0 ] || fail "$tool ended with $status"
grep -q "^check $check matches" report || fail "$tool did not verify the check $check of bin2velk"
bytes=$(sed -n "s/^check $check .*(\([0-9]*\) bytes,.*/\1/p" report)
[ "$bytes" = "$(wc -c <"$sample")" ] || fail "the headers give $bytes bytes"
"$bin/velkcheck" <fixed.txt | "$bin/velk2bin" copy.bin || fail "velkcheck | velk2bin failed"
head -c "$bytes" copy.bin | cmp - "$sample" || fail "the bytes differ from the original"

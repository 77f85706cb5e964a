#!/usr/bin/env bash
# bin2velk's check and velkfix's agree: for inputs of several lengths, the
# check in bin2velk's note verifies its listing in velkfix, and the page
# headers of its PDF (read back as text) give velkfix the same check.
#
#   check_chain.sh BIN_DIR
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
for length in 0 1 11 12 13 100 2000; do
    head -c "$length" /dev/urandom >input.bin
    "$bin/bin2velk" --check input.bin >listing.txt 2>notes
    check=$(sed -n 's/.*, check \([A-Z ]*\)$/\1/p' notes)
    if ! "$bin/velkfix" --check "$check" listing.txt | grep -q "^check $check matches: the listing is verified"; then
        echo "$length bytes: velkfix does not verify bin2velk's check $check"
        status=1
    fi
    if command -v pdftotext >/dev/null && "$bin/bin2velk" --pdf input.bin >pages.pdf 2>/dev/null; then
        pdftotext -layout pages.pdf pages.txt
        report=$("$bin/velkfix" pages.txt)
        if ! grep -q "^check $check matches: the listing is verified ($length byte" <<<"$report"; then
            echo "$length bytes: the page headers do not give bin2velk's check $check and length:"
            echo "$report"
            status=1
        fi
    fi
done
exit $status

#!/usr/bin/env bash
# velkscan's readers: the pages of a PDF read by one worker a core give the
# same report, text and repaired listing as one reader on one core, in the
# pages' order; without the engine's model, one line says so and the exit
# code is 3, on one core or many; and a worker that cannot hand back what it
# read (no file may grow) stops the run with one line and 3, not a listing
# with its pages missing.
#
#   scan_readers.sh BIN_DIR SAMPLE
#
# Skips (77) when velkscan is not built, it reads no PDF, taskset is missing
# or bin2velk has no --pdf.
set -u
bin=$1
sample=$2
test_subject=velkscan
. "$(dirname "$0")/lib.sh"
cd "$work" || exit 1
if [ ! -x "$bin/velkscan" ] || ! command -v taskset >/dev/null; then
    echo "skipped: velkscan or taskset is missing"
    exit 77
fi
if ! "$bin/bin2velk" --pdf "$sample" >pages.pdf 2>notes; then
    echo "skipped: $(cat notes)"
    exit 77
fi
# Three pages, so that several workers read a share each.
"$bin/velkscan" --text all.txt -o all-fixed.txt pages.pdf >all.out 2>all.err
all_rc=$?
if grep -q "poppler" all.err; then
    echo "skipped: this velkscan reads no PDF"
    exit 77
fi
taskset -c 0 "$bin/velkscan" --text one.txt -o one-fixed.txt pages.pdf >one.out 2>one.err
one_rc=$?
checks=$((checks + 1))
[ $all_rc = 0 ] && [ $one_rc = 0 ] || fail "exit codes $all_rc (every core) and $one_rc (one core), not 0"
for kind in out err txt; do
    checks=$((checks + 1))
    cmp -s all.$kind one.$kind || fail "every core and one core give different $kind"
done
checks=$((checks + 1))
cmp -s all-fixed.txt one-fixed.txt || fail "every core and one core repair differently"
checks=$((checks + 1))
[ "$(grep -c '^VBNM' all.txt)" = 3 ] && [ "$(grep '^VBNM' all.txt | cut -d' ' -f2 | tr '\n' ' ')" = "1 2 3 " ] ||
    fail "the pages' headers are not read in their order"

expected="velkscan: cannot start the OCR engine: no English model (tesseract-ocr-eng)"
for cores in 0 0-3; do
    checks=$((checks + 1))
    TESSDATA_PREFIX=$work/none taskset -c $cores "$bin/velkscan" pages.pdf >none.out 2>none.err
    rc=$?
    [ $rc = 3 ] && [ ! -s none.out ] && [ "$(grep -c '^velkscan:' none.err)" = 1 ] &&
        grep -qxF "$expected" none.err || fail "without a model on cores $cores: exit $rc, $(cat none.err)"
done
# On one core the pages are read in velkscan's own process.
[ "$(nproc)" -gt 1 ] || end_tests
checks=$((checks + 1))
(
    ulimit -f 0
    trap '' XFSZ
    exec "$bin/velkscan" pages.pdf
) 2>&1 | cat >stopped.out
rc=${PIPESTATUS[0]}
[ $rc = 3 ] && [ "$(cat stopped.out)" = "velkscan: cannot read pages.pdf: a temporary file could not be written" ] ||
    fail "a worker that cannot write: exit $rc, $(cat stopped.out)"
end_tests

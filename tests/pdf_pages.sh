#!/usr/bin/env bash
# bin2velk --pdf as a user runs it: standard input that cannot be read twice
# is kept in a temporary file of TMPDIR that nothing outlives, a TMPDIR that
# cannot take it is one line, a line of progress shows at a terminal only,
# every header line has its legend, which names the file whole, and the
# face of the pages is named when it is a fallback and refused when it is
# not monospaced. Faces are narrowed with a fontconfig file of one
# folder.
#
#   pdf_pages.sh BIN_DIR
#
# Skips (77) when this bin2velk has no --pdf.
set -u
bin=$1
test_subject=bin2velk
. "$(dirname "$0")/lib.sh"
cd "$work" || exit 1
if ! "$bin/bin2velk" --pdf </dev/null >/dev/null 2>notes; then
    echo "skipped: $(cat notes)"
    exit 77
fi

# expect NAME WANTED_RC WANTED_ERR: the run's exit code and standard error,
# kept in rc and err.
expect() {
    checks=$((checks + 1))
    [ "$(cat rc)" = "$2" ] || fail "$1: exit code $(cat rc), expected $2"
    [ "$(cat err)" = "$3" ] || fail "$1: standard error differs: $(cat err)"
}

mkdir tmp
head -c 100000 /dev/zero >input.bin
"$bin/bin2velk" --check input.bin >/dev/null 2>listing-notes
head -c 100000 /dev/zero | TMPDIR=$work/tmp "$bin/bin2velk" --pdf --check >pages.pdf 2>err
echo $? >rc
expect "a pipe kept in TMPDIR" 0 "$(cat listing-notes)"
checks=$((checks + 1))
[ "$(head -c 5 pages.pdf)" = "%PDF-" ] && tail -c 7 pages.pdf | grep -q '%%EOF' || fail "a pipe: no whole PDF"
[ -z "$(ls -A tmp)" ] || fail "a pipe: the temporary file is left in TMPDIR: $(ls -A tmp)"

printf x | TMPDIR=$work/missing "$bin/bin2velk" --pdf >out 2>err
echo $? >rc
expect "a TMPDIR that is not there" 3 "bin2velk: cannot keep the input to read it again: No such file or directory"
[ -s out ] && fail "a TMPDIR that is not there: a PDF was written"

# At a terminal, pages that take more than a second show their progress
# on one line, cleared at the end: the reader of the PDF waits two seconds,
# and the PDF of random bytes is too large for the pipe to take meanwhile.
head -c 72000 /dev/urandom >pages.bin
if command -v script >/dev/null; then
    script -qec "'$bin/bin2velk' --pdf pages.bin | (sleep 2; cat >/dev/null)" /dev/null >screen </dev/null
    checks=$((checks + 1))
    grep -q $'\rbin2velk: page [0-9]* of 100' screen || fail "no line of progress at a terminal: $(cat -v screen)"
    [ "$(tail -c 1 screen)" = $'\r' ] || fail "the line of progress is not cleared: $(cat -v screen)"
fi
"$bin/bin2velk" --pdf pages.bin 2>err | (sleep 2; cat >/dev/null)
echo 0 >rc
expect "no terminal" 0 ""

# Every page's header line is followed by its legend, which names the
# fields and gives the file name whole where the header's 74 characters
# would leave it no room; the header line carries the fields alone.
name=notes-2026.bin
head -c 100000 /dev/urandom >"$name"
if command -v pdftotext >/dev/null && "$bin/bin2velk" --pdf "$name" >named.pdf 2>/dev/null; then
    pdftotext -layout named.pdf named.txt
    legend="fields: page, pages, first line, last line, bytes, file check, page check, sum file: $name"
    checks=$((checks + 1))
    [ "$(grep -c $'^\f\\?VBNM ' named.txt)" = 139 ] || fail "the legend: not 139 header lines"
    [ "$(grep -A 1 $'^\f\\?VBNM ' named.txt | grep -cxF "$legend")" = 139 ] ||
        fail "the legend does not follow every header line: $(sed -n 2p named.txt)"
    grep $'^\f\\?VBNM ' named.txt | grep -qF "$name" && fail "the file name is in a header line"
    # A name longer than the line is cut where the line meets the margin.
    long=$(printf 'n%.0s' {1..200}).bin
    head -c 1 /dev/zero >"$long"
    "$bin/bin2velk" --pdf "$long" >long.pdf 2>/dev/null
    pdftotext -layout long.pdf long.txt
    checks=$((checks + 1))
    grep -qE '^fields: .* file: nnnnnnnnnn+\.\.\.$' long.txt || fail "a long name is not cut: $(sed -n 2p long.txt)"
fi

# fonts FOLDER FONT_FILE...: a fontconfig file whose only fonts are those.
fonts() {
    local folder=$1
    shift
    mkdir -p "$folder"
    [ $# -gt 0 ] && cp "$@" "$folder/"
    cat >"$folder.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$work/$folder</dir>
  <cachedir>$work/$folder-cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
}

fonts none
printf x | FONTCONFIG_FILE=$work/none.conf "$bin/bin2velk" --pdf >out 2>err
echo $? >rc
expect "no font at all" 1 "bin2velk: --pdf: no face found: fontconfig knows no font"
[ -s out ] && fail "no font at all: a PDF was written"

proportional=$(fc-list -f '%{file}\n' 'DejaVu Sans:style=Book' 2>/dev/null | grep -m 1 'DejaVuSans.ttf$')
if [ -n "$proportional" ]; then
    fonts proportional "$proportional"
    printf x | FONTCONFIG_FILE=$work/proportional.conf "$bin/bin2velk" --pdf >out 2>err
    echo $? >rc
    expect "a face that is not monospaced" 1 \
        "bin2velk: --pdf: no monospaced face installed: fontconfig offers DejaVu Sans Book"
    [ -s out ] && fail "a face that is not monospaced: a PDF was written"
fi

# fallback NAME NOTE FONT_FILE...: with those fonts alone the note names
# the face of the pages: "the pages are in NOTE".
fallback() {
    local name=$1 face=$2
    shift 2
    fonts "$name" "$@"
    printf 'x' | FONTCONFIG_FILE=$work/$name.conf "$bin/bin2velk" --pdf >out 2>err
    echo $? >rc
    expect "$name" 0 "bin2velk: the pages are in $face
bin2velk: last line padded with 11 zero bytes (input is 1 byte)"
    [ "$(head -c 5 out)" = "%PDF-" ] || fail "$name: no PDF"
}
font_file() {
    fc-list -f '%{file}\n' 2>/dev/null | grep -m 1 "/$1\$"
}
dejavu=$(font_file DejaVuSansMono-Bold.ttf)
liberation=$(font_file LiberationMono-Regular.ttf)
[ -n "$dejavu" ] && fallback "fontconfig's monospace face" \
    "DejaVu Sans Mono Bold, which reads back worst: install fonts-ocr-b or fonts-liberation" "$dejavu"
[ -n "$dejavu" ] && [ -n "$liberation" ] && fallback "the first fallback before fontconfig's face" \
    "Liberation Mono Regular: OCR-B is not installed (Debian package fonts-ocr-b)" "$dejavu" "$liberation"
end_tests

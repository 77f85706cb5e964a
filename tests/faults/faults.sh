#!/usr/bin/env bash
# The fault suite of one tool: full and closed outputs, a folder as input, bad
# file names, a read error after some input, a long input without a line end,
# random bytes, NUL, 0x1A and lone CR at every place, and CR LF split between
# two reads at every place. Every fault must give its documented message and
# exit code, and what was done before it must not be lost.
#
#   faults.sh TOOL BIN_DIR FAULT_RUNNER BIG_SIZE
#
# BIG_SIZE is the length of the long input in bytes (a multiple of 4).
set -u
# "generator | run ..." keeps the exit code that run stores.
shopt -s lastpipe
tool=$1
bin=$(cd "$2" && pwd)
runner=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
big=$4
test_subject=$tool
# A case of velkfix whose check settles a line, and that check.
settles=$(cd "$(dirname "$0")/../cases/velkfix" && pwd)/check-settles-ambiguous-lines
settled_check=$(sed -n 's/.*--check=\([A-Z]*\).*/\1/p' "$settles.args")
# A failing run leaves its inputs behind for a look.
KEEP_WORK_ON_FAILURE=1
. "$(dirname "$0")/../lib.sh"
cd "$work" || exit 1
export LC_ALL=C

# run NAME COMMAND...: runs it with standard output to out, standard error to
# err, the exit code in rc.
run() {
    "$@" >out 2>err
    rc=$?
}

# expect NAME RC [MESSAGE]: the last run ended with RC and wrote exactly the
# line MESSAGE (or nothing) to standard error.
expect() {
    local name=$1 want_rc=$2 message=${3-}
    checks=$((checks + 1))
    [ "$rc" = "$want_rc" ] || fail "$name: exit code $rc, expected $want_rc"
    if [ -n "$message" ]; then
        printf '%s\n' "$message" >expected_err
    else
        : >expected_err
    fi
    cmp -s expected_err err || fail "$name: standard error '$(head -c 300 err)', expected '$message'"
}

# same NAME EXPECTED ACTUAL: two files are equal byte for byte; EXPECTED may
# be - for standard input.
same() {
    if [ "$2" = - ]; then
        cat >expected_input
        set -- "$1" expected_input "$3"
    fi
    checks=$((checks + 1))
    cmp -s "$2" "$3" || fail "$1: $3 differs from $2: $(cmp "$2" "$3" 2>&1 | head -n 1)"
}

# is_prefix NAME SHORT LONG: SHORT is the start of LONG.
is_prefix() {
    local length
    length=$(wc -c <"$2")
    checks=$((checks + 1))
    head -c "$length" "$3" | cmp -s - "$2" || fail "$1: $2 is not the start of $3"
}

# The decoding of clean code text by another road: letters to hex digits.
reference_decode() {
    tr -d ' \n' | tr RTYUIDFGHJKCVBNM 0123456789abcdef | xxd -r -p
}

# A listing of count lines as bin2velk prints it, from line 1000 on.
make_listing() {
    head -c $(($1 * 12)) /dev/urandom | "$bin/bin2velk"
}

# insert_byte FILE POSITION BYTE_OCTAL: FILE with the byte inserted before
# POSITION.
insert_byte() {
    head -c "$2" "$1"
    printf "\\$3"
    tail -c +$(($2 + 1)) "$1"
}

# letters BYTES: that many code letters without any line end, from a
# pattern whose bytes are known: ITIY is the two bytes "AB".
letters() {
    yes ITIY | tr -d '\n' | head -c "$1"
}

# byte_at FILE POSITION: the byte at POSITION in hex, empty past the end.
byte_at() {
    tail -c +$(($2 + 1)) "$1" | head -c 1 | xxd -p
}

# check_closed_pipe NAME MESSAGE INPUT COMMAND...: with standard output a pipe
# whose reader is gone, SIGPIPE ends the command quietly; ignored, the write
# fails with MESSAGE.
check_closed_pipe() {
    local name=$1 message=$2 input=$3
    shift 3
    run "$runner" --closed-pipe -- "$@" <"$input"
    expect "$name, SIGPIPE" 141
    run "$runner" --closed-pipe --ignore-sigpipe -- "$@" <"$input"
    expect "$name, SIGPIPE ignored" 3 "$message"
}

# no_temporary_left NAME: velkfix has left no temporary file behind.
no_temporary_left() {
    checks=$((checks + 1))
    local left
    left=$(find . -name '.velk-*' | head -n 1)
    [ -z "$left" ] || fail "$1: the temporary file $left is left behind"
}

# with_strace COMMAND...: runs COMMAND under strace with the options in the
# array strace_options, as run does; a command that hangs ends after a minute.
# LeakSanitizer cannot work under ptrace, so a sanitized build leaves it out.
with_strace() {
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout 60 "$strace" -qq -o strace.log "${strace_options[@]}" -- "$@" >out 2>err
    rc=$?
}

# velk2bin ----------------------------------------------------------------

velk2bin_faults() {
    local v=$bin/velk2bin
    make_listing 40 | "$bin/velkcheck" >good
    reference_decode <good >good.bin
    { head -n 20 good; echo RA; tail -n 20 good; } >bad
    { head -n 20 good | reference_decode; printf '\377'; tail -n 20 good | reference_decode; } >bad.bin
    head -n 20 good | reference_decode >first.bin

    # Standard output full or closed: a report fails to go out, and the file
    # keeps every byte decoded before.
    "$v" out.bin <bad >/dev/full 2>err
    rc=$?
    expect "reports to /dev/full" 3 "velk2bin: write error: No space left on device"
    is_prefix "reports to /dev/full" out.bin bad.bin
    is_prefix "reports to /dev/full" first.bin out.bin
    "$v" out.bin <good >/dev/full 2>err
    rc=$?
    expect "nothing to report to /dev/full" 0
    same "nothing to report to /dev/full" good.bin out.bin

    run "$runner" --closed-pipe -- "$v" out.bin <bad
    expect "reports to a closed pipe, SIGPIPE" 141
    is_prefix "reports to a closed pipe, SIGPIPE" out.bin bad.bin
    run "$runner" --closed-pipe --ignore-sigpipe -- "$v" out.bin <bad
    expect "reports to a closed pipe, SIGPIPE ignored" 3 "velk2bin: write error: Broken pipe"
    is_prefix "reports to a closed pipe, SIGPIPE ignored" out.bin bad.bin
    is_prefix "reports to a closed pipe, SIGPIPE ignored" first.bin out.bin
    run "$runner" --closed-pipe -- "$v" out.bin <good
    expect "nothing to report to a closed pipe" 0
    same "nothing to report to a closed pipe" good.bin out.bin

    # The file itself full.
    run "$v" /dev/full <good
    expect "file on /dev/full" 3 "velk2bin: cannot write /dev/full: No space left on device"
    make_listing 2 | "$bin/velkcheck" | run "$v" /dev/full
    expect "a short file on /dev/full" 3 "velk2bin: cannot write /dev/full: No space left on device"

    # A read error after 20 lines.
    head -n 20 good >twenty
    run "$runner" --read-error twenty -- "$v" out.bin
    expect "read error after 20 lines" 3 "velk2bin: read error: Input/output error"
    same "read error after 20 lines" first.bin out.bin

    # One line of BIG_SIZE letters without a line end, into a FIFO so that
    # no big file is written.
    mkfifo big.bin
    cmp -s <(yes AB | tr -d '\n' | head -c $((big / 2))) big.bin &
    local reader=$!
    letters "$big" | run "$v" big.bin
    # Frees the reader, should velk2bin never have opened the FIFO.
    exec 3<>big.bin 3>&-
    wait $reader || fail "one long line: wrong bytes"
    expect "one long line" 0
    [ -s out ] && fail "one long line: reports $(head -c 100 out)"

    # NUL, lone CR and 0x1A at every place of two lines. A NUL or a lone CR
    # is a character like A that is no code letter; a CR before the LF joins
    # it; 0x1A ends the input there.
    head -n 2 good >two
    local length position
    length=$(wc -c <two)
    for ((position = 0; position <= length; ++position)); do
        insert_byte two $position 101 >with_a
        run "$v" a.bin <with_a
        mv out a.out
        insert_byte two $position 0 >with_nul
        run "$v" out.bin <with_nul
        expect "NUL at $position" 2
        tr A '\0' <a.out | cmp -s - out || fail "NUL at $position: reports differ from those for an A"
        same "NUL at $position" a.bin out.bin

        insert_byte two $position 15 >with_cr
        run "$v" out.bin <with_cr
        if [ "$(byte_at two $position)" = 0a ]; then
            expect "CR at $position, before LF" 0
            : >a.out
            reference_decode <two >a.bin
        else
            expect "CR at $position" 2
        fi
        tr A '\r' <a.out | cmp -s - out || fail "CR at $position: reports differ from those for an A"
        same "CR at $position" a.bin out.bin

        head -c $position two >prefix
        run "$v" prefix.bin <prefix
        mv out prefix.out
        local prefix_rc=$rc
        { cat prefix; printf '\032'; cat two; } >with_mark
        run "$v" out.bin <with_mark
        expect "0x1A at $position" $prefix_rc
        same "0x1A at $position" prefix.out out
        same "0x1A at $position" prefix.bin out.bin
    done

    # CR LF split between two reads, with a report in it.
    { head -n 3 good; echo RA; head -n 1 good; } >lf

    # Lines of velkcheck's form among others, split between two reads at
    # every place: the form is decoded where the reader holds it, the rest
    # piece by piece, and the two must meet without a trace.
    { head -n 2 good; echo "RTYU  IDFG"; head -n 2 good; echo "RTYU IDFG HJKC VBNM RTYU IDFA "; head -n 1 good
      echo "RTY"; head -n 2 good; } >mixed
    run "$v" mixed.bin <mixed
    mv out mixed.out
    length=$(wc -c <mixed)
    for ((position = 0; position <= length; ++position)); do
        run "$runner" --split mixed $position -- "$v" out.bin
        expect "mixed lines split at $position" 2
        same "mixed lines split at $position" mixed.out out
        same "mixed lines split at $position" mixed.bin out.bin
    done
}

# velkcheck ---------------------------------------------------------------

# The result velkcheck must give for a line as a line of code text.
groups_of() {
    cut -d ' ' -f 2-7 | sed 's/$/ /'
}

velkcheck_faults() {
    local c=$bin/velkcheck
    make_listing 40 >listing
    groups_of <listing >listing.out

    run "$runner" --closed-pipe -- "$c" </dev/null
    expect "nothing to write to a closed pipe" 0

    head -n 20 listing >twenty
    run "$runner" --read-error twenty -- "$c"
    expect "read error after 20 lines" 3 "velkcheck: read error: Input/output error"
    head -n 20 listing.out | same "read error after 20 lines" - out

    # One long bad line is echoed whole; behind a good start the rest of one
    # long line is never looked at.
    letters "$big" | "$c" 2>err | cmp -s - <(printf '>'; letters "$big") || fail "one long bad line: echo differs"
    rc=${PIPESTATUS[1]}
    expect "one long bad line" 0
    { head -n 1 listing | tr -d '\n'; letters "$big"; } | run "$c"
    expect "one long line with a good start" 0
    head -n 1 listing.out | same "one long line with a good start" - out

    # NUL, lone CR and 0x1A at every place of the second of two good lines,
    # each 40 characters: 1001, six groups at 5 to 33, a space and the
    # checksum at 35 to 39. The line stays good with a NUL only behind the
    # checksum (place 40), with a CR in front of the number (0), where the
    # checksum may have white space in front (34, 35) or before the LF (40);
    # anywhere else it is bad and echoed as typed.
    head -n 2 listing >two
    head -n 1 two >first
    head -n 2 listing.out >two.out
    local offset position line_length=40
    offset=$(wc -c <first)
    for ((position = 0; position <= line_length; ++position)); do
        for byte in 0 15; do
            tail -n 1 two >second
            insert_byte second $position $byte >changed
            cat first changed >input
            run "$c" <input
            expect "byte \\$byte at $position" 0
            local good=no
            case "$byte:$position" in
            0:40 | 15:0 | 15:34 | 15:35 | 15:40) good=yes ;;
            esac
            if [ $good = yes ]; then
                same "byte \\$byte at $position" two.out out
            else
                { head -n 1 two.out; printf '>'; cat changed; } | same "byte \\$byte at $position" - out
            fi
        done
        head -c $((offset + position)) two >prefix
        run "$c" <prefix
        mv out prefix.out
        { cat prefix; printf '\032'; cat two; } >with_mark
        run "$c" <with_mark
        same "0x1A at $position" prefix.out out
    done

    # CR LF split between two reads, with a bad line in it.
    { head -n 2 listing; echo "1002 RTYU"; sed -n 4p listing; } >lf

    # Lines of the listing's own form among others, split between two reads
    # at every place: the form is judged where the reader holds it, the rest
    # line by line, and the two must meet without a trace.
    { head -n 2 listing; sed -n 3p listing | sed 's/^/+0/'; sed -n 4p listing | sed 's/ /  /2'
      sed -n 5p listing | sed 's/[0-9]$/x/'; sed -n 6,7p listing; } >mixed
    run "$c" <mixed
    mv out mixed.out
    grep -c '^>' mixed.out | grep -qx 1 || fail "mixed lines: not exactly one bad line"
    local length
    length=$(wc -c <mixed)
    for ((position = 0; position <= length; ++position)); do
        run "$runner" --split mixed $position -- "$c"
        expect "mixed lines split at $position" 0
        same "mixed lines split at $position" mixed.out out
    done
}

# bin2velk ----------------------------------------------------------------

# The listing's letters by another road: bytes to hex digits to letters.
reference_groups() {
    xxd -p -c 12 | tr 0123456789abcdef RTYUIDFGHJKCVBNM | sed 's/..../& /g'
}

bin2velk_faults() {
    local e=$bin/bin2velk
    head -c 120 /dev/urandom >data

    # A read error after ten lines and five bytes: the ten lines are listed.
    head -c 125 /dev/urandom >partial
    run "$runner" --read-error partial -- "$e"
    expect "read error after ten lines" 3 "bin2velk: read error: Input/output error"
    head -c 120 partial | "$e" | same "read error after ten lines" - out

    # Random bytes full of NUL, 0x1A, CR and LF: every line checks and holds
    # the bytes.
    { head -c 100000 /dev/urandom; printf '\0\032\r\n\r\r\n\032\0'; } >random
    run "$e" <random
    expect "random input" 0 "bin2velk: last line padded with 11 zero bytes (input is 100009 bytes)"
    "$bin/velkcheck" <out >checked
    [ "$(grep -c '^>' checked)" = 0 ] || fail "random input: a line does not check: $(grep -m 1 '^>' checked)"
    { cat random; head -c 11 /dev/zero; } | reference_groups | same "random input" - checked

    # BIG_SIZE bytes without a line end, through pipes only: every line of
    # twelve bytes of the pattern is the same, the last one padded.
    local rest=$((big % 12)) padding=$(((12 - big % 12) % 12))
    letters "$big" | "$e" 2>err | "$bin/velkcheck" | uniq -c | sed 's/^ *//' >counts
    rc=${PIPESTATUS[1]}
    if [ $padding = 0 ]; then
        expect "long input" 0
    else
        local unit=bytes
        [ $padding = 1 ] && unit=byte
        expect "long input" 0 "bin2velk: last line padded with $padding zero $unit (input is $big bytes)"
    fi
    {
        echo "$((big / 12)) $(letters 12 | reference_groups)"
        [ $rest = 0 ] || echo "1 $({ letters $rest; head -c $padding /dev/zero; } | reference_groups)"
    } | same "long input" - counts

    # Every byte is data: split between two reads at every place, the same
    # listing.
    printf 'RT\r\nYU\0\032\r\r\n\nIDFG\032\032\0\r' >split
    cat split split >split2
    run "$e" <split2
    mv out split.out
    mv err split.err
    local length position
    length=$(wc -c <split2)
    for ((position = 0; position <= length; ++position)); do
        run "$runner" --split split2 $position -- "$e"
        same "split at $position" split.out out
        same "split at $position" split.err err
    done
}

# velkfix -----------------------------------------------------------------

velkfix_faults() {
    local f=$bin/velkfix
    make_listing 40 >listing
    head -n 20 listing >twenty

    "$f" -o fixed <listing >/dev/full 2>err
    rc=$?
    expect "report to /dev/full" 3 "velkfix: write error: No space left on device"
    same "report to /dev/full" listing fixed
    # A finding early in the listing: SIGPIPE may end velkfix before all of
    # the repaired listing is written, but what is there is right.
    sed '3s/ [0-9]*$/ 1/' listing >bad
    "$f" -o bad.fixed <bad >/dev/null
    # SIGPIPE ends velkfix before the repaired listing is complete: the old
    # one stays, and no temporary file is left behind.
    echo old >fixed
    run "$runner" --closed-pipe -- "$f" -o fixed <bad
    expect "report to a closed pipe, SIGPIPE" 141
    echo old | same "report to a closed pipe, SIGPIPE" - fixed
    no_temporary_left "report to a closed pipe, SIGPIPE"
    run "$runner" --closed-pipe --ignore-sigpipe -- "$f" -o fixed <bad
    expect "report to a closed pipe, SIGPIPE ignored" 3 "velkfix: write error: Broken pipe"
    same "report to a closed pipe, SIGPIPE ignored" bad.fixed fixed

    # FIXED must be a regular file or a new name: a device or pipe, where
    # the listing could not be kept, is refused before anything is read,
    # and a FIFO nobody reads does not hold velkfix up.
    mkfifo fifo.fixed
    local device
    for device in /dev/full /dev/null fifo.fixed /dev/fd/3; do
        run timeout 10 "$f" -o "$device" <listing 3> >(cat >/dev/null)
        expect "FIXED $device" 1 "velkfix: FIXED must be a regular file: $device
usage: velkfix [-o FIXED] [--check CHECK] [FILE]"
    done

    # A read error after 20 lines: no summary follows, and, as after every
    # failed run, the old repaired listing stays as it was.
    echo old >fixed
    run "$runner" --read-error twenty -- "$f" -o fixed
    expect "read error after 20 lines" 3 "velkfix: read error: Input/output error"
    echo old | same "read error after 20 lines" - fixed
    no_temporary_left "read error after 20 lines"
    [ -s out ] && fail "read error after 20 lines: a summary after the failure"

    # Interrupted while reading: the old repaired listing stays and the
    # temporary file goes. Job control lets a background job take SIGINT.
    local signal pid
    for signal in INT TERM HUP; do
        echo old >fixed
        rm -f feed
        mkfifo feed
        set -m
        "$f" -o fixed <feed >/dev/null 2>err &
        pid=$!
        set +m
        # The listing stays open: velkfix waits for more of it.
        exec 4>feed
        cat twenty >&4
        while [ -z "$(find . -name '.velk-*')" ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done
        kill -$signal $pid
        wait $pid 2>/dev/null
        rc=$?
        exec 4>&-
        expect "SIG$signal while reading" $((128 + $(kill -l $signal)))
        echo old | same "SIG$signal while reading" - fixed
        no_temporary_left "SIG$signal while reading"
    done

    # The repaired listing takes the place of the old one whole: a link
    # named as FIXED stays a link to the file it names, which gets the new
    # listing and keeps its mode; another hard link keeps the old listing.
    "$f" -o listing.fixed <listing >/dev/null
    mkdir -p real
    echo old >real/target
    chmod 640 real/target
    ln -sf real/target link
    run "$f" -o link <listing
    expect "FIXED a symbolic link" 0
    checks=$((checks + 1))
    [ -L link ] || fail "FIXED a symbolic link: link is no longer a link"
    same "FIXED a symbolic link" listing.fixed real/target
    checks=$((checks + 1))
    [ "$(stat -c %a real/target)" = 640 ] || fail "FIXED a symbolic link: mode $(stat -c %a real/target), not 640"
    echo old >fixed
    ln -f fixed other-name
    run "$f" -o fixed <listing
    expect "FIXED with another hard link" 0
    same "FIXED with another hard link" listing.fixed fixed
    echo old | same "FIXED with another hard link" - other-name
    no_temporary_left "FIXED written"

    # FIXED named through a descriptor open on a file, as /dev/stderr or
    # /proc/self/fd/3 are, with lines the check settles: the file gets the
    # whole repaired listing, put in place once and never read back by
    # name. Links of the test's own stand for /dev/stderr, so that a
    # velkfix that replaced the link itself would not replace the system's.
    ln -sf /proc/self/fd/2 stderr-link
    ln -sf /proc/self/fd/3 fd-link
    rm -f through
    "$f" --check="$settled_check" -o stderr-link <"$settles.in" >out 2>through
    rc=$?
    : >err
    expect "FIXED on standard error" 0
    same "FIXED on standard error" "$settles.files/fixed.txt" through
    same "FIXED on standard error" "$settles.out" out
    rm -f through
    run "$f" --check="$settled_check" -o fd-link <"$settles.in" 3>through
    expect "FIXED on descriptor 3" 0
    same "FIXED on descriptor 3" "$settles.files/fixed.txt" through
    checks=$((checks + 1))
    [ -L fd-link ] || fail "FIXED on descriptor 3: fd-link is no longer a link"
    # A descriptor open on a deleted file leads to no name to replace.
    exec 3>gone
    rm gone
    run "$f" -o fd-link <listing
    exec 3>&-
    expect "FIXED a deleted file" 3 "velkfix: cannot create fd-link: No such file or directory"
    checks=$((checks + 1))
    [ -L fd-link ] || fail "FIXED a deleted file: fd-link is no longer a link"
    no_temporary_left "FIXED through a descriptor"

    # A run killed outright leaves its temporary file, named after FIXED;
    # the next run beside that FIXED takes it over, so none is left. While
    # a live run holds that name, another run takes a name of its own and
    # leaves the live run's file alone.
    echo old >fixed
    local stage
    for stage in killed live; do
        rm -f feed
        mkfifo feed
        "$f" -o fixed <feed >/dev/null 2>err &
        pid=$!
        exec 4>feed
        cat twenty >&4
        local waited=0
        while [ ! -e .velk-fixed.part ] && [ $waited -lt 200 ]; do
            sleep 0.05
            waited=$((waited + 1))
        done
        checks=$((checks + 1))
        [ -e .velk-fixed.part ] || fail "$stage run: no temporary file .velk-fixed.part: $(find . -name '.velk-*')"
        if [ $stage = killed ]; then
            kill -KILL $pid
            wait $pid 2>/dev/null
            exec 4>&-
            echo old | same "a killed run" - fixed
        fi
        run "$f" -o fixed <listing
        expect "a run beside a $stage one" 0
        same "a run beside a $stage one" listing fixed
        if [ $stage = live ]; then
            checks=$((checks + 1))
            [ -e .velk-fixed.part ] || fail "a run beside a live one: it took the live run's temporary file"
            kill -TERM $pid
            wait $pid 2>/dev/null
            exec 4>&-
            same "a run beside a live one, ended" listing fixed
        fi
        no_temporary_left "a run beside a $stage one"
    done

    # What stands at that name and is no leftover of velkfix's is not
    # written through, nor taken: a link, a file with another link, a FIFO,
    # the listing read. FIXED is written all the same.
    local unsafe
    echo precious >precious
    for unsafe in symlink hard-link fifo listing; do
        rm -f .velk-fixed.part
        case $unsafe in
        symlink) ln -s precious .velk-fixed.part ;;
        hard-link) ln precious .velk-fixed.part ;;
        fifo) mkfifo .velk-fixed.part ;;
        listing) cp listing .velk-fixed.part ;;
        esac
        if [ $unsafe = listing ]; then
            run timeout 10 "$f" -o fixed .velk-fixed.part
            same ".velk-fixed.part the listing read" listing .velk-fixed.part
        else
            run timeout 10 "$f" -o fixed <listing
        fi
        expect ".velk-fixed.part a $unsafe" 0
        same ".velk-fixed.part a $unsafe" listing fixed
        echo precious | same ".velk-fixed.part a $unsafe" - precious
        checks=$((checks + 1))
        [ -e .velk-fixed.part ] || [ -L .velk-fixed.part ] || fail ".velk-fixed.part a $unsafe: it was taken"
    done
    [ "$(find . -name '.velk-*')" = ./.velk-fixed.part ] || fail "unsafe temporary names: another temporary is left"
    rm -f .velk-fixed.part precious

    # One long line is judged by its first 399 bytes.
    head -c 399 <(letters "$big") >first
    run "$f" <first
    mv out first.out
    local first_rc=$rc
    letters "$big" | run "$f"
    expect "one long line" $first_rc
    same "one long line" first.out out
    { head -n 1 listing | tr -d '\n'; letters "$big"; } | run "$f"
    expect "one long line with a good start" 0
    echo "1 lines read, last 1000: 1 good, 0 fixed, 0 missing, 0 ambiguous, 0 without repair" |
        same "one long line with a good start" - out

    # NUL, lone CR and 0x1A at every place of two lines. A NUL reads like an
    # A (no code letter, no digit, no key near a code letter), quoted as
    # \x00; a lone CR is white space like a space; 0x1A ends the input there.
    head -n 2 listing >two
    local length position
    length=$(wc -c <two)
    for ((position = 0; position <= length; ++position)); do
        insert_byte two $position 101 >with_a
        run "$f" -o a.fixed <with_a
        mv out a.out
        local a_rc=$rc
        insert_byte two $position 0 >with_nul
        run "$f" -o fixed <with_nul
        expect "NUL at $position" $a_rc
        sed 's/A/\\x00/g' a.out | same "NUL at $position" - out
        tr A '\0' <a.fixed | same "NUL at $position" - fixed

        insert_byte two $position 40 >with_space
        run "$f" <with_space
        mv out space.out
        local space_rc=$rc
        insert_byte two $position 15 >with_cr
        run "$f" <with_cr
        expect "CR at $position" $space_rc
        same "CR at $position" space.out out

        head -c $position two >prefix
        run "$f" -o prefix.fixed <prefix
        mv out prefix.out
        local prefix_rc=$rc
        { cat prefix; printf '\032'; cat two; } >with_mark
        run "$f" -o fixed <with_mark
        expect "0x1A at $position" $prefix_rc
        same "0x1A at $position" prefix.out out
        same "0x1A at $position" prefix.fixed fixed
    done

    # CR LF split between two reads, with findings in it.
    { head -n 2 listing; sed -n 3p listing | sed 's/ [0-9]*$/ 1/'; sed -n 5,6p listing; } >lf
}

# velkscan ----------------------------------------------------------------

# A small page image, and the listing read from it.
scan_page=$(cd "$(dirname "$0")/../cases/velkscan" && pwd)/a-page-from-standard-input-verified-by-its-header

velkscan_faults() {
    local f=$bin/velkscan
    cp "$scan_page.in" page
    "$f" -o fixed <page >/dev/full 2>err
    rc=$?
    expect "report to /dev/full" 3 "velkscan: write error: No space left on device"
    same "report to /dev/full" "$scan_page.files/fixed.txt" fixed
    check_closed_pipe "report to a closed pipe" "velkscan: write error: Broken pipe" page "$f"
    run "$f" --text /dev/full page
    expect "text to a device" 3 "velkscan: cannot create /dev/full: not a regular file"
    rm -f fixed
    mkdir -p folder
    run "$f" --text text -o fixed page folder
    expect "a folder among the pages" 3 "velkscan: cannot read folder: Is a directory"
    [ ! -e text ] && [ ! -e fixed ] || fail "a folder among the pages: a file was written"
    checks=$((checks + 1))
}

# The fault classes every tool meets ---------------------------------------

# What each tool must make of random bytes (KIND: raw or without-end-mark),
# beyond giving the same from a file read at once as from a pipe in small
# writes.
random_judgement_velk2bin() {
    expect "random bytes, $1" 2
    [ "$(grep -a -c -v '^error: ' out)" = 0 ] || fail "random bytes, $1: a line that is no report"
}
# One result per line read, each a clean line or a mark.
random_judgement_velkcheck() {
    expect "random bytes, $1" 0
    local lines_in lines_out end_mark
    end_mark=$(grep -a -b -o -m 1 $'\x1a' random | head -n 1 | cut -d : -f 1)
    lines_in=$(head -c "${end_mark:-$(wc -c <random)}" random | tr -cd '\n' | wc -c)
    lines_out=$(tr -cd '\n' <out | wc -c)
    [ "$lines_in" -le "$lines_out" ] && [ "$lines_out" -le $((lines_in + 1)) ] ||
        fail "random bytes, $1: $lines_out results for $lines_in lines"
    [ "$(grep -a -c -v -E '^>|^([RTYUIDFGHJKCVBNM]{4} ){6}$' out)" = 0 ] ||
        fail "random bytes, $1: a result that is neither clean nor marked"
}
# Findings, then the summary.
random_judgement_velkfix() {
    [ "$rc" = 0 ] || [ "$rc" = 2 ] || fail "random bytes, $1: exit code $rc"
    [ -s err ] && fail "random bytes, $1: standard error $(head -c 200 err)"
    tail -n 1 out | grep -q -E '^[0-9]+ lines read, last ([0-9]+|none): [0-9]+ good, [0-9]+ fixed, [0-9]+ missing, [0-9]+ ambiguous, [0-9]+ without repair(; to check by hand: .*)?$' ||
        fail "random bytes, $1: no summary at the end"
    [ "$(head -n -1 out | grep -a -c -v -E '^([0-9]+(-[0-9]+)?|typed line [0-9]+): ')" = 0 ] ||
        fail "random bytes, $1: a report line that is no finding"
}

# The output of each tool (its arguments; out.bin or fixed is the file it
# writes) and the clean input it reads for the classes below.
#   tool  arguments  clean input
tool_cases=(
    "velk2bin|out.bin|good"
    "velkcheck||listing"
    "bin2velk||data"
    "velkfix|-o fixed|listing"
    "velkscan|-o fixed|page"
)

# Names that cannot be opened or created: the arguments and the message.
#   tool  arguments  message
name_cases=(
    "velk2bin|missing/out.bin|cannot create missing/out.bin: No such file or directory"
    "velk2bin|folder|cannot create folder: Is a directory"
    "velk2bin|''|cannot create : No such file or directory"
    "bin2velk|folder|cannot read folder: Is a directory"
    "bin2velk|missing/data|cannot open missing/data: No such file or directory"
    "bin2velk|''|cannot open : No such file or directory"
    "velkfix|-o missing/fixed|cannot create missing/fixed: No such file or directory"
    "velkfix|-o folder|cannot create folder: Is a directory"
    "velkfix|-o ''|cannot create : No such file or directory"
    "velkfix|folder|cannot read folder: Is a directory"
    "velkfix|missing/listing|cannot open missing/listing: No such file or directory"
    "velkscan|-o missing/fixed|cannot create missing/fixed: No such file or directory"
    "velkscan|--text missing/text|cannot create missing/text: No such file or directory"
    "velkscan|-o folder|cannot create folder: Is a directory"
    "velkscan|folder|cannot read folder: Is a directory"
    "velkscan|missing/page|cannot open missing/page: No such file or directory"
    "velkscan|''|cannot open : No such file or directory"
)

# The file a tool's arguments name, empty for none.
written_file() {
    case " $1 " in
    *" out.bin "*) echo out.bin ;;
    *" fixed "*) echo fixed ;;
    esac
}

# Standard output full or closed, standard input a folder, bad names, and,
# where the tool function made lf, CR LF split between two reads at every
# place: the same result as from the file with LF.
shared_faults() {
    local entry name arguments input message file
    for entry in "${tool_cases[@]}"; do
        IFS='|' read -r name arguments input <<<"$entry"
        [ "$name" = "$tool" ] && break
    done
    file=$(written_file "$arguments")

    # velk2bin and velkfix check more after these faults, in their own parts.
    if [ "$tool" = velkcheck ] || [ "$tool" = bin2velk ]; then
        "$bin/$tool" <"$input" >/dev/full 2>err
        rc=$?
        expect "output to /dev/full" 3 "$tool: write error: No space left on device"
        check_closed_pipe "output to a closed pipe" "$tool: write error: Broken pipe" "$input" "$bin/$tool"
    fi

    rm -f out.bin
    # shellcheck disable=SC2086
    run "$bin/$tool" $arguments <.
    expect "input is a folder" 3 "$tool: read error: Is a directory"
    # velk2bin empties its file first; velkfix leaves no file behind.
    if [ "$file" = out.bin ]; then
        [ -f out.bin ] && [ ! -s out.bin ] || fail "input is a folder: out.bin should exist and be empty"
    fi

    mkdir -p folder
    local bad_arguments
    for entry in "${name_cases[@]}"; do
        IFS='|' read -r name bad_arguments message <<<"$entry"
        [ "$name" = "$tool" ] || continue
        eval "run \"\$bin/\$tool\" $bad_arguments" <"$input"
        expect "bad name: $bad_arguments" 3 "$tool: $message"
    done

    # Random bytes; an x in front, as input that ends at once would report
    # nothing, for the tools that report.
    if declare -F "random_judgement_$tool" >/dev/null; then
        local kind random_rc
        for kind in raw without-end-mark; do
            {
                [ "$tool" = velkcheck ] || printf x
                if [ $kind = raw ]; then
                    head -c 1000000 /dev/urandom
                else
                    head -c 1000000 /dev/urandom | tr -d '\032'
                fi
            } >random
            # shellcheck disable=SC2086
            run "$bin/$tool" $arguments <random
            "random_judgement_$tool" $kind
            random_rc=$rc
            mv out random.out
            [ -n "$file" ] && mv "$file" "random.$file"
            # shellcheck disable=SC2086
            dd if=random bs=777 status=none | run "$bin/$tool" $arguments
            [ "$tool" = velkfix ] || expect "random bytes, $kind, through a pipe" $random_rc
            same "random bytes, $kind, through a pipe" random.out out
            [ -n "$file" ] && same "random bytes, $kind, through a pipe" "random.$file" "$file"
        done
    fi

    [ -f lf ] || return
    local lf_rc length position
    sed 's/$/\r/' lf >crlf
    # shellcheck disable=SC2086
    run "$bin/$tool" $arguments <lf
    mv out lf.out
    lf_rc=$rc
    [ -n "$file" ] && mv "$file" "lf.$file"
    length=$(wc -c <crlf)
    for ((position = 0; position <= length; ++position)); do
        # shellcheck disable=SC2086
        run "$runner" --split crlf $position -- "$bin/$tool" $arguments
        expect "CR LF split at $position" $lf_rc
        same "CR LF split at $position" lf.out out
        [ -n "$file" ] && same "CR LF split at $position" "lf.$file" "$file"
    done
}

# The frame -------------------------------------------------------------

# A write that makes no progress is a write error, for every tool: the first
# write of each run below returns 0 (strace injects it), and the tool must
# report it, not retry it for ever.
#   tool  arguments  input  message
no_progress_cases=(
    "velk2bin|out.bin|good|velk2bin: cannot write out.bin: Input/output error"
    "velkcheck||listing|velkcheck: write error: Input/output error"
    "bin2velk||listing|bin2velk: write error: Input/output error"
    "velkfix||listing|velkfix: write error: Input/output error"
    "velkfix|-o fixed|listing|velkfix: cannot write fixed: Input/output error"
)

# A check of the output file that cannot answer refuses: with every stat of
# it failing, a hard link to the input is not taken as another file.
#   tool  arguments  input  message
unanswered_check_cases=(
    "velk2bin|hard|listing|velk2bin: cannot create hard: Input/output error"
    "velkfix|-o hard listing|/dev/null|velkfix: cannot create hard: Input/output error"
)

# A failed read of the first temporary file ends the run with the old FIXED
# kept and no temporary file left; so does a signal while both exist.
settled_line_faults() {
    echo old >fixed
    # Only velkfix's reads of its temporary file, not the loader's.
    strace_options=(-P "$PWD/.velk-fixed.part" -e trace=pread64 -e inject=pread64:error=EIO)
    with_strace "$bin/velkfix" --check="$settled_check" -o fixed <"$settles.in"
    expect "a read of the temporary file that fails" 3 "velkfix: cannot write fixed: Input/output error"
    echo old | same "a read of the temporary file that fails" - fixed
    no_temporary_left "a read of the temporary file that fails"

    # The first read waits three seconds, with both files there.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$strace" -qq -o strace.log \
        -P "$PWD/.velk-fixed.part" -e trace=pread64 -e inject=pread64:delay_enter=3000000 -- \
        "$bin/velkfix" --check="$settled_check" -o fixed <"$settles.in" >out 2>err &
    local tracer=$! waited=0
    while [ "$(find . -name '.velk-*' | wc -l)" -lt 2 ] && [ $waited -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    checks=$((checks + 1))
    [ "$(find . -name '.velk-*' | wc -l)" = 2 ] || fail "SIGTERM with two temporary files: $(find . -name '.velk-*')"
    local traced
    traced=$(ps -o pid= --ppid $tracer | tr -d ' ')
    [ -n "$traced" ] && kill -TERM "$traced"
    wait $tracer
    rc=$?
    expect "SIGTERM with two temporary files" 143
    echo old | same "SIGTERM with two temporary files" - fixed
    no_temporary_left "SIGTERM with two temporary files"

    # FIXED cannot take its place: the check is not reported, let alone as
    # verified, before the failure.
    echo old >fixed
    strace_options=(-e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:error=EIO)
    with_strace "$bin/velkfix" --check="$settled_check" -o fixed <"$settles.in"
    expect "FIXED not put in place" 3 "velkfix: cannot replace fixed: Input/output error"
    checks=$((checks + 1))
    grep -q verified out && fail "FIXED not put in place: the check said verified: $(grep verified out)"
    echo old | same "FIXED not put in place" - fixed
    no_temporary_left "FIXED not put in place"
    # A second rename, were there one, fails: FIXED is put in place once, so
    # the run still ends well, and never fails after saying verified.
    strace_options=(-e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:error=EIO:when=2)
    with_strace "$bin/velkfix" --check="$settled_check" -o fixed <"$settles.in"
    expect "a second rename of FIXED" 0
    same "a second rename of FIXED" "$settles.files/fixed.txt" fixed
}

frame_faults() {
    make_listing 40 >listing
    "$bin/velkcheck" <listing >good
    strace=$(command -v strace)
    if [ -z "$strace" ] || ! "$strace" -qq -o /dev/null true 2>/dev/null; then
        echo "strace cannot run here: the injected faults are not tried"
        return
    fi
    local entry name arguments input message
    for entry in "${no_progress_cases[@]}"; do
        IFS='|' read -r name arguments input message <<<"$entry"
        [ "$name" = "$tool" ] || continue
        echo old >fixed
        strace_options=(-e trace=write -e inject=write:retval=0:when=1)
        # shellcheck disable=SC2086 # the arguments are split as typed
        with_strace "$bin/$tool" $arguments <"$input"
        expect "a write that takes nothing, $tool $arguments" 3 "$message"
        echo old | same "a write that takes nothing, $tool $arguments: the old file stays" - fixed
        no_temporary_left "a write that takes nothing, $tool $arguments"
    done
    if [ "$tool" = velkfix ]; then
        settled_line_faults
    fi
    for entry in "${unanswered_check_cases[@]}"; do
        IFS='|' read -r name arguments input message <<<"$entry"
        [ "$name" = "$tool" ] || continue
        rm -f hard
        ln listing hard
        cp listing listing.copy
        strace_options=(-P "$PWD/hard" -e inject=newfstatat,fstat,statx:error=EIO)
        # shellcheck disable=SC2086
        with_strace "$bin/$tool" $arguments <"$input"
        expect "a check that cannot answer, $tool $arguments" 3 "$message"
        same "a check that cannot answer, $tool $arguments" listing.copy listing
    done
}

# velktype reads a terminal, not a stream: its own faults are all it meets.
velktype_faults() {
    run "$bin/velktype" typed.txt </dev/null
    expect "standard input no terminal" 1 "velktype: standard input is not a terminal: to check a typed listing, use velkfix"
    [ -e typed.txt ] && fail "standard input no terminal: typed.txt was made"
    command -v python3 >/dev/null || return
    # The faults of FILE, in a terminal: what the screen shows and the exit.
    local driver
    driver=$(cd "$(dirname "$0")/.." && pwd)/type_session.py
    printf 'run\nwait\n' >session.keys
    mkdir -p terminal
    local entry target message want_rc
    for entry in "folder|velktype: FILE must be a regular file: typed.txt|3" \
        "/dev/null|velktype: FILE must be a regular file: typed.txt|3"; do
        IFS='|' read -r target message want_rc <<<"$entry"
        rm -rf terminal/typed.txt
        if [ "$target" = folder ]; then mkdir terminal/typed.txt; else ln -s "$target" terminal/typed.txt; fi
        python3 "$driver" "$bin/velktype" session.keys terminal
        printf '%s\n\n[exit %s]\n' "$message" "$want_rc" >expected_screen
        checks=$((checks + 1))
        cmp -s expected_screen terminal/screen || fail "FILE a $target: the screen shows '$(head -c 300 terminal/screen)'"
    done
}

"${tool}_faults"
if [ "$tool" != velktype ]; then
    shared_faults
    frame_faults
fi
end_tests

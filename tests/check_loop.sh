#!/usr/bin/env bash
# The loop that velkfix(1) and the README teach, end to end: run velkfix
# with the listing's check on the typed file, correct in the typed file
# what it names to check by hand (each finding gives its typed line), and run
# it again, until it ends with 0. The person here types every named line
# right; the check keeps its power on every round because it always judges
# the lines as typed, never a repaired listing.
#
#   check_loop.sh BIN_DIR
set -u
bin=$1
. "$(dirname "$0")/lib.sh"

# A listing of 40 lines and its check.
head -c 480 "$(dirname "$0")/scan/sample.bin" >"$work/data.bin"
"$bin/bin2velk" --check "$work/data.bin" >"$work/listing" 2>"$work/note"
check=$(sed -n 's/.* check //p' "$work/note")

# Typed with slips: an ambiguous line and a line without repair, which the
# check settles; a line nothing explains and a line left out, which the
# person must type.
sed -e '3s/^\(1002 ....\) \(.\)\(.\)/\1 \3\2/' \
    -e '8s/^\(1007 \)./\1A/' -e '8s/ \(.\)\(.\)\(..\) / \1A\3 /' \
    -e '12s/^1011 .*/1011 smudged beyond reading/' \
    -e '30d' "$work/listing" >"$work/typed"

# Corrects the typed file by the report in $work/report: each line named to
# check by hand is typed again from the paper, and each missing one put in
# before the typed line its finding names. From the bottom up, so that the
# typed line numbers still hold.
correct_typed() {
    local named
    named=$(sed -n 's/.*to check by hand: //p' "$work/report" | tail -n 1 | tr -d ' ' | tr ',' '\n')
    local entry first last typed_line edits=()
    while IFS= read -r entry; do
        [ -n "$entry" ] || continue
        first=${entry%-*}
        last=${entry#*-}
        if grep -Eq "^$entry: missing \(before typed line [0-9]+\)" "$work/report"; then
            typed_line=$(sed -En "s/^$entry: missing \(before typed line ([0-9]+)\)/\1/p" "$work/report" | head -n 1)
            edits+=("$typed_line insert $first $last")
        else
            typed_line=$(sed -En "s/^$first: .*\(typed line ([0-9]+)\)$/\1/p" "$work/report" | tail -n 1)
            [ -n "$typed_line" ] || { fail "round $round: no typed line for $first"; return; }
            edits+=("$typed_line replace $first $first")
        fi
    done <<<"$named"
    local line action
    printf '%s\n' "${edits[@]}" | sort -k1,1nr | while read -r line action first last; do
        sed -n "$((first - 999)),$((last - 999))p" "$work/listing" >"$work/right"
        # A missing line goes before its typed line (0: at the end); a named
        # one takes the place of its typed line.
        awk -v at="$line" -v action="$action" -v file="$work/right" '
            NR == at && action == "insert" { while ((getline right < file) > 0) print right }
            NR == at && action == "replace" { getline right < file; print right; next }
            { print }
            END { if (at == 0) while ((getline right < file) > 0) print right }' "$work/typed" >"$work/typed.new"
        mv "$work/typed.new" "$work/typed"
    done
}

round=0
rc=2
while [ $rc = 2 ] && [ $round -lt 4 ]; do
    round=$((round + 1))
    "$bin/velkfix" --check "$check" -o "$work/fixed" "$work/typed" >"$work/report"
    rc=$?
    [ $rc = 2 ] && correct_typed
done
checks=$((checks + 1))
[ $rc = 0 ] || fail "velkfix still ends with $rc after $round rounds: $(tail -n 2 "$work/report")"
checks=$((checks + 1))
[ $round -le 2 ] || fail "the loop took $round rounds, two should do"
checks=$((checks + 1))
cmp -s "$work/fixed" "$work/listing" || fail "the repaired listing is not the listing printed"
"$bin/velkcheck" <"$work/fixed" | "$bin/velk2bin" "$work/copy.bin"
checks=$((checks + 1))
cmp -s <(head -c 480 "$work/copy.bin") "$work/data.bin" || fail "the bytes decoded are not the file's"
end_tests

#!/usr/bin/env bash
# Runs the examples of the README, docs/ and the manual pages and compares
# what each command prints with what the text shows after it.
#
#   docs.sh BIN_DIR EXAMPLES_DIR DOCUMENT...
#
# An example is a code block whose first line starts with "$ ": an indented
# or fenced block of a Markdown file, or the lines between .EX and .EE of a
# manual page. Each "$ " line is a command; the lines up to the next command
# are what it prints, standard output and standard error together.
#
# A block runs when one of its commands reads a shipped file: names a data
# file of EXAMPLES_DIR, as examples/NAME or as NAME alone, other than as the
# file that > writes. It runs in a fresh folder
# that holds those files both ways, with BIN_DIR first on PATH, so every file
# it reads must be shipped or made by an earlier command of the block. Other
# blocks (on files of the reader's own) are listed as skipped.
set -u
bin=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
shift 2
. "$(dirname "$0")/lib.sh"
ran=0

shipped=()
for file in "$examples"/*; do
    [ -f "$file" ] && [ ! -x "$file" ] && shipped+=("$(basename "$file")")
done

# Prints the example blocks of a document as records, one a line:
# "B LINE" starts a block, "C TEXT" is a command, "O TEXT" a line it prints.
extract() {
    case $1 in
    *.md)
        awk '
            function flush() { in_block = 0 }
            /^```/ { fenced = !fenced; flush(); next }
            {
                code = fenced ? $0 : (sub(/^    /, "") ? $0 : "")
                if (!fenced && code == "") { flush(); next }
                if (!in_block) { in_block = 1; example = (code ~ /^\$ /); if (example) print "B " NR }
                if (!example) next
                if (code ~ /^\$ /) print "C " substr(code, 3); else print "O " code
            }' "$1"
        ;;
    *)
        # The roff escapes that examples use, turned back into their characters.
        awk '
            /^\.EX/ { in_block = 1; first = 1; next }
            /^\.EE/ { in_block = 0; next }
            in_block {
                line = $0
                gsub(/\\-/, "-", line); gsub(/\\\(aq/, "\047", line); gsub(/\\\(dq/, "\"", line)
                gsub(/\\&/, "", line); gsub(/\\e/, "\\", line)
                if (first) { first = 0; example = (line ~ /^\$ /); if (example) print "B " NR }
                if (!example) next
                if (line ~ /^\$ /) print "C " substr(line, 3); else print "O " line
            }' "$1"
        ;;
    esac
}

# Whether a command line reads a shipped file: names one other than as the
# file that > writes.
names_shipped_file() {
    local word name previous= words
    read -ra words < <(sed 's/[<>|;&()]/ & /g; s/["'\'']/ /g' <<<"$1")
    for word in "${words[@]}"; do
        if [ "$previous" != ">" ]; then
            for name in "${shipped[@]}"; do
                [ "$word" = "$name" ] || [ "$word" = "examples/$name" ] && return 0
            done
        fi
        previous=$word
    done
    return 1
}

# Runs the block held in the arrays COMMANDS and EXPECTED (the lines each
# command prints, joined by newlines) and reports each difference.
run_block() {
    local where=$1 folder=$work/run i
    rm -rf "$folder"
    mkdir -p "$folder/examples"
    for name in "${shipped[@]}"; do
        cp "$examples/$name" "$folder/$name"
        cp "$examples/$name" "$folder/examples/$name"
    done
    for i in "${!COMMANDS[@]}"; do
        (cd "$folder" && PATH=$bin:$PATH bash -c "${COMMANDS[$i]}") >"$work/actual" 2>&1
        if ! printf '%s' "${EXPECTED[$i]}" | cmp -s - "$work/actual"; then
            echo "$where: \$ ${COMMANDS[$i]}"
            echo "prints other lines than shown (shown, then printed):"
            diff <(printf '%s' "${EXPECTED[$i]}") "$work/actual"
            status=1
        fi
    done
}

# Decides on the block gathered so far: run it or list it as skipped.
finish_block() {
    [ -n "$where" ] || return
    local command
    for command in "${COMMANDS[@]}"; do
        if names_shipped_file "$command"; then
            run_block "$where"
            ran=$((ran + 1))
            return
        fi
    done
    echo "skipped (reads no shipped file): $where: \$ ${COMMANDS[0]}"
}

for document in "$@"; do
    where=
    COMMANDS=()
    EXPECTED=()
    while IFS= read -r record; do
        text=${record:2}
        case $record in
        B*)
            finish_block
            where=$(basename "$document"):$text
            COMMANDS=()
            EXPECTED=()
            ;;
        C*)
            COMMANDS+=("$text")
            EXPECTED+=("")
            ;;
        O*) EXPECTED[-1]+=$text$'\n' ;;
        esac
    done < <(extract "$document")
    finish_block
done

echo "$ran example blocks run"
[ $ran -gt 0 ] || fail "no example reads a shipped file"
end_tests

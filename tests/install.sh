#!/usr/bin/env bash
# Installs the build into a fresh prefix: bin/ must hold exactly the tools,
# share/man/man1 exactly one compressed page for each, every page must
# render with man without a warning, and the installed programs must run.
#
#   install.sh CMAKE BUILD_DIR VERSION TOOL...
# Exits 77 (skipped) when man is not there to render the pages.
set -u
cmake=$1
build=$2
version=$3
shift 3
tools=("$@")
command -v man >/dev/null || { echo "man is not installed: the pages cannot be rendered"; exit 77; }
. "$(dirname "$0")/lib.sh"

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }

printf '%s\n' "${tools[@]}" | sort >"$work/expected-programs"
printf '%s.1.gz\n' "${tools[@]}" | sort >"$work/expected-pages"
ls "$work/prefix/bin" | sort >"$work/programs"
ls "$work/prefix/share/man/man1" | sort >"$work/pages"
diff "$work/expected-programs" "$work/programs" >/dev/null || fail "bin/ holds: $(tr '\n' ' ' <"$work/programs")"
diff "$work/expected-pages" "$work/pages" >/dev/null || fail "share/man/man1 holds: $(tr '\n' ' ' <"$work/pages")"

for tool in "${tools[@]}"; do
    page=$work/prefix/share/man/man1/$tool.1.gz
    [ -f "$page" ] || continue
    # -ww: every groff warning, such as an unknown macro or a line too long.
    warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >"$work/rendered")
    [ -z "$warnings" ] || fail "$tool.1.gz renders with warnings: $warnings"
    grep -q "^NAME" "$work/rendered" && grep -q "^ *$tool - " "$work/rendered" \
        || fail "$tool.1.gz renders without its NAME line"
    [ -x "$work/prefix/bin/$tool" ] || fail "$tool is not an installed program"
done

[ "$("$work/prefix/bin/bin2velk" --version)" = "bin2velk $version" ] || fail "bin2velk --version is wrong"
printf 'hello' | "$work/prefix/bin/bin2velk" 2>/dev/null | "$work/prefix/bin/velkcheck" \
    | "$work/prefix/bin/velk2bin" "$work/out" || fail "the installed chain failed"
printf 'hello\0\0\0\0\0\0\0' | cmp -s - "$work/out" || fail "the installed chain gave other bytes"
end_tests

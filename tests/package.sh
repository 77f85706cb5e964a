#!/usr/bin/env bash
# Makes the Debian package of the build and checks what it holds: every
# tool in /usr/bin, its compressed page in /usr/share/man/man1, the copyright
# and the changelog in /usr/share/doc/velk, and nothing else; and that
# lintian, Debian's own check of a package, finds no error in it.
#
#   package.sh CPACK BUILD_DIR VERSION TOOL...
# Exits 77 (skipped) when the Debian tools that make and read it are missing.
set -u
cpack=$1
build=$2
version=$3
shift 3
tools=("$@")
for needed in dpkg-deb dpkg-shlibdeps file lintian; do
    command -v "$needed" >/dev/null || { echo "$needed is not installed"; exit 77; }
done
. "$(dirname "$0")/lib.sh"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
packages=("$work"/*.deb)
[ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || { echo "no single package:"; ls "$work"; exit 1; }
package=${packages[0]}

{
    printf './usr/bin/%s\n' "${tools[@]}"
    printf './usr/share/man/man1/%s.1.gz\n' "${tools[@]}"
    printf './usr/share/doc/velk/%s\n' copyright changelog.gz
} | sort >"$work/expected"
# The file list without directories: the last field of each file's line.
dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }' | sort >"$work/files"
diff "$work/expected" "$work/files" || status=1

[ "$(dpkg-deb -f "$package" Package)" = velk ] || fail "package name: $(dpkg-deb -f "$package" Package)"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$package" Version)"
[ -n "$(dpkg-deb -f "$package" Maintainer)" ] || fail "no maintainer"
dpkg-deb -f "$package" Depends | grep -q libc6 || fail "depends: $(dpkg-deb -f "$package" Depends)"
# Its note about running as root is no finding.
lintian --fail-on error "$package" >"$work/lintian" 2> >(grep -v 'running with root privileges' >&2) \
    || fail "lintian finds errors: $(cat "$work/lintian")"
end_tests

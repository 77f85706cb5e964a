#!/usr/bin/env bash
# Makes the Debian package of the build and checks what it holds: every
# tool in /usr/bin, its page in /usr/share/man/man1, and nothing else.
#
#   package.sh CPACK BUILD_DIR VERSION TOOL...
# Exits 77 (skipped) when the Debian tools that make and read it are missing.
set -u
cpack=$1
build=$2
version=$3
shift 3
tools=("$@")
for needed in dpkg-deb dpkg-shlibdeps file; do
    command -v "$needed" >/dev/null || { echo "$needed is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
packages=("$work"/*.deb)
[ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || { echo "no single package:"; ls "$work"; exit 1; }
package=${packages[0]}

{
    printf './usr/bin/%s\n' "${tools[@]}"
    printf './usr/share/man/man1/%s.1\n' "${tools[@]}"
} | sort >"$work/expected"
# The file list without directories: the last field of each file's line.
dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }' | sort >"$work/files"
diff "$work/expected" "$work/files" || status=1

[ "$(dpkg-deb -f "$package" Package)" = velk ] || { echo "package name: $(dpkg-deb -f "$package" Package)"; status=1; }
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || { echo "version: $(dpkg-deb -f "$package" Version)"; status=1; }
[ -n "$(dpkg-deb -f "$package" Maintainer)" ] || { echo "no maintainer"; status=1; }
dpkg-deb -f "$package" Depends | grep -q libc6 || { echo "depends: $(dpkg-deb -f "$package" Depends)"; status=1; }
exit $status

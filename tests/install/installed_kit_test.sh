#!/usr/bin/env bash
# What `cmake --install` lays out, the kit's files above all: installed into a scratch
# prefix, then checked as a door author's build and Debian would see them.
#   installed_kit_test.sh BUILD_DIR SOURCE_DIR CXX
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) cxx=$3
prefix=$build/installed-kit
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each installed header compiles as the only include of a file, with the installed include
# directory alone, no define, and pulls in no ncurses header.
include=$prefix/include
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
headers=$(cd "$include" && find doorkit -name '*.h' | sort)
[ -n "$headers" ] || fail "no header installed under include/doorkit"
for header in $headers; do
  printf '#include <%s>\n' "$header" >"$scratch/only.cpp"
  if ! "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$include" -c "$scratch/only.cpp" \
      -o "$scratch/only.o" -MD -MF "$scratch/only.d" 2>"$scratch/errors"; then
    fail "$header does not compile alone:"; cat "$scratch/errors"
  elif grep -q 'curses' "$scratch/only.d"; then
    fail "$header includes an ncurses header"
  fi
done

# The door's own code includes only what is installed.
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  case $header in
    doorkit/*) installed=$include/$header ;;
    platform/*) installed=$include/doorkit/$header ;;
    *) continue ;;
  esac
  [ -f "$installed" ] || fail "$file includes $header, which is not installed"
done < <(cd "$source" && grep -H '#include "\(doorkit\|platform\)/' app/*.cpp app/*.h | grep -v '_test\.cpp:')

# The shared library: its SONAME, no RUNPATH, and only the kit's namespace exported.
library=$(find "$prefix" -name 'libdoorkit.so.1.*' -type f)
[ -n "$library" ] || fail "no libdoorkit.so.1.* installed"
readelf -d "$library" | grep -q 'Library soname: \[libdoorkit.so.1\]' || fail "SONAME is not libdoorkit.so.1"
while IFS= read -r file; do
  if head -c4 "$file" | grep -q 'ELF' && readelf -d "$file" 2>/dev/null | grep -qE 'RUNPATH|RPATH'; then
    fail "${file#"$prefix"/} has a RUNPATH"
  fi
done < <(find "$prefix" -type f)
exported=$(nm -DC --defined-only "$library" | cut -d' ' -f3-)
outside=$(grep -vE '^(doorkit::|typeinfo (name )?for doorkit::|vtable for doorkit::)' <<<"$exported" || true)
[ -z "$outside" ] || fail "exported outside the kit's namespace: $outside"
grep -q '^doorkit::openDoor(' <<<"$exported" || fail "the entry point is not exported"
grep -q '^doorkit::sessionClose(' <<<"$exported" || fail "sessionClose is not exported"

# No installed file names the build or source tree.
if [ "${DOORKIT_CHECK_PATHS:-1}" = 1 ] && grep -rlaF -e "$build" -e "$source" "$prefix" >"$scratch/paths"; then
  fail "installed files name the build tree: $(cat "$scratch/paths")"
fi

[ "$failures" -eq 0 ] && echo "installed kit: $(wc -l <<<"$headers") headers, $(wc -l <<<"$exported") exported symbols"
exit $((failures > 0))

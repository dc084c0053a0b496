#!/usr/bin/env bash
# Holds a DLL's import table to a pinned list, so that every new import is a
# decision: a function that appears, or that disappears, fails the check
# until the list is changed with it.
#   check_imports.sh DLL PINNED_LIST [OBJDUMP]
# The list has one "dll.name Function" a line, DLL names in lower case;
# blank lines and lines starting with # are ignored.
set -euo pipefail
dll=$1
pinned=$2
objdump=${3:-i686-w64-mingw32-objdump}

# In objdump -p's import tables each function is a "address hint name" line
# under its "DLL Name:" line.
actual=$("$objdump" -p "$dll" | awk '
  /^The Import Tables/ { on = 1; next }
  /^The / { on = 0 }
  on && /DLL Name:/ { dll = tolower($3); next }
  on && dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }
' | LC_ALL=C sort -u)
wanted=$(grep -v '^\s*\(#\|$\)' "$pinned" | LC_ALL=C sort -u)

if [ -z "$actual" ]; then
  echo "no imports read from $dll"
  exit 1
fi

added=$(LC_ALL=C comm -13 <(printf '%s\n' "$wanted") <(printf '%s\n' "$actual"))
missing=$(LC_ALL=C comm -23 <(printf '%s\n' "$wanted") <(printf '%s\n' "$actual"))
fail=0
if [ -n "$added" ]; then
  echo "imported by $(basename "$dll") but not in $(basename "$pinned"):"
  printf '%s\n' "$added" | sed 's/^/  /'
  fail=1
fi
if [ -n "$missing" ]; then
  echo "in $(basename "$pinned") but not imported by $(basename "$dll"):"
  printf '%s\n' "$missing" | sed 's/^/  /'
  fail=1
fi
if [ "$fail" -eq 0 ]; then
  echo "$(basename "$dll") imports the $(printf '%s\n' "$actual" | wc -l) pinned functions"
fi
exit "$fail"

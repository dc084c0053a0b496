#!/usr/bin/env bash
# The test programs of the pure layer link only what they test: none of
# them may import USER32.dll or TakeCmd.dll.
#   check_pure_programs.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
fail=0
for program in "$@"; do
  imported=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  forbidden=$(printf '%s\n' "$imported" | grep -xE 'user32\.dll|takecmd\.dll' || true)
  if [ -n "$forbidden" ]; then
    echo "$(basename "$program") imports $(echo $forbidden), wanted neither user32.dll nor takecmd.dll;" \
      "all its imports: $(echo $imported)"
    fail=1
  fi
done
exit $fail

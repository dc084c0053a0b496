#!/usr/bin/env bash
# Checks the shipped DLL: a PE32 i386 DLL (Skylatch-x86.dll) or a PE32+
# x86-64 one (Skylatch-x64.dll), exporting exactly the eleven names the host
# looks up (undecorated), importing the six host functions from TakeCmd.dll
# by name, and depending on nothing but Windows system DLLs.
#   check_dll_tables.sh DLL [OBJDUMP] [FORMAT]   FORMAT: pei-i386 (default) or pei-x86-64
set -euo pipefail
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
want_format=${3:-pei-i386}
fail=0
tables=$("$objdump" -p "$dll")

format=$("$objdump" -f "$dll" | sed -n 's/.*file format //p')
if [ "$format" != "$want_format" ]; then
  echo "image format: saw $format, wanted $want_format"
  fail=1
fi

exports=$(printf '%s\n' "$tables" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort)
expected=$(printf '%s\n' GetPluginInfo Help InitializePlugin ShutdownPlugin Usage _conemu _console2 \
  _tcmdtab _terminal _winterm skylatch | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports differ:"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$exports") || true
  fail=1
fi

# The import names listed under TakeCmd.dll.
takecmd=$(printf '%s\n' "$tables" | awk '/DLL Name:/ { dll = $3 } dll == "TakeCmd.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' | sort)
expected=$(printf '%s\n' Command ExpandVariables GetParentPID Printf QPuts Qprintf | sort)
if [ "$takecmd" != "$expected" ]; then
  echo "TakeCmd.dll imports differ:"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$takecmd") || true
  fail=1
fi

# Only system DLLs besides the host's own.
for name in $(printf '%s\n' "$tables" | sed -n 's/.*DLL Name: //p'); do
  case "${name,,}" in
    takecmd.dll | kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | psapi.dll | ntdll.dll) ;;
    *)
      echo "unexpected dependency: $name"
      fail=1
      ;;
  esac
done

[ "$fail" -eq 0 ] && echo "DLL tables as expected"
exit "$fail"

#!/usr/bin/env bash
# Opens the release archive and checks what a user gets:
#   check_archive.sh ARCHIVE WIDTH VERSION_CHECK TAKECMD_DLL EMULATOR...
# that every entry is under one folder named as the archive
# (Skylatch-<version>/ in Skylatch-<version>.zip), the exact file list in it, the checksums in SHA256SUMS, each DLL's machine type
# and its ten exports, and, for the DLL of WIDTH (x86 or x64), that its
# version resource says the version GetPluginInfo reports (VERSION_CHECK, a
# program of that width, run through EMULATOR with the stand-in TakeCmd.dll
# beside the DLL).
set -euo pipefail
archive=$1
width=$2
version_check=$3
takecmd=$4
shift 4
fail=0

if [ ! -f "$archive" ]; then
  echo "no archive at $archive: make it with bash scripts/release.sh"
  exit 1
fi
top=$(basename "$archive" .zip)
# Every entry, files and folders alike, lies under the one folder: nothing
# lands beside it where the archive is opened.
entries=$(cmake -E tar tf "$archive")
if [ -z "$entries" ]; then
  echo "no entries read from $archive"
  exit 1
fi
outside=$(printf '%s\n' "$entries" | grep -v "^$top/" || true)
if [ -n "$outside" ]; then
  echo "entries not under $top/:"
  printf '%s\n' "$outside" | sed 's/^/  /'
  fail=1
fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$archive")
beside=$(cd "$unpacked" && find . -mindepth 1 -maxdepth 1 | sed 's|^\./||' | sort)
if [ "$beside" != "$top" ]; then
  echo "the archive unpacks into (wanted $top alone):"
  printf '%s\n' "$beside" | sed 's/^/  /'
  fail=1
fi
work=$unpacked/$top
if [ ! -d "$work" ]; then
  echo "no folder $top in the archive"
  exit 1
fi

listed=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' LICENSE SHA256SUMS Skylatch-x64.dll Skylatch-x86.dll images/before-after.png user-guide.md | sort)
if [ "$listed" != "$wanted" ]; then
  echo "file list differs (< wanted, > in the archive):"
  diff <(printf '%s\n' "$wanted") <(printf '%s\n' "$listed") || true
  fail=1
fi

summed=$(awk '{ print $2 }' "$work/SHA256SUMS" | sort)
others=$(printf '%s\n' "$listed" | grep -vx SHA256SUMS)
if [ "$summed" != "$others" ]; then
  echo "SHA256SUMS lists (<) other files than the archive holds (>):"
  diff <(printf '%s\n' "$summed") <(printf '%s\n' "$others") || true
  fail=1
fi
if ! (cd "$work" && sha256sum --quiet -c SHA256SUMS); then
  echo "checksums do not match"
  fail=1
fi

exports_wanted=$(printf '%s\n' GetPluginInfo Help InitializePlugin ShutdownPlugin Usage _conemu _console2 \
  _tcmdtab _terminal _winterm skylatch | sort)
for pair in "Skylatch-x86.dll:pei-i386:i686-w64-mingw32-objdump" \
  "Skylatch-x64.dll:pei-x86-64:x86_64-w64-mingw32-objdump"; do
  IFS=: read -r dll format objdump <<<"$pair"
  [ -f "$work/$dll" ] || continue
  seen=$("$objdump" -f "$work/$dll" | sed -n 's/.*file format //p')
  if [ "$seen" != "$format" ]; then
    echo "$dll: file format $seen, wanted $format"
    fail=1
  fi
  exports=$("$objdump" -p "$work/$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort)
  if [ "$exports" != "$exports_wanted" ]; then
    echo "$dll: exports differ (< wanted, > seen):"
    diff <(printf '%s\n' "$exports_wanted") <(printf '%s\n' "$exports") || true
    fail=1
  fi
done

cp "$takecmd" "$work/"
if ! (cd "$work" && "$@" "$version_check" ".\\Skylatch-$width.dll"); then
  echo "Skylatch-$width.dll: version resource and GetPluginInfo differ (see the line above)"
  fail=1
fi
exit $fail

#!/usr/bin/env bash
# Checks Windows programs as they lie on disk, so that each starts on every
# Windows from 7 on, update or no update: the machine they are built for,
# the Windows version their header asks for, and every DLL and function
# they import. Windows refuses to start a program that imports a function
# the system lacks ("entry point not found"), before any of its code runs.
# Usage: windows_imports.sh OBJDUMP PROCESSOR PROGRAM...
set -euo pipefail
export LC_ALL=C  # objdump's words, not their translation
objdump=$1
processor=$2
shift 2

case "$processor" in
  i686) format=pei-i386 ;;
  x86_64|AMD64) format=pei-x86-64 ;;
  *) echo "FAIL: unknown processor '$processor'"; exit 1 ;;
esac

# DLLs that every Windows from 7 on has, without updates. Not among them:
# ucrtbase.dll (Windows 10, or 7 with KB2999226) and the api-ms-win-* sets.
allowed_dlls=(advapi32.dll bcrypt.dll comctl32.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
  oleaut32.dll rpcrt4.dll shell32.dll user32.dll windowscodecs.dll ws2_32.dll)

# Functions that Windows 7 without updates lacks, with where they first came.
# Each must be looked up at run time, if it is used at all.
missing_on_windows7=(
  "SetDefaultDllDirectories   Windows 8; Windows 7 and Vista with KB2533623"
  "AddDllDirectory            Windows 8; Windows 7 and Vista with KB2533623"
  "RemoveDllDirectory         Windows 8; Windows 7 and Vista with KB2533623"
  "GetSystemTimePreciseAsFileTime Windows 8"
  "CreateFile2                Windows 8"
  "CopyFile2                  Windows 8"
  "GetCurrentThreadStackLimits Windows 8"
  "GetOverlappedResultEx      Windows 8"
  "GetFirmwareType            Windows 8"
  "PrefetchVirtualMemory      Windows 8"
  "GetThreadInformation       Windows 8"
  "SetThreadInformation       Windows 8"
  "GetProcessInformation      Windows 8"
  "WaitOnAddress              Windows 8"
  "WakeByAddressSingle        Windows 8"
  "WakeByAddressAll           Windows 8"
  "InitializeSynchronizationBarrier Windows 8"
  "EnterSynchronizationBarrier Windows 8"
  "DeleteSynchronizationBarrier Windows 8"
  "MapViewOfFileFromApp       Windows 8"
  "LoadPackagedLibrary        Windows 8"
  "GetCurrentPackageId        Windows 8"
  "GetPackageFamilyName       Windows 8"
  "SetCoalescableTimer        Windows 8"
  "GetPointerType             Windows 8"
  "RegisterPointerInputTarget Windows 8"
  "GetDisplayAutoRotationPreferences Windows 8"
  "RtlAddGrowableFunctionTable Windows 8"
  "DiscardVirtualMemory       Windows 8.1"
  "OfferVirtualMemory         Windows 8.1"
  "SetProcessDpiAwareness     Windows 8.1"
  "GetDpiForMonitor           Windows 8.1"
  "GetSystemTimeAdjustmentPrecise Windows 10"
  "SetThreadDescription       Windows 10 1607"
  "GetThreadDescription       Windows 10 1607"
  "GetDpiForWindow            Windows 10 1607"
  "GetDpiForSystem            Windows 10 1607"
  "SetThreadDpiAwarenessContext Windows 10 1607"
  "AdjustWindowRectExForDpi   Windows 10 1607"
  "GetSystemMetricsForDpi     Windows 10 1607"
  "SystemParametersInfoForDpi Windows 10 1607"
  "EnableNonClientDpiScaling  Windows 10 1607"
  "SetProcessDpiAwarenessContext Windows 10 1703"
  "VirtualAlloc2              Windows 10 1803"
  "MapViewOfFile3             Windows 10 1803"
)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# "major.minor" of a header field as a number to compare: 6.1 -> 601.
version_of() {
  local major minor
  major=$(awk -v f="Major$1" '$1 == f { print $2 }' <<<"$2")
  minor=$(awk -v f="Minor$1" '$1 == f { print $2 }' <<<"$2")
  echo $((major * 100 + minor))
}

for program in "$@"; do
  failures_before=$failures
  name=$(basename "$program")
  [[ -f "$program" ]] || { fail "$program is missing"; continue; }
  header=$("$objdump" -p "$program") || { fail "$objdump cannot read $program"; continue; }
  grep -q "file format $format\$" <<<"$header" ||
    fail "$name is not built for $processor ($(grep -o 'file format .*' <<<"$header"))"
  for field in OSystemVersion SubsystemVersion; do
    (( $(version_of "$field" "$header") <= 601 )) ||
      fail "$name asks for Windows above 6.1 in its $field"
  done

  # The import tables: "DLL Name: X", then one line per function.
  imports=$(awk '
    /^[[:space:]]*DLL Name:/ { dll = tolower($3); print "dll " dll; next }
    dll != "" && /^[[:space:]]*$/ { dll = ""; next }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print "fn " dll " " $3 }
  ' <<<"$header")
  [[ -n "$imports" ]] || fail "$name: no import table found"
  while read -r kind dll function; do
    if [[ "$kind" == dll ]]; then
      [[ " ${allowed_dlls[*]} " == *" $dll "* ]] || fail "$name imports $dll, which Windows 7 may not have"
      continue
    fi
    for entry in "${missing_on_windows7[@]}"; do
      read -r missing since <<<"$entry"
      [[ "$function" == "$missing" ]] && fail "$name imports $function from $dll ($since)"
    done
  done <<<"$imports"
  (( failures == failures_before )) &&
    echo "$name: $format, $(grep -c '^dll ' <<<"$imports") DLLs and $(grep -c '^fn ' <<<"$imports") functions, all on Windows 7"
done
(( failures == 0 )) || exit 1

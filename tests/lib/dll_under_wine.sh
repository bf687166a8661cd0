#!/usr/bin/env bash
# Under Wine: a C program loads machinecode.dll at run time and must make
# the code that machinecode.exe makes for the same name.
set -euo pipefail
loader=$1 dll=$2 machinecode=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../cmake/wine-env.sh"
wine_run="$here/../../cmake/wine-run"
name="张三科技"
windows_path() { echo "Z:${1//\//\\}"; }
from_dll=$("$wine_run" "$loader" "$(windows_path "$dll")" 2>/dev/null | tr -d '\r')
from_exe=$("$wine_run" "$machinecode" --yes --name "$name" 2>/dev/null | tr -d '\r')
[[ -n "$from_dll" && "$from_dll" == "$from_exe" ]] ||
  { echo "FAIL: the DLL makes '$from_dll', machinecode.exe '$from_exe'"; exit 1; }
echo "machinecode.dll loaded at run time makes $from_dll, as machinecode.exe does"

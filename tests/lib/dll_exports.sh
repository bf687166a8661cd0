#!/usr/bin/env bash
# machinecode.dll exports exactly the functions machinecode.h declares,
# by their plain names (no decoration in either the 32-bit or the 64-bit
# build), and nothing of the C++ inside.
set -euo pipefail
objdump=$1 dll=$2 header=$3
exported=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
declared=$(grep -o 'mc_[a-z_]*(' "$header" | tr -d '(' | sort -u)
[[ "$exported" == "$declared" ]] ||
  { echo "FAIL: exported and declared differ:"; diff <(echo "$declared") <(echo "$exported"); exit 1; }
echo "$(basename "$dll") exports: $(echo $exported)"

#!/usr/bin/env bash
# The C example of docs/vendors.md, compiled as it stands there against the
# built library, must print machinecode's code.
set -euo pipefail
document=$1 header_dir=$2 library=$3 machinecode=$4 cc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^```c$/ { copy = 1; next } copy && /^```$/ { exit } copy { print }' "$document" \
  >"$work/example.c"
lines=$(wc -l <"$work/example.c")
[[ $lines -ge 5 && $lines -le 12 ]] || { echo "FAIL: the example has $lines lines"; exit 1; }
"$cc" -std=c99 -pedantic -Wall -Werror -I"$header_dir" "$work/example.c" "$library" \
  -Wl,-rpath,"$(dirname "$library")" -o "$work/example"
expected=$("$machinecode" --yes --name "张三科技")
[[ "$("$work/example")" == "$expected" ]] || { echo "FAIL: the example prints another code"; exit 1; }
echo "the vendors' example ($lines lines) compiles as written and prints $expected"

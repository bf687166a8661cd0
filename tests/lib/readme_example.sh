#!/usr/bin/env bash
# The C example of the README's "For vendors" section, compiled as it
# stands there against the built library, must print machinecode's code.
set -euo pipefail
readme=$1 header_dir=$2 library=$3 machinecode=$4 cc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^## For vendors/ { section = 1 } section && /^```c$/ { copy = 1; next }
     copy && /^```$/ { exit } copy { print }' "$readme" >"$work/example.c"
lines=$(wc -l <"$work/example.c")
[[ $lines -ge 5 && $lines -le 12 ]] || { echo "FAIL: the example has $lines lines"; exit 1; }
"$cc" -std=c99 -pedantic -Wall -Werror -I"$header_dir" "$work/example.c" "$library" \
  -Wl,-rpath,"$(dirname "$library")" -o "$work/example"
expected=$("$machinecode" --yes --name "张三科技")
[[ "$("$work/example")" == "$expected" ]] || { echo "FAIL: the example prints another code"; exit 1; }
echo "the README's example ($lines lines) compiles as written and prints $expected"

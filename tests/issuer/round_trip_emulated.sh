#!/usr/bin/env bash
# Both programs of another processor's build run through its emulator
# (CMake's list: the emulator and its arguments, ';' between them): the
# explanation says there is no CPUID and names what the identifier is made
# of, and a code made for a Chinese name reads back as that name.
set -euo pipefail
IFS=';' read -r -a emulator <<<"$1"
machinecode=$2
decode=$3
name="张三科技"

explanation=$("${emulator[@]}" "$machinecode" --explain)
[[ "$explanation" == *"processor 0 has no CPUID"* ]] ||
  { echo "FAIL: the explanation does not say that there is no CPUID:"; echo "$explanation"; exit 1; }
code=$("${emulator[@]}" "$machinecode" --yes --name "$name" </dev/null)
decoded=$("${emulator[@]}" "$decode" "$code")
[[ "$decoded" == "code: $code"$'\n'"identifier: "?*$'\n'"name: $name" ]] ||
  { echo "FAIL: '$code' decodes to '$decoded'"; exit 1; }
echo "$explanation"
echo "code for $name: $code"

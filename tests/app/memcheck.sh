#!/usr/bin/env bash
# Every road of the command line and of the decoder under valgrind's
# memcheck: no error and no byte definitely or indirectly lost on any of
# them, the refusals included. Each road's exit code is the program's own;
# only memcheck's findings count here.
set -uo pipefail
machinecode=$1
decode=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 roads=0

# memcheck NAME INPUT COMMAND...: the command under memcheck, INPUT on its
# standard input.
memcheck() {
  local name=$1 input=$2
  shift 2
  roads=$((roads + 1))
  local log="$work/$roads.log"
  printf '%s' "$input" | valgrind --quiet --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --log-file="$log" "$@" >/dev/null 2>&1
  if [[ $? -eq 99 || -s "$log" ]]; then
    echo "FAIL: $name"
    sed 's/^/    /' "$log"
    failures=$((failures + 1))
  fi
}

code=$("$machinecode" --yes --name "memcheck" </dev/null)
memcheck "--yes --name" "" "$machinecode" --yes --name "张三科技"
memcheck "--special" "" "$machinecode" --yes --special --name "张三科技"
memcheck "--qr" "" "$machinecode" --yes --name "张三科技" --qr
memcheck "--qr-png" "" "$machinecode" --yes --name "张三科技" --qr-png "$work/code.png"
memcheck "--qr-svg" "" "$machinecode" --yes --name "张三科技" --qr-svg "$work/code.svg"
memcheck "--qr-png that cannot be written" "" "$machinecode" --yes --name "张三科技" --qr-png "$work"
memcheck "--name -" "a name from a pipe"$'\n' "$machinecode" --yes --name -
memcheck "at the terminal's prompts" $'y\nabc\n张三科技\n' "$machinecode"
memcheck "--explain" "" "$machinecode" --explain
memcheck "--json" "" "$machinecode" --json --special
memcheck "--check-stability" "" "$machinecode" --check-stability 3
memcheck "--check-stability --json" "" "$machinecode" --check-stability 3 --json --special
memcheck "--help" "" "$machinecode" --help
memcheck "name too short" "" "$machinecode" --yes --name "张三"
memcheck "name not in the code page" "" "$machinecode" --yes --name "한국어 이름"
memcheck "name with a line break" "" "$machinecode" --yes --name $'ab\ncdef'
memcheck "too long for a QR code" "" "$machinecode" --yes --name "$(printf 'x%.0s' $(seq 1 3000))" --qr
memcheck "not confirmed" "" "$machinecode" --name "张三科技"
memcheck "unknown option" "" "$machinecode" --frobnicate
memcheck "decode" "" "$decode" "$code"
memcheck "decode --json" "" "$decode" --json "$code"
memcheck "decode a malformed code" "" "$decode" "hJ2Y="
memcheck "decode a code of another key" "" "$decode" "AAAAAAAAAAAA"

if [[ $failures -eq 0 ]]; then
  echo "memcheck: $roads roads, 0 errors, 0 bytes definitely or indirectly lost"
fi
exit $((failures > 0))

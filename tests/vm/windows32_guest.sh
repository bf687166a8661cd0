#!/usr/bin/env bash
# Inside the test machine of windows32.py, as root in the Wine root: the
# tests that the build's machine_tests.txt lists, each run once and whole,
# as ctest would run them (in their folder; a Windows program first on the
# command line through Wine), all in one Wine session; then the 64-bit
# machinecode.exe on the same names as the 32-bit one.
# Usage: windows32_guest.sh MANIFEST MACHINECODE32 MACHINECODE64
# The build's files are in the input disk's build/ (the manifest's paths
# already point into /tmp/build, where they are copied: Wine maps programs
# from memory here, never from a disk it shares).
set -uo pipefail
manifest=$1 machinecode32=$2 machinecode64=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/../.." && pwd)
wine_run=$src/cmake/wine-run
source "$src/cmake/wine-env.sh"  # WINEPREFIX is the prepared prefix's
test_timeout=600
# On the machine's console too, which the host shows should the machine
# run out of time.
exec > >(tee /dev/console) 2>&1

cp -a /input/build /tmp/build
mkdir -p /tmp/logs

# The prefixes the tests name are the prepared one.
while IFS=$'\t' read -r kind path; do
  [[ "$kind" == wineprefix ]] || continue
  mkdir -p "$(dirname "$path")"
  ln -sfn "$WINEPREFIX" "$path"
done <"$manifest"

# One server for the whole run, started first: only the first program then
# pays for Wine's start (10 to 15 s here, a second or more for each after).
start=$SECONDS
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
echo "Wine started in $((SECONDS - start)) s"

passed=0
failed=()
report() {  # NAME STATUS SECONDS LOG
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
    echo "PASS $1 ($3 s)"
    # A GoogleTest program's count, and what it skipped.
    grep -a -E '^\[  (PASSED|SKIPPED) +\]' "$4" | tr -d '\r' | sed 's/^/     /'
  else
    failed+=("$1")
    echo "FAIL $1 (exit $2 after $3 s):"
    tr -d '\r' <"$4" | sed 's/^/  | /'
  fi
}

while IFS=$'\t' read -r -a fields; do
  [[ "${fields[0]}" == test ]] || continue
  name=${fields[1]} folder=${fields[2]}
  command=("${fields[@]:3}")
  [[ "${command[0]}" == *.exe ]] && command=("$wine_run" "${command[@]}")
  log=/tmp/logs/$name.log
  mkdir -p "$folder"
  start=$SECONDS
  (cd "$folder" && timeout "$test_timeout" "${command[@]}" </dev/null >"$log" 2>&1)
  report "$name" $? $((SECONDS - start)) "$log"
done <"$manifest"

# Both builds in the same machine: the same name gives the same code.
start=$SECONDS
log=/tmp/logs/same-code.log
status=0
for name in "张三科技" "  张三 科技  " "a#*b#*c" "abcde"; do
  code32=$("$wine_run" "$machinecode32" --yes --name "$name" </dev/null 2>>"$log" | tr -d '\r')
  code64=$("$wine_run" "$machinecode64" --yes --name "$name" </dev/null 2>>"$log" | tr -d '\r')
  if [[ -n "$code32" && "$code32" == "$code64" ]]; then
    echo "'$name': $code32 from both" >>"$log"
  else
    echo "'$name': the 32-bit program makes '$code32', the 64-bit one '$code64'" >>"$log"
    status=1
  fi
done
report windows.SameCodeFrom32And64BitPrograms $status $((SECONDS - start)) "$log"
[[ $status -eq 0 ]] && sed 's/^/     /' "$log"

wineserver -k 2>/dev/null
echo "${passed} passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]] || { echo "failed: ${failed[*]}"; exit 1; }

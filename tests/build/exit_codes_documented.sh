#!/usr/bin/env bash
# The exit codes that machinecode --help prints from its table are the ones
# that its manual page and the README list, with none missing and none
# extra, so that a new ending cannot be added without being documented.
# Usage: exit_codes_documented.sh MACHINECODE SOURCE_DIR
set -uo pipefail
machinecode=$1
source_dir=$2
failures=0

from_help=$("$machinecode" --help | sed -n '/exit codes:/,$p' | grep -oE '^  [0-9]+ ' | tr -d ' ' |
  sort -n | tr '\n' ' ')
from_man=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$source_dir/packaging/man/machinecode.1" |
  grep -oE '^\.B [0-9]+$' | cut -d' ' -f2 | sort -n | tr '\n' ' ')
# The first table of exit codes in the README is machinecode's.
from_readme=$(awk '/^\| exit code \| meaning \|/{on=1; next} on && !/^\|/{exit} on' \
  "$source_dir/README.md" | grep -oE '^\| [0-9]+ \|' | tr -d '| ' | sort -n | tr '\n' ' ')

[[ -n "$from_help" ]] || { echo "FAIL: --help lists no exit codes"; exit 1; }
for source in man readme; do
  listed=from_$source
  if [[ "${!listed}" != "$from_help" ]]; then
    echo "FAIL: the $source lists exit codes '${!listed}', --help '$from_help'"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "exit codes $from_help documented everywhere"
exit $((failures > 0))

#!/usr/bin/env bash
# The exit codes that machinecode --help prints from its one table of them
# are the ones that its manual page and docs/reliability.md list, and the
# vendor's programs' --help and manual pages list the same codes, each
# program's own, with none missing and none extra, so that a new ending
# cannot be added without being documented. The manual pages are the ones
# the packages install.
# Usage: exit_codes_documented.sh MACHINECODE MACHINECODE_DECODE MACHINECODE_ISSUE SOURCE_DIR PAGES_DIR
set -uo pipefail
machinecode=$1
decoder=$2
issuer=$3
source_dir=$4
pages_dir=$5
failures=0

# The numbers under a manual page's EXIT STATUS, in order.
man_codes() {
  sed -n '/^\.SH "\{0,1\}EXIT STATUS/,/^\.SH /p' "$1" | grep -oE '^\.B [0-9]+$' | cut -d' ' -f2 |
    tr '\n' ' '
}

from_help=$("$machinecode" --help | sed -n '/exit codes:/,$p' | grep -oE '^  [0-9]+ ' | tr -d ' ' |
  tr '\n' ' ')
from_man=$(man_codes "$pages_dir/machinecode.1")
# The table under "Exit codes" in docs/reliability.md is machinecode's.
from_reliability=$(awk '/^## Exit codes/{section=1; next} section && /^\| exit code \| meaning \|/{on=1; next}
                        on && !/^\|/{exit} on' "$source_dir/docs/reliability.md" |
  grep -oE '^\| [0-9]+ \|' | tr -d '| ' | tr '\n' ' ')

[[ -n "$from_help" ]] || { echo "FAIL: --help lists no exit codes"; exit 1; }
for source in man reliability; do
  listed=from_$source
  if [[ "${!listed}" != "$from_help" ]]; then
    echo "FAIL: the $source lists exit codes '${!listed}', --help '$from_help'"
    failures=$((failures + 1))
  fi
done

# The vendor's programs: "Exit code / 退出码:" heads the table of their --help.
vendor_codes=""
for program in "$decoder" "$issuer"; do
  name=$(basename "$program")
  help_codes=$("$program" --help | sed -n '/^Exit code/,$p' | grep -oE '^  [0-9]+ ' | tr -d ' ' |
    tr '\n' ' ')
  page_codes=$(man_codes "$pages_dir/$name.1")
  [[ -n "$help_codes" ]] || { echo "FAIL: $name --help lists no exit codes"; exit 1; }
  if [[ "$page_codes" != "$help_codes" ]]; then
    echo "FAIL: $name(1) lists exit codes '$page_codes', its --help '$help_codes'"
    failures=$((failures + 1))
  fi
  vendor_codes+="; $name's $help_codes"
done
[[ $failures -eq 0 ]] &&
  echo "exit codes $from_help$vendor_codes documented everywhere"
exit $((failures > 0))

#!/usr/bin/env bash
# Runs a program with one option and, for --help, prints only its usage in
# English: from the "Usage:" line to the list of exit codes, without the
# Chinese usage lines. That part is what the manual pages are made from
# (by help2man, which calls this as the program) and what the README shows;
# the exit codes have a section of their own in each manual page.
# Usage: usage_in_english.sh COMMAND... --help|--version
# (COMMAND: the program, after an emulator for a cross build.)
set -euo pipefail
option=${*: -1}
if [[ "$option" != "--help" ]]; then
  exec "$@"
fi
help=$("$@")
awk '/^Usage: / { on = 1 }
     on && /^[^ ]/ && /[Ee]xit code.*:$/ { exit }
     on && !/^用法：/ { print }' <<<"$help" |
  sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'

#!/usr/bin/env bash
# The README shows each command-line program's usage as its --help prints
# it (the English part that the manual pages are made from), line for line,
# and every manual page the packages install renders without a warning.
# Usage: usage_documented.sh MACHINECODE MACHINECODE_DECODE MACHINECODE_ISSUE SOURCE_DIR PAGES_DIR
set -uo pipefail
machinecode=$1
decoder=$2
issuer=$3
source_dir=$4
pages_dir=$5
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first fenced block under the README's heading for PROGRAM.
readme_block() {
  awk -v heading="### \`$1\` " 'index($0, heading) == 1 { section = 1; next }
       section && /^```/ { if (copy) exit; copy = 1; next }
       copy { print }' "$source_dir/README.md"
}

for program in "$machinecode" "$decoder" "$issuer"; do
  name=$(basename "$program")
  readme_block "$name" >"$work/readme"
  bash "$source_dir/packaging/man/usage_in_english.sh" "$program" --help >"$work/help"
  if [[ ! -s "$work/readme" ]]; then
    echo "FAIL: the README shows no usage of $name"
    failures=$((failures + 1))
  elif ! diff -u --label "README: $name" --label "$name --help" "$work/readme" "$work/help"; then
    echo "FAIL: the README's usage of $name is not what its --help prints"
    failures=$((failures + 1))
  fi
done

pages=0
for page in "$pages_dir"/*.1; do
  [[ -e "$page" ]] || break
  pages=$((pages + 1))
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [[ -n "$warnings" ]]; then
    echo "FAIL: $(basename "$page") renders with warnings:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
done
[[ $pages -eq 4 ]] || { echo "FAIL: $pages manual pages in $pages_dir, not 4"; failures=$((failures + 1)); }

[[ $failures -eq 0 ]] &&
  echo "the README shows each program's --help, and the $pages manual pages render cleanly"
exit $((failures > 0))

#!/usr/bin/env bash
# The README's registration loop as it stands there: its shell block run in
# a copy of the tree (with the release build it makes, a key of its own in
# a home of its own), its C program built as check.c. The check must say
# registered for the name, and not registered for another.
# Usage: registration_loop.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree" "$work/home"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
block() {  # block LANGUAGE: the first such block after the loop's heading
  awk -v fence="\`\`\`$1" '/^## Registration codes: the whole loop/ { on = 1 }
    on && $0 == fence { copy = 1; next } copy && /^```$/ { exit } copy { print }' \
    "$source_dir/README.md"
}
block sh >"$work/loop.sh"
block c >"$tree/check.c"
block python >"$tree/check.py"
[[ -s "$work/loop.sh" && -s "$tree/check.c" && -s "$tree/check.py" ]] ||
  { echo "FAIL: the README has no loop"; exit 1; }
# A compiler cache that the caller's builds go through (scripts/test's
# ccache) hashes the copy's paths relative to the copy, so that each run's
# new folder finds the objects of the last.
export CCACHE_BASEDIR=$tree
if ! output=$(cd "$tree" && HOME=$work/home bash -euo pipefail "$work/loop.sh" 2>"$work/log"); then
  tail -n 30 "$work/log"
  echo "FAIL: the loop stopped"
  exit 1
fi
expected="registered, valid through 2099-12-31; features: "
# After what the builds print: the C program's line, then Python's.
[[ "$(tail -n 2 <<<"$output")" == "$expected"$'\n'"$expected" ]] ||
  { echo "FAIL: the checks printed '$(tail -n 2 <<<"$output")'"; exit 1; }
output=$expected
[[ "$(stat -c %a "$work/home/vendor.key")" == 600 ]] || { echo "FAIL: the key file is not 0600"; exit 1; }
for checker in ./check "python3 check.py"; do
  if (cd "$tree" && $checker "$(cat registration.txt)" "李四商行" 2>"$work/other"); then
    echo "FAIL: $checker: registered for another name too"
    exit 1
  fi
  grep -q "another name" "$work/other" || { echo "FAIL: $checker: $(cat "$work/other")"; exit 1; }
done
echo "the README's registration loop runs as written: $output"

#!/usr/bin/env bash
# console/machinecode.exe's picture files under Wine, as a user meets them:
# NUL is written into and never becomes a file, a new path gets the whole
# picture, an existing longer file is replaced whole, with no temporary file
# left, and a picture that fails does not stop the other.
# Usage: pictures_under_wine.sh MACHINECODE.EXE
set -euo pipefail
machinecode=$(realpath "$1")
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/cmake/wine-run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
# One run in the pictures' folder: its exit code in rc, its streams in
# out and err.
run() {
  set +e
  (cd "$work/pictures" &&
     "$wine_run" "$machinecode" --yes --name "张三科技a" "$@" >"$work/out" 2>"$work/err")
  rc=$?
  set -e
}
in_folder() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); }

mkdir "$work/pictures"
run
code=$(tr -d '\r' <"$work/out")
[[ $rc == 0 && -n "$code" ]] || fail "no code was made: $(cat "$work/err")"

# NUL by its device names: no file appears in the working folder.
for name in NUL nul; do
  run --qr-png "$name"
  [[ $rc == 0 ]] || fail "--qr-png $name: exit $rc: $(cat "$work/err")"
  [[ "$(tr -d '\r' <"$work/out")" == "$code" ]] || fail "--qr-png $name: the code changed"
done
[[ -z "$(in_folder "$work/pictures")" ]] || fail "NUL became a file: $(in_folder "$work/pictures")"

# A new path, then the same path holding a longer file.
run --qr-png "$(windows_path "$work/pictures/code.png")"
[[ $rc == 0 ]] || fail "a new picture: exit $rc: $(cat "$work/err")"
cp "$work/pictures/code.png" "$work/first.png"
head -c 200000 /dev/zero | tr '\0' 'o' >"$work/pictures/code.png"
run --qr-png "$(windows_path "$work/pictures/code.png")"
[[ $rc == 0 ]] || fail "a replaced picture: exit $rc: $(cat "$work/err")"
cmp "$work/first.png" "$work/pictures/code.png" || fail "the old file was not replaced whole"
[[ "$(in_folder "$work/pictures")" == "./code.png " ]] ||
  fail "the folder holds $(in_folder "$work/pictures")"
# A whole PNG: its signature first, its end chunk last (round_trip_windows.sh
# has a Linux reader read one).
[[ "$(head -c 8 "$work/first.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
  fail "the picture is no PNG"
[[ "$(tail -c 8 "$work/first.png" | od -An -tx1 | tr -d ' \n')" == 49454e44ae426082 ]] ||
  fail "the PNG has no end"

# A folder as the SVG's path: refused, and the PNG is still written.
rm "$work/pictures/code.png"
mkdir "$work/pictures/folder.svg"
run --qr-svg "$(windows_path "$work/pictures/folder.svg")" \
    --qr-png "$(windows_path "$work/pictures/code.png")"
[[ $rc == 10 ]] || fail "a folder as the SVG: exit $rc"
grep -q "QR picture not written: .*folder.svg: is a folder" "$work/err" || fail "$(cat "$work/err")"
cmp "$work/first.png" "$work/pictures/code.png" || fail "the PNG beside a failed SVG was not written"
echo "pictures under Wine: all passed"

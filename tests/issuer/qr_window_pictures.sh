#!/usr/bin/env bash
# machinecode-decode.exe --image on the pictures the Qt window's test makes
# from the real QR window on Linux: its screenshot (PNG, and as BMP), the
# same as a phone's photograph (at an angle, out of focus, grainy, JPEG),
# each giving the code back; a picture without a QR code and a file that is
# no picture, each refused with its reason and exit code 1.
# Usage: qr_window_pictures.sh DECODE.EXE CODE.TXT SCREENSHOT.PNG SCREENSHOT.BMP PHOTO.JPG BLANK.JPG
set -euo pipefail
decode=$1
code_file=$2
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/wine-run"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for file in "${@:2}"; do
  [[ -f "$file" ]] ||
    fail "$file is missing: the Linux build's app.QtWindowUnderXvfb makes it (ctest --preset dev first)"
done
code=$(tr -d '\r' <"$code_file")
# Wine writes lines with CR LF where the program asks for text mode.
run() {
  set +e
  out=$("$wine_run" "$decode" "$@" 2>"$err_file" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  set -e
  err=$(tr -d '\r' <"$err_file")
}
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT

for picture in "$3" "$4" "$5"; do
  start=$(date +%s%N)
  run --image "$picture"
  [[ $rc -eq 0 ]] || fail "--image $picture: exit $rc, '$err'"
  [[ "$out" == "code: $code"$'\n'"identifier: "?*$'\n'"name: "?* ]] ||
    fail "--image $picture gives '$out', not the code '$code'"
  echo "$(basename "$picture") gives the code back ($(( ($(date +%s%N) - start) / 1000000 )) ms)"
done

for refused in "$6:no QR code found" "$0:neither a PNG, a JPEG nor a BMP picture"; do
  run --image "${refused%%:*}"
  [[ $rc -eq 1 && "$err" == *"${refused#*:}"* ]] ||
    fail "--image ${refused%%:*}: exit $rc, '$err'"
done
echo "the QR window's pictures read under Wine"

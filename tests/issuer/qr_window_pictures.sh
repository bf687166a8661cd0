#!/usr/bin/env bash
# machinecode-decode.exe --image on the pictures the Qt window's test makes
# from the real QR window on Linux: its screenshot (PNG, and as BMP), the
# same as a phone's photograph (at an angle, out of focus, grainy, JPEG),
# each giving the code back; a picture without a QR code and a file that is
# no picture, each refused with its reason and exit code 1.
# Usage: qr_window_pictures.sh DECODE.EXE CODE.TXT SCREENSHOT.PNG SCREENSHOT.BMP PHOTO.JPG BLANK.JPG
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/decoder_under_wine.sh"
decoder_pictures "$@"

for picture in "$3" "$4" "$5"; do
  start=$(date +%s%N)
  run --image "$picture" </dev/null
  expect_code "$(basename "$picture") ($(( ($(date +%s%N) - start) / 1000000 )) ms)"
done
run --image "$6" </dev/null
expect_refusal "a picture without a QR code" "no QR code found"
run --image "$0" </dev/null
expect_refusal "a file that is no picture" "neither a PNG, a JPEG nor a BMP picture"
echo "the QR window's pictures read under Wine"

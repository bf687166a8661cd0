#!/usr/bin/env bash
# machinecode-decode.exe --image under hostile and unlucky use, under Wine:
# a picture piped through standard input (which Windows opens in text
# mode), from a FIFO, endless from /dev/zero, a sparse file of 3 GiB,
# headers that claim huge or impossible sizes, a BMP cut short, a folder.
# Each ends with the code, or with its reason and exit code 1.
# Usage: decoder_pictures_under_wine.sh DECODE.EXE CODE.TXT SCREENSHOT.PNG SCREENSHOT.BMP PHOTO.JPG
set -euo pipefail
decode=$1
code_file=$2
png=$3
bmp=$4
jpeg=$5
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
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# Wine writes lines with CR LF where the program asks for text mode.
run() {  # run INPUT ARGUMENT...
  local input=$1
  shift
  set +e
  out=$("$wine_run" "$decode" "$@" <"$input" 2>"$folder/err" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  set -e
  err=$(tr -d '\r' <"$folder/err")
}
expect_code() {  # expect_code WHAT
  [[ $rc -eq 0 && "$out" == "code: $code"$'\n'"identifier: "?*$'\n'"name: "?* ]] ||
    fail "$1: exit $rc, '$out', '$err'"
  echo "$1 gives the code back"
}
expect_refusal() {  # expect_refusal WHAT REASON
  [[ $rc -eq 1 && -z "$out" && "$err" == *"$2"* ]] || fail "$1: exit $rc, '$out', '$err'"
  echo "$1 is refused: $2"
}

# The bytes of every kind of picture, CR LF pairs and Ctrl-Z bytes among
# them, reach the decoder whole through a pipe.
for picture in "$png" "$bmp" "$jpeg"; do
  run "$picture" --image -
  expect_code "$(basename "$picture") on standard input"
done
mkfifo "$folder/fifo"
cat "$png" >"$folder/fifo" &
run /dev/null --image "$folder/fifo"
wait
expect_code "a PNG from a FIFO"

run /dev/null --image /dev/zero
expect_refusal "/dev/zero" "it holds more than the 64 MiB a picture may have"
truncate -s 3G "$folder/sparse.png"
printf '\x89PNG\r\n\x1a\n' | dd of="$folder/sparse.png" conv=notrunc status=none
run /dev/null --image "$folder/sparse.png"
expect_refusal "a sparse 3 GiB file" "it is 3221225472 bytes, more than the 64 MiB"
run /dev/null --image "$folder"
expect_refusal "a folder" "it is a directory, not a picture"

# Headers of 54 bytes that claim sizes that no buffer is made for, and the
# real screenshot cut in half.
python3 - "$folder" "$bmp" <<'EOF'
import struct, sys
folder, screenshot = sys.argv[1], sys.argv[2]
def bmp(width, height, bits=24):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info), 0, 0, 14 + len(info)) + info
for name, width, height in (("huge", 100000, 100000), ("tallest", 100, -2**31),
                            ("widest", 2**31 - 1, 1), ("empty", 0, 0)):
    open(f"{folder}/{name}.bmp", "wb").write(bmp(width, height))
whole = open(screenshot, "rb").read()
open(f"{folder}/cut.bmp", "wb").write(whole[:len(whole) // 2])
EOF
for claim in huge tallest widest; do
  run /dev/null --image "$folder/$claim.bmp"
  expect_refusal "$claim.bmp" "pixels, more than this decoder reads (64 megapixels, 65535 pixels a side)"
done
run /dev/null --image "$folder/empty.bmp"
expect_refusal "empty.bmp" "the picture declares no pixels"
run /dev/null --image "$folder/cut.bmp"
expect_refusal "the screenshot's BMP cut in half" "not a readable BMP picture (cut short or damaged"
echo "the Windows decoder's pictures under hostile use: all passed"

#!/usr/bin/env bash
# machinecode-decode.exe --image under hostile and unlucky use, under Wine:
# a picture piped through standard input (which Windows opens in text
# mode), from a FIFO, endless from /dev/zero, a sparse file of 3 GiB,
# headers that claim huge sizes, memory or work, a BMP cut short, a folder.
# Each ends with the code, or with its reason and exit code 1.
# Usage: decoder_pictures_under_wine.sh DECODE.EXE CODE.TXT SCREENSHOT.PNG SCREENSHOT.BMP PHOTO.JPG
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../issuer/decoder_under_wine.sh"
decoder_pictures "$@"
png=$3
bmp=$4
jpeg=$5

# The bytes of every kind of picture, CR LF pairs and Ctrl-Z bytes among
# them, reach the decoder whole through a pipe.
for picture in "$png" "$bmp" "$jpeg"; do
  run --image - <"$picture"
  expect_code "$(basename "$picture") on standard input"
done
mkfifo "$scratch/fifo"
cat "$png" >"$scratch/fifo" &
run --image "$scratch/fifo" </dev/null
wait
expect_code "a PNG from a FIFO"

run --image /dev/zero </dev/null
expect_refusal "/dev/zero" "it holds more than the 64 MiB a picture may have"
truncate -s 3G "$scratch/sparse.png"
printf '\x89PNG\r\n\x1a\n' | dd of="$scratch/sparse.png" conv=notrunc status=none
run --image "$scratch/sparse.png" </dev/null
expect_refusal "a sparse 3 GiB file" "it is 3221225472 bytes, more than the 64 MiB"
run --image "$scratch" </dev/null
expect_refusal "a folder" "it is a directory, not a picture"

# Pictures that claim more pixels, memory or work than the decoder allows,
# each refused before anything of that size exists, in 64 MB with Wine: the
# Linux decoder's table, BMPs, and pictures that the component would decode
# whole into more than 192 MiB.
python3 - "$scratch" "$(dirname "${BASH_SOURCE[0]}")" "$wine_run" "$decode" <<'EOF'
import resource, struct, subprocess, sys
folder, here, wine_run, decode = sys.argv[1:]
sys.path.insert(0, here)
from pictures import claims_refused_before_decoding, png


def bmp(width, height, bits=24):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info), 0, 0, 14 + len(info)) + info


too_big = b"pixels, more than this decoder reads (64 megapixels, 65535 pixels a side)"
claims = claims_refused_before_decoding() + [
    ("BMP of 100000 x 100000", bmp(100000, 100000), too_big),
    ("BMP of 100 x -2147483648, top down", bmp(100, -2**31), too_big),
    ("BMP of 2147483647 x 1", bmp(2**31 - 1, 1, 32), too_big),
    ("BMP of no pixels", bmp(0, 0), b"the picture declares no pixels"),
    ("16-bit RGBA PNG of 64 megapixels", png(8192, 8192, color_type=6, bit_depth=16),
     b"the PNG picture decodes to 512 MiB (64 bits a pixel), more than the 192 MiB"),
    ("RGBA PNG of 64 megapixels", png(8192, 8192, color_type=6),
     b"the PNG picture decodes to 256 MiB (32 bits a pixel), more than the 192 MiB"),
    ("32-bit BMP of 64 megapixels", bmp(8192, 8192, 32),
     b"the BMP picture decodes to 256 MiB (32 bits a pixel), more than the 192 MiB"),
]
failures = 0
for what, picture, message in claims:
    path = f"{folder}/claim"
    with open(path, "wb") as f:
        f.write(picture)
    # Each run alone, so that the largest child's peak is this run's.
    ran = subprocess.run([sys.executable, "-c",
                          "import resource, subprocess, sys; "
                          "ran = subprocess.run(sys.argv[1:], capture_output=True); "
                          "sys.stdout.buffer.write(ran.stdout); sys.stderr.buffer.write(ran.stderr); "
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, ran.returncode, "
                          "file=sys.stderr)",
                          wine_run, decode, "--image", path],
                         stdin=subprocess.DEVNULL, capture_output=True)
    err_lines = ran.stderr.replace(b"\r", b"").splitlines()
    peak_kb, rc = (int(x) for x in err_lines[-1].split())
    err = b"\n".join(err_lines[:-1])
    if rc != 1 or ran.stdout.strip() or message not in err:
        print(f"FAIL: {what}: exit {rc}, {ran.stdout!r}, {err!r}", file=sys.stderr)
        failures += 1
    elif peak_kb > 64 * 1024:
        print(f"FAIL: {what}: the run took {peak_kb // 1024} MB, more than 64 MB", file=sys.stderr)
        failures += 1
    else:
        print(f"{what} is refused in {peak_kb // 1024} MB: {message.decode()}")
sys.exit(1 if failures else 0)
EOF
# The real screenshot cut in half.
head -c "$(($(stat -c %s "$bmp") / 2))" "$bmp" >"$scratch/cut.bmp"
run --image "$scratch/cut.bmp" </dev/null
expect_refusal "the screenshot's BMP cut in half" "not a readable BMP picture (cut short or damaged"
echo "the Windows decoder's pictures under hostile use: all passed"

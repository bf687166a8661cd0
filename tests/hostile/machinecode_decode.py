#!/usr/bin/env python3
"""machinecode-decode under hostile and unlucky use: codes run together,
folded or cut short, pictures that claim huge sizes, pipes, endless lines,
closed and full streams. Run by CTest as hostile.machinecode-decode."""

import fcntl
import json
import os
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, gconv_folder, generated_locale, main  # noqa: E402
from pictures import claims_refused_before_decoding, jpeg, png, png_chunk  # noqa: E402


def code_for(c, name):
    ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=name.encode() + b"\n")
    c.expect(ran, 0)
    return ran.out.strip()


def names(out):
    """The names of a text output, in order."""
    return [line[len(b"name: "):] for line in out.split(b"\n") if line.startswith(b"name: ")]


def folded(code, width, line_end=b"\n"):
    return b"".join(code[i:i + width] + line_end for i in range(0, len(code), width))


LONG_NAME = "名称ab" * 60  # a code of about 500 characters, longer than every fold


@case()
def full_standard_output_fails_the_run(c):
    code = code_for(c, "张三科技a").decode()
    other = code_for(c, "Example Ltd").decode()
    picture = c.path("code.png")
    c.expect(c.run([c.programs["machinecode"], "--yes", "--name", "张三科技a", "--qr-png", picture]), 0)
    for argv, stdin in (([code], b""), (["--json", code], b""), (["--explain", code], b""),
                        (["--diff", code, other], b""), (["--diff", "--json", code, other], b""),
                        (["-"], code.encode() + b"\n"), (["--json"], code.encode() + b"\n"),
                        (["--image", picture], b""), (["--help"], b""), (["--version"], b"")):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["decoder"]] + argv, stdin=stdin, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


@case()
def two_codes_run_together_are_two(c):
    a, b = code_for(c, "张三科技a"), code_for(c, "Example Ltd")
    for what, argv, stdin in (
            ("one argument", [a.decode() + " " + b.decode()], b""),
            ("one line", [], a + b" " + b + b"\n"),
            ("lines ended by a bare CR", [], a + b"\r" + b + b"\r"),
            ("a tab, no line end", ["-"], a + b"\t" + b)):
        ran = c.run([c.programs["decoder"]] + argv, stdin=stdin)
        c.expect(ran, 0)
        c.check(names(ran.out) == ["张三科技a".encode(), b"Example Ltd"], what, ran)


@case()
def a_folded_code_decodes_whole(c):
    code = code_for(c, LONG_NAME)
    for width in (60, 64, 76, 75, len(code)):
        for line_end in (b"\n", b"\r\n"):
            ran = c.run([c.programs["decoder"]], stdin=folded(code, width, line_end))
            c.expect(ran, 0)
            c.check(names(ran.out) == [LONG_NAME.encode()], f"folded at {width}", ran)
    # Folded, then another code; two folded codes; a blank line between.
    other = code_for(c, "Example Ltd")
    ran = c.run([c.programs["decoder"]],
                stdin=folded(code, 76) + other + b"\n" + folded(code, 64) + b"\n" + folded(code, 76))
    c.expect(ran, 0)
    c.check(names(ran.out) == [LONG_NAME.encode(), b"Example Ltd", LONG_NAME.encode(),
                               LONG_NAME.encode()], "folded codes among others", ran)


@case()
def a_code_cut_short_never_passes_in_silence(c):
    # A name of 5 bytes, the least there is: whatever is cut, what is left
    # is no name the tool makes.
    for name in ("张三a", "abcde", "a张三"):
        code = code_for(c, name)
        for cut in (1, 2, 3):
            for argv in ([code[:-cut].decode()], ["--json", code[:-cut].decode()]):
                ran = c.run([c.programs["decoder"]] + argv)
                c.check(ran.rc in (1, 3), f"{name} cut by {cut}: exit {ran.rc}", ran)
                if ran.rc == 3:
                    c.check(b"cut short" in ran.err, "the message says what happened", ran)
    # Cut at the end of a 4-character group that leaves half a character
    # (an odd number of the name's bytes), before another code.
    code, other = code_for(c, "张三科技公司"), code_for(c, "Example Ltd")
    identifier = json.loads(c.run([c.programs["decoder"], "--json", code]).out)[0]["identifier_hex"]
    kept = next(k for k in (7, 9, 11) if (len(identifier) // 2 + 2 + k) % 3 == 0)
    cut = code[:(len(identifier) // 2 + 2 + kept) // 3 * 4]
    ran = c.run([c.programs["decoder"]], stdin=cut + b"\n" + other + b"\n")
    c.expect(ran, 3, out_contains=[b"damage: the name ends in half a character", b"name: Example Ltd\n"])


@case()
def image_applies_to_every_argument_and_double_dash_ends_the_options(c):
    # Another customer's picture under the name with the space taken out.
    c.expect(c.run([c.programs["machinecode"], "--yes", "--name", "Other Customer", "--qr-png",
                    c.path("photo1.png")]), 0)
    ran = c.run([c.programs["decoder"], "photo 1.png", "--image"], cwd=c.folder)
    c.expect(ran, 1, err_contains=b"photo 1.png")
    c.check(b"Other Customer" not in ran.out, "another customer's picture was decoded", ran)
    code = code_for(c, "Example Ltd").decode()
    ran = c.run([c.programs["decoder"], code, "--", "--json"])
    c.expect(ran, 1, out_contains=b"name: Example Ltd\n", err_contains=b"--json")
    # --diff - CODE: the code from standard input first.
    other = code_for(c, "张三科技a")
    ran = c.run([c.programs["decoder"], "--diff", "-", other.decode()], stdin=code.encode() + b"\n")
    c.expect(ran, 0, out_contains="name: changed, \"Example Ltd\" to \"张三科技a\"".encode())


@case()
def json_is_valid_for_every_input(c):
    code = code_for(c, "张三科技a").decode()
    cut = code_for(c, "张三a")[:-2].decode()
    for argv in (["--json", "\udcff\udcfebad\x1b[2J\"\\"], ["--json", code, "not-a-code"],
                 ["--json", "--explain", code], ["--json", "--diff", code, "bad!\udc9b"],
                 ["--json", "--diff", code, cut], ["--json", cut], ["--json", "--", "--json"]):
        argv = [os.fsencode(a) for a in argv]
        ran = c.run([c.programs["decoder"]] + argv)
        try:
            parsed = json.loads(ran.out.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            c.check(False, f"not JSON: {e}", ran)
        c.check(b"\x1b" not in ran.out and b"\xc2\x9b" not in ran.out, "a control character", ran)
    parsed = json.loads(c.run([c.programs["decoder"], "--json", os.fsencode("\udcffbad")]).out)
    c.check(parsed[0]["code"] == "\\xFFbad" and parsed[0]["code_hex"] == "ff626164",
            f"the exact bytes of a malformed code: {parsed}")
    parsed = json.loads(c.run([c.programs["decoder"], "--json", code]).out)
    c.check(parsed[0]["name_hex"] == "张三科技a".encode("gbk").hex(), f"the name's bytes: {parsed}")


@case()
def no_control_character_reaches_the_terminal(c):
    for text in (b"bad\x1b]0;owned\x07", b"bad\xc2\x9b2J", b"\xc2\x85code"):
        for argv in ([text], ["--json", text], ["--diff", text, text]):
            ran = c.run([c.programs["decoder"]] + argv)
            c.check(ran.rc in (1, 2), "a malformed code", ran)
            for stream in (ran.out, ran.err):
                c.check(b"\x1b" not in stream and b"\x07" not in stream and b"\xc2\x9b" not in stream
                        and b"\xc2\x85" not in stream, "a control character was printed", ran)


@case()
def each_code_shows_before_the_input_ends(c):
    a, b = code_for(c, "张三科技a"), code_for(c, "Example Ltd")
    for argv in ([], ["--json"]):
        process = c.spawn([c.programs["decoder"]] + argv)
        process.stdin.write(a + b"\n" + b + b"\n")
        process.stdin.flush()
        first = c.read_until(process, "张三科技a".encode())
        ran = c.finish(process, before=first)
        c.expect(ran, 0, out_contains=b"Example Ltd")
        if argv:
            c.check(len(json.loads(ran.out)) == 2, "two elements", ran)


@case()
def non_blocking_standard_input_is_waited_for(c):
    a, b = code_for(c, "张三科技a"), code_for(c, "Example Ltd")
    read_end, write_end = os.pipe()
    flags = fcntl.fcntl(read_end, fcntl.F_GETFL)
    fcntl.fcntl(read_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    process = c.spawn([c.programs["decoder"]], stdin=read_end)
    os.close(read_end)
    try:
        os.write(write_end, a + b"\n")
        time.sleep(0.5)
        os.write(write_end, b + b"\n")
    except BrokenPipeError:
        pass  # the decoder took the empty pipe for the end: the checks below say so
    os.close(write_end)
    ran = c.finish(process)
    c.expect(ran, 0)
    c.check(names(ran.out) == ["张三科技a".encode(), b"Example Ltd"], "both codes", ran)


@case(ceiling_mb=64)
def endless_input_is_named_while_it_is_read(c):
    with open("/dev/zero", "rb") as zero:
        process = c.spawn([c.programs["decoder"]], stdin=zero)
        c.read_until(process, b"longer than any machine code", stream="stderr")
        time.sleep(1)  # still reading, in bounded memory
        c.check(process.poll() is None, "the decoder stopped reading an endless input")
        os.killpg(process.pid, 9)
        ran = c.finish(process)
    c.check(ran.rc == -9, "ended by the test", ran)


def decoder_roads(c, code):
    return [
        ("code", [code]),
        ("json", ["--json", code]),
        ("explain", ["--explain", code]),
        ("diff", ["--diff", code, code]),
        ("standard input", []),
        ("help", ["--help"]),
        ("version", ["--version"]),
    ]


@case()
def full_or_closed_standard_output_fails_every_mode(c):
    code = code_for(c, "张三科技a").decode()
    for label, argv in decoder_roads(c, code):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["decoder"]] + argv, stdin=code.encode() + b"\n", stdout=full)
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with /dev/full", ran)
        ran = c.run(["sh", "-c", 'exec >&-; exec "$@"', "sh", c.programs["decoder"]] + argv,
                    stdin=code.encode() + b"\n")
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with >&-", ran)


@case()
def full_or_closed_standard_error_fails_the_run(c):
    for argv in (["not a code!"], ["--bogus"], []):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["decoder"]] + argv, stderr=full)
        c.check(ran.rc == 11, f"{argv}: exit {ran.rc} with standard error full", ran)
        ran = c.run(["sh", "-c", 'exec 2>&-; exec "$@"', "sh", c.programs["decoder"]] + argv)
        c.check(ran.rc == 11, f"{argv}: exit {ran.rc} with 2>&-", ran)


@case(root=True)
def full_disk_fails_every_mode(c):
    code = code_for(c, "张三科技a").decode()
    disk = c.path("disk")
    os.mkdir(disk)
    fill = (f'mount -t tmpfs -o size=64k tmpfs "{disk}"\n'
            f'dd if=/dev/zero of="{disk}/fill" bs=4k 2>/dev/null || true\n'
            f'exec >"{disk}/out"')
    for label, argv in decoder_roads(c, code):
        ran = c.run_in_mount_namespace(fill, [c.programs["decoder"]] + argv,
                                      stdin=code.encode() + b"\n")
        c.check(ran.rc == 11 and b"No space left on device" in ran.err, f"{label}: full disk", ran)


@case(root=True)
def no_code_page_converter_is_a_clear_failure(c):
    code = code_for(c, "abcdefg").decode()
    empty = c.path("empty")
    os.mkdir(empty)
    ran = c.run_in_mount_namespace(f'mount --bind "{empty}" "{gconv_folder()}"',
                                  [c.programs["decoder"], code])
    c.expect(ran, 15, err_contains=b"code page converter cannot be used")


@case(ceiling_mb=64)
def small_address_space_ends_with_a_message(c):
    # One endless line: memory runs out, or a line limit refuses it (1).
    ran = c.run(["prlimit", f"--as={24 << 20}", c.programs["decoder"]], stdin=b"A" * (40 << 20))
    c.check(ran.rc in (1, 15), f"exit {ran.rc}", ran)
    if ran.rc == 15:
        c.check(b"out of memory" in ran.err, "no message", ran)


@case()
def chinese_locales_print_names_in_their_character_set(c):
    code = code_for(c, "张三科技a")
    utf8 = c.run([c.programs["decoder"], code.decode()], env={"LC_ALL": "C.UTF-8"})
    json = c.run([c.programs["decoder"], "--json", code.decode()], env={"LC_ALL": "C.UTF-8"})
    c.check("name: 张三科技a".encode() in utf8.out, "no name in UTF-8", utf8)
    for locale, charset in (("zh_CN.GB18030", "gb18030"), ("zh_CN.GBK", "gbk")):
        env = {"LOCPATH": generated_locale(locale), "LC_ALL": locale}
        ran = c.run([c.programs["decoder"], code.decode()], env=env)
        c.check(ran.rc == 0 and ran.out == utf8.out.decode().encode(charset),
                f"{locale}: the record is not the UTF-8 one in {charset}", ran)
        ran = c.run([c.programs["decoder"], "-"], stdin=code + b"\n", env=env)
        c.check(ran.rc == 0 and ran.out == utf8.out.decode().encode(charset),
                f"{locale}: standard input's record differs", ran)
        ran = c.run([c.programs["decoder"], "--json", code.decode()], env=env)
        c.check(ran.rc == 0 and ran.out == json.out, f"{locale}: --json is not UTF-8", ran)
    ran = c.run([c.programs["decoder"], code.decode()], env={"LC_ALL": "C"})
    c.check(ran.out == utf8.out, "the C locale's record is not UTF-8", ran)

def qr_picture(c, name, file_name="qr.png"):
    """The real QR picture of `name`'s code, as machinecode writes it, and
    the code the text road gives."""
    path = c.path(file_name)
    ran = c.run([c.programs["machinecode"], "--yes", "--name", name, "--qr-png", path])
    c.expect(ran, 0)
    return path, ran.out.strip()


def convert(c, source, options, target):
    """ImageMagick's convert, for pictures as other programs write them."""
    path = c.path(target)
    subprocess.run(["convert", source] + options + [path], check=True)
    return path


def expect_code(c, ran, code, what):
    c.check(ran.rc == 0, f"{what}: exit code {ran.rc}, expected 0", ran)
    c.check(ran.out.startswith(b"code: " + code + b"\n"), f"{what}: not the code {code!r}", ran)


# 32 MB: the refusals happen before anything of the declared size exists.
@case(ceiling_mb=32)
def pictures_that_claim_huge_sizes_or_work_are_refused_before_decoding(c):
    table = claims_refused_before_decoding()
    for what, picture, message in table:
        path = c.path("huge")
        with open(path, "wb") as f:
            f.write(picture)
        ran = c.run([c.programs["decoder"], "--image", path], timeout=60)
        c.check(ran.rc == 1, f"{what}: exit code {ran.rc}, expected 1", ran)
        c.check(message in ran.err, f"{what}: standard error lacks {message!r}", ran)


@case(ceiling_mb=128)
def pictures_cut_short_are_refused(c):
    qr, _ = qr_picture(c, "张三科技a")
    table = [("a PNG", qr, b"not a readable PNG picture (cut short or damaged)")]
    for what, options in (("a JPEG", []), ("a progressive JPEG", ["-interlace", "JPEG"])):
        table.append((what, convert(c, qr, options, "qr.jpg"),
                      b"the JPEG picture is cut short: its data ends before the picture does"))
    cut_short = b"the JPEG picture is cut short"
    for what, path, message in table:
        with open(path, "rb") as f:
            whole = f.read()
        # A PNG whose image data is whole reads without its end chunk
        # (12 bytes); 16 bytes less takes the data's checksum.
        for cut in (len(whole) // 2, len(whole) - 16):
            with open(c.path("cut"), "wb") as f:
                f.write(whole[:cut])
            ran = c.run([c.programs["decoder"], "--image", c.path("cut")], timeout=60)
            c.expect(ran, 1, out=b"", err_contains=message)
    # Data that ends after a few bytes, in a picture within the limits:
    # libjpeg would fill 64 megapixels with grey, row after row.
    with open(c.path("cut.jpg"), "wb") as f:
        f.write(jpeg(8000, 8000, end=False))
    ran = c.run([c.programs["decoder"], "--image", c.path("cut.jpg")], timeout=60)
    c.expect(ran, 1, err_contains=cut_short)


@case()
def pictures_from_pipes_keep_their_first_bytes(c):
    qr, code = qr_picture(c, "张三科技a")
    jpg = convert(c, qr, ["-interlace", "JPEG"], "qr.jpg")
    for picture in (qr, jpg):
        with open(picture, "rb") as f:
            data = f.read()
        ran = c.run([c.programs["decoder"], "--image", "/dev/stdin"], stdin=data)
        expect_code(c, ran, code, f"{picture} through a pipe on /dev/stdin")
        fifo = c.path("fifo")
        os.mkfifo(fifo)

        def write_fifo():
            with open(fifo, "wb") as f:
                f.write(data)
        writer = threading.Thread(target=write_fifo)
        writer.start()
        ran = c.run([c.programs["decoder"], "--image", fifo])
        writer.join()
        os.unlink(fifo)
        expect_code(c, ran, code, f"{picture} through a FIFO")


# The stream is held in memory up to its 64 MiB limit, and no further.
@case(ceiling_mb=128)
def pictures_longer_than_the_byte_limit_are_refused(c):
    with open(c.path("start.png"), "wb") as f:
        f.write(png(64, 64))
    # An endless pipe: a PNG's start, then /dev/zero.
    endless = subprocess.Popen(["cat", c.path("start.png"), "/dev/zero"], stdout=subprocess.PIPE)
    try:
        ran = c.run([c.programs["decoder"], "--image", "/dev/stdin"], stdin=endless.stdout)
    finally:
        endless.stdout.close()
        endless.wait()
    c.expect(ran, 1, err_contains=b"it holds more than the 64 MiB a picture may have (read no further)")
    sparse = c.path("sparse.png")
    with open(sparse, "wb") as f:
        f.write(png(64, 64))
        f.truncate(1 << 30)
    ran = c.run([c.programs["decoder"], "--image", sparse])
    c.expect(ran, 1, err_contains=b"it is 1073741824 bytes, more than the 64 MiB a picture may have")


@case(ceiling_mb=32)
def files_that_are_no_pictures_get_clear_messages(c):
    os.mkdir(c.path("folder"))
    open(c.path("empty.png"), "wb").close()
    table = [
        (c.path("folder"), b"it is a directory, not a picture"),
        (c.path("empty.png"), b"it is empty"),
        ("/dev/null", b"it is empty"),
        (c.path("missing.png"), b"cannot open it: No such file or directory"),
    ]
    for path, message in table:
        ran = c.run([c.programs["decoder"], "--image", path])
        c.expect(ran, 1, out=b"", err_contains=message)


@case()
def inverted_and_cmyk_pictures_read_back(c):
    qr, code = qr_picture(c, "张三科技a")
    other, other_code = qr_picture(c, "李四工作室b", "other.png")
    table = [
        ("light on dark", ["-negate"], "negative.png"),
        ("a CMYK JPEG (Adobe's inverted CMYK)", ["-colorspace", "CMYK"], "cmyk.jpg"),
        ("a light-on-dark CMYK JPEG", ["-negate", "-colorspace", "CMYK"], "negative-cmyk.jpg"),
        ("a progressive CMYK JPEG", ["-colorspace", "CMYK", "-interlace", "JPEG"], "cmyk-p.jpg"),
        # Dark on light beside light on dark: only the first may be read
        # (zbar reads dark modules), which it is only where the CMYK ink
        # is taken the right way round.
        ("a CMYK JPEG beside its negative", ["(", other, "-negate", ")", "+append",
                                             "-colorspace", "CMYK"], "pair-cmyk.jpg"),
    ]
    for what, options, target in table:
        ran = c.run([c.programs["decoder"], "--image", convert(c, qr, options, target)])
        expect_code(c, ran, code, what)
        c.check(other_code not in ran.out, f"{what}: the negative was read too", ran)


def write_negative_on_black(c, qr, side, path):
    """A grey PNG `side` pixels a side, black with the negative of the
    picture `qr`, four times its size as in a photograph, in the middle. Its rows are let go before any program runs:
    the runner's own memory at the fork counts in each program's peak."""
    grey = subprocess.run(["convert", qr, "-scale", "400%", "-negate", "gray:-"], check=True,
                          capture_output=True).stdout
    width = int(len(grey) ** 0.5)
    c.check(width * width == len(grey), "the QR picture is not square")
    top = (side - width) // 2
    compressor, data = zlib.compressobj(1), bytearray()
    for y in range(side):
        row = grey[(y - top) * width:(y - top + 1) * width] if top <= y < top + width else b""
        margin = b"\0" * (top if row else side)
        data += compressor.compress(b"\0" + margin + row + b"\0" * (side - len(margin) - len(row)))
    data += compressor.flush()
    with open(path, "wb") as f:
        f.write(png(side, side)[:33] + png_chunk(b"IDAT", bytes(data)) + png_chunk(b"IEND", b""))


@case()
def the_largest_pictures_allowed_stay_under_the_ceiling(c):
    qr, code = qr_picture(c, "张三科技a")
    # Light on dark, so that zbar looks twice at the whole picture.
    write_negative_on_black(c, qr, 8192, c.path("big.png"))
    ran = c.run([c.programs["decoder"], "--image", c.path("big.png")])
    expect_code(c, ran, code, "a light-on-dark PNG of 64 megapixels")
    # Flat grey, where zbar finds nothing and looks again at the negative.
    table = [
        ("a JPEG of 64 megapixels", jpeg(8192, 8192, sampling=((1, 1),), data=bytes(8192 * 8192 // 256))),
        ("a progressive colour JPEG of 32 megapixels, just within libjpeg's bound",
         jpeg(5792, 5792, sampling=((2, 2), (1, 1), (1, 1)), progressive=True,
              data=bytes(362 * 362 * 6 // 8 + 1))),
    ]
    for what, picture in table:
        with open(c.path("big.jpg"), "wb") as f:
            f.write(picture)
        ran = c.run([c.programs["decoder"], "--image", c.path("big.jpg")])
        c.check(ran.rc == 1 and b"no QR code found in it" in ran.err, f"{what}: not read to its end", ran)


def write_finder_patterns(path, side, module):
    """A grey PNG `side` pixels a side tiled with QR finder patterns (dark
    1:1:3:1:1 squares with a light border), `module` pixels a module: what
    zbar's search takes longest over."""
    def dark(y, x):
        return max(abs(y - 4), abs(x - 4)) in (0, 1, 3)
    tile = [bytes(0 if dark(y // module, x // module) else 255 for x in range(9 * module))
            for y in range(9 * module)]
    compressor, data = zlib.compressobj(1), bytearray()
    for y in range(side):
        data += compressor.compress(b"\0" + (tile[y % len(tile)] * (side // len(tile) + 1))[:side])
    data += compressor.flush()
    with open(path, "wb") as f:
        f.write(png(side, side)[:33] + png_chunk(b"IDAT", bytes(data)) + png_chunk(b"IEND", b""))


# 64 megapixels of finder patterns took zbar 265 s and 283 MB; shrunk to the
# 4 megapixels it is shown, the worst is a few seconds.
@case()
def pictures_full_of_finder_patterns_are_searched_within_bounds(c):
    for module in (2, 4):
        write_finder_patterns(c.path("finders.png"), 8192, module)
        ran = c.run([c.programs["decoder"], "--image", c.path("finders.png")], timeout=120)
        c.expect(ran, 1, out=b"", err_contains=b"no QR code found in it")


# Last: its large texts leave this script bigger, and a program started
# after it may start with that size counted in its peak.
@case(ceiling_mb=64)
def a_200_mb_line_is_refused_in_bounded_memory(c):
    code = code_for(c, "Example Ltd")

    def endless():
        chunk = code * (1048576 // len(code))
        for _ in range(200):
            yield chunk
        yield b"\n" + code + b"\n"

    ran = c.run([c.programs["decoder"]], stdin=endless(), timeout=300)
    c.expect(ran, 1, err_contains=b"longer than any machine code")
    c.check(names(ran.out) == [b"Example Ltd"], "the code after the long line is decoded", ran)
    # The longest code the tool makes, folded, decodes whole.
    name = "a" * 1048576
    long_code = code_for(c, name)
    ran = c.run([c.programs["decoder"]], stdin=folded(long_code, 76))
    c.expect(ran, 0)
    c.check(names(ran.out) == [name.encode()], "the longest name", ran)


@case()
def a_byte_order_mark_before_the_codes_is_dropped(c):
    """A file of codes saved by Notepad starts with a UTF-8 byte order mark;
    a code pasted from one may carry it."""
    code = code_for(c, "张三科技a")
    with_mark = b"\xef\xbb\xbf" + code
    for what, argv, stdin in (("a file", [], with_mark + b"\r\n"),
                              ("an argument", [with_mark.decode()], b"")):
        ran = c.run([c.programs["decoder"]] + argv, stdin=stdin)
        c.expect(ran, 0, out_contains=["name: 张三科技a\n".encode()])
        c.check(ran.out.count(b"code: ") == 1, f"{what}: not one record", ran)


if __name__ == "__main__":
    main(["machinecode", "decoder"])

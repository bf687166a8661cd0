#!/usr/bin/env python3
"""machinecode-decode under hostile and unlucky use: codes run together,
folded or cut short, pictures that claim huge sizes, pipes, endless lines,
closed and full streams. Run by CTest as hostile.machinecode-decode."""

import fcntl
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, gconv_folder, generated_locale, main  # noqa: E402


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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

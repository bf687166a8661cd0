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
from hostile import case, main  # noqa: E402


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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

#!/usr/bin/env python3
"""machinecode under hostile and unlucky use: devices, links and FIFOs as
picture paths, closed and full streams, endless input, other locales,
prompts at a terminal, no /sys. Run by CTest as hostile.machinecode."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, gconv_folder, generated_locale, main  # noqa: E402

NAME = "张三科技a".encode()


@case()
def full_standard_output_fails_the_run(c):
    for argv in (["--yes", "--name", NAME.decode()], ["--help"], ["--version"], ["--explain"],
                 ["--explain", "--json"]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["machinecode"]] + argv, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


# Each road of machinecode, with what it writes to standard output.
def roads(c):
    png = c.path("code.png")
    return [
        ("code", ["--yes", "--name", NAME.decode()]),
        ("qr", ["--yes", "--name", NAME.decode(), "--qr"]),
        ("qr-png", ["--yes", "--name", NAME.decode(), "--qr-png", png]),
        ("explain", ["--explain"]),
        ("explain json", ["--explain", "--json"]),
        ("check-stability", ["--check-stability", "2"]),
        ("check-stability json", ["--check-stability", "2", "--json"]),
        ("help", ["--help"]),
        ("version", ["--version"]),
    ]


# Roads that write to standard error: refusals and usage errors.
ERROR_ROADS = [
    ("short name", ["--yes", "--name", "abc"], 3),
    ("unknown argument", ["--bogus"], 2),
    ("not confirmed", ["--name", NAME.decode()], 1),
    ("picture not written", ["--yes", "--name", NAME.decode(), "--qr-png", "/nonexistent/x.png"],
     10),
]


@case()
def full_standard_error_fails_the_run(c):
    for label, argv, rc in ERROR_ROADS:
        ran = c.run([c.programs["machinecode"]] + argv)
        c.check(ran.rc == rc and ran.err, f"{label}: the road itself does not end with {rc}", ran)
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["machinecode"]] + argv, stderr=full)
        c.check(ran.rc == 11, f"{label}: exit {ran.rc} with standard error full", ran)


@case()
def full_standard_output_fails_every_road(c):
    for label, argv in roads(c):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["machinecode"]] + argv, stdout=full)
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with /dev/full", ran)


@case()
def closed_standard_output_fails_every_road(c):
    for label, argv in roads(c):
        ran = c.run(["sh", "-c", 'exec >&-; exec "$@"', "sh", c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with >&-", ran)
    # The picture, opened while descriptor 1 was closed, is a file of its own.
    with open(c.path("code.png"), "rb") as picture:
        c.check(picture.read(8) == b"\x89PNG\r\n\x1a\n", "the picture is no PNG")
    for label, argv, _ in ERROR_ROADS:
        ran = c.run(["sh", "-c", 'exec 2>&-; exec "$@"', "sh", c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11, f"{label}: with 2>&-", ran)


@case(root=True)
def full_disk_fails_every_road(c):
    disk = c.path("disk")
    os.mkdir(disk)
    fill = (f'mount -t tmpfs -o size=64k tmpfs "{disk}"\n'
            f'dd if=/dev/zero of="{disk}/fill" bs=4k 2>/dev/null || true\n')
    for label, argv in roads(c):
        ran = c.run_in_private_mounts(fill + f'exec >"{disk}/out"', [c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11 and b"No space left on device" in ran.err, f"{label}: on a full disk",
                ran)
    for label, argv, _ in ERROR_ROADS:
        ran = c.run_in_private_mounts(fill + f'exec 2>"{disk}/err"',
                                      [c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11, f"{label}: standard error on a full disk", ran)


@case(root=True)
def no_code_page_converter_is_a_clear_failure(c):
    empty = c.path("empty")
    os.mkdir(empty)
    hide = f'mount --bind "{empty}" "{gconv_folder()}"'
    for argv in (["--yes", "--name", "abcdefg"], ["--yes", "--name", NAME.decode(), "--qr"]):
        ran = c.run_in_private_mounts(hide, [c.programs["machinecode"]] + argv)
        c.expect(ran, 15, out=b"", err_contains=b"code page converter cannot be used")
    # A locale whose character set needs the converters says so too.
    ran = c.run_in_private_mounts(hide, [c.programs["machinecode"], "--version"],
                                  env={"LOCPATH": generated_locale("zh_CN.GB18030"),
                                       "LC_ALL": "zh_CN.GB18030"})
    c.expect(ran, 15, out=b"", err_contains=b"code page converter cannot be used")


@case(ceiling_mb=64)
def small_address_space_ends_with_a_message(c):
    # Memory runs out while the name grows; the name limit, where there is
    # one, may refuse it first (13). Never a signal, never "no name".
    endless = b"a" * (40 << 20)
    for megabytes in (20, 32):
        ran = c.run(["prlimit", f"--as={megabytes << 20}", c.programs["machinecode"], "--yes",
                     "--name", "-"], stdin=endless)
        c.check(ran.rc in (13, 15), f"{megabytes} MB: exit {ran.rc}", ran)
        if ran.rc == 15:
            c.check(b"out of memory" in ran.err, "no message", ran)
        ran = c.run(["prlimit", f"--as={megabytes << 20}", c.programs["machinecode"], "--yes",
                     "--name", NAME.decode(), "--qr"])
        c.check(ran.rc in (0, 15), f"{megabytes} MB, --qr: exit {ran.rc}", ran)


def locale_env(name):
    return {"LOCPATH": generated_locale(name), "LC_ALL": name, "LANG": name}


UTF8 = {"LC_ALL": "C.UTF-8"}


@case()
def chinese_locales_read_and_write_their_character_set(c):
    program = c.programs["machinecode"]
    expected = c.run([program, "--yes", "--name", NAME.decode()], env=UTF8)
    c.expect(expected, 0)
    refusal = c.run([program, "--yes", "--name", "abc"], env=UTF8)
    c.expect(refusal, 3)
    unknown = c.run([program, "--未知"], env=UTF8)
    explain = c.run([program, "--explain", "--json"], env=UTF8)
    for locale, charset in (("zh_CN.GB18030", "gb18030"), ("zh_CN.GBK", "gbk")):
        env = locale_env(locale)
        local = NAME.decode().encode(charset)
        ran = c.run([program, "--yes", "--name", local], env=env)
        c.check(ran.rc == 0 and ran.out == expected.out, f"{locale}: not the UTF-8 name's code",
                ran)
        ran = c.run([program, "--yes", "--name", "-"], stdin=local + b"\n", env=env)
        c.check(ran.rc == 0 and ran.out == expected.out, f"{locale}: --name - not the same code",
                ran)
        ran = c.run([program, "--yes", "--name", "abc"], env=env)
        c.check(ran.rc == 3 and ran.err == refusal.err.decode().encode(charset),
                f"{locale}: the refusal is not the UTF-8 text in {charset}", ran)
        ran = c.run([program, "--未知".encode(charset)], env=env)
        c.check(ran.rc == 2 and ran.err == unknown.err.decode().encode(charset),
                f"{locale}: the unknown argument is not named in {charset}", ran)
        ran = c.run([program, "--explain", "--json"], env=env)
        c.check(ran.rc == 0 and json.loads(ran.out.decode("utf-8")).keys() ==
                json.loads(explain.out.decode("utf-8")).keys(), f"{locale}: --json is not UTF-8",
                ran)
    # A character that GB18030 holds and code page 936 does not: refused,
    # the message naming it in GB18030.
    ran = c.run([program, "--yes", "--name", "张三科技😀".encode("gb18030")],
                env=locale_env("zh_CN.GB18030"))
    c.check(ran.rc == 4 and "😀".encode("gb18030") in ran.err, "😀 not named in GB18030", ran)
    # The C locale, as cron, systemd and ssh give it, keeps UTF-8.
    ran = c.run([program, "--yes", "--name", "abc"], env={"LC_ALL": "C"})
    c.check(ran.rc == 3 and ran.err == refusal.err, "the C locale's refusal is not UTF-8", ran)
    ran = c.run([program, "--yes", "--name", NAME], env={"LC_ALL": "C"})
    c.check(ran.out == expected.out, "the C locale's code differs", ran)


@case()
def no_control_character_reaches_the_terminal(c):
    for argv in (["--\x1b]0;owned\x07"], ["\u009b31m"], ["--check-stability=\x1b[2J"],
                 ["--yes", "--name", "ab\u0085cdefg"]):
        ran = c.run([c.programs["machinecode"]] + argv)
        c.check(ran.rc != 0, "accepted", ran)
        for control in (b"\x1b", b"\x07", "\u009b".encode(), "\u0085".encode()):
            c.check(control not in ran.err, f"{control!r} reached standard error", ran)


if __name__ == "__main__":
    main(["machinecode", "decoder"])

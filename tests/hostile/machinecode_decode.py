#!/usr/bin/env python3
"""machinecode-decode under hostile and unlucky use: codes run together,
folded or cut short, pictures that claim huge sizes, pipes, endless lines,
closed and full streams. Run by CTest as hostile.machinecode-decode."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, gconv_folder, generated_locale, main  # noqa: E402


def code_for(c, name):
    ran = c.run([c.programs["machinecode"], "--yes", "--name", name])
    c.expect(ran, 0)
    return ran.out.strip()


@case()
def full_standard_output_fails_the_run(c):
    code = code_for(c, "张三科技a").decode()
    for argv in ([code], ["--json", code], ["--explain", code], ["--help"], ["--version"]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["decoder"]] + argv, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

#!/usr/bin/env python3
"""machinecode under hostile and unlucky use: devices, links and FIFOs as
picture paths, closed and full streams, endless input, other locales,
prompts at a terminal, no /sys. Run by CTest as hostile.machinecode."""

import json
import os
import re

import stat
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, gconv_folder, generated_locale, main  # noqa: E402

NAME = "张三科技a".encode()
CONFIRM = b"[y/N] "
NAME_PROMPT = b"\n> "
CODE_LINE = re.compile(rb"[A-Za-z0-9+/=]+\n")
NAME_LIMIT = 1 << 20  # bytes in code page 936 after trimming


def code_of(c, name):
    """The code that the plain road makes for `name` (bytes, UTF-8)."""
    ran = c.run([c.programs["machinecode"], "--yes", "--name", name.decode()])
    c.expect(ran, 0)
    c.check(CODE_LINE.fullmatch(ran.out) is not None, "not one code line", ran)
    return ran.out


def decoded_name(c, code):
    ran = c.run([c.programs["decoder"], code.strip().decode()])
    c.expect(ran, 0)
    return ran.out.split(b"\nname: ", 1)[1].rstrip(b"\n")


@case()
def full_standard_output_fails_the_run(c):
    for argv in (["--yes", "--name", NAME.decode()], ["--help"], ["--version"], ["--explain"],
                 ["--explain", "--json"]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["machinecode"]] + argv, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


HIDE_SYS = [["mount", "-t", "tmpfs", "none", "/sys"]]
NOT_VISIBLE = "本程序看不到本机的硬盘和网卡".encode()


@case(root=True)
def a_process_that_cannot_see_the_machine_makes_no_code(c):
    """/sys hidden by an empty tmpfs, as in a chroot or a container without
    the machine's /sys: a code would rest on the processor alone, the same
    on every machine with that processor."""
    mc = c.programs["machinecode"]
    for argv in (["--yes", "--name", NAME.decode()],
                 ["--yes", "--special", "--name", NAME.decode()],
                 ["--yes", "--name", NAME.decode(), "--qr-png", c.path("code.png")]):
        ran = c.run_in_mount_namespace(HIDE_SYS, [mc] + argv, mounted={"/sys": "tmpfs"})
        c.expect(ran, 12, out=b"", err_contains=[NOT_VISIBLE, b"/sys/block",
                                                 b"no network adapter"])
        c.check(not os.path.exists(c.path("code.png")), "a picture was written", ran)
    reports = [
        (["--explain"], 0, b"machine not visible, no machine code is made: no physical drive 0"),
        (["--explain", "--json"], 0, b'"machine_not_visible": "no physical drive 0'),
        (["--check-stability", "3"], 12,
         b"verdict: no machine code is made here: the machine is not visible"),
        (["--check-stability", "3", "--json"], 12, b'"machine_not_visible": "no physical'),
    ]
    for argv, rc, says in reports:
        ran = c.run_in_mount_namespace(HIDE_SYS, [mc] + argv, mounted={"/sys": "tmpfs"})
        c.expect(ran, rc, out_contains=says)


@case(root=True)
def a_process_that_sees_a_disk_or_an_adapter_makes_its_code(c):
    """Only the disk list or only the adapter list hidden: the machine is
    still in sight, and the code is made as usual."""
    mc = c.programs["machinecode"]
    argv = [mc, "--yes", "--name", NAME.decode()]
    here = c.run(argv)
    c.expect(here, 0)
    rows = [
        ("nothing hidden: the same code as outside", [], {}, True),
        ("the adapters hidden: the disk gives the same code",
         [["mount", "-t", "tmpfs", "none", "/sys/class/net"]], {"/sys/class/net": "tmpfs"}, True),
        ("the disks hidden: the adapter's code", [["mount", "-t", "tmpfs", "none", "/sys/block"]],
         {"/sys/block": "tmpfs"}, False),
    ]
    for what, setup, mounted, same in rows:
        ran = c.run_in_mount_namespace(setup, argv, mounted=mounted)
        c.expect(ran, 0)
        c.check(len(ran.out) > 1 and ran.out.endswith(b"\n"), f"{what}: no code", ran)
        c.check((ran.out == here.out) == same,
                f"{what}: the code is {'not ' if same else ''}the one made outside", ran)


@case(root=True, ceiling_mb=64)
def a_sysfs_attribute_that_never_ends_or_blocks_is_no_value(c):
    """/dev/zero or a FIFO bound onto the disk's serial attribute: read
    within a bound, or turned away, in little memory and time."""
    mc = c.programs["machinecode"]
    serial = "/sys/block/vda/serial"
    if not os.path.exists(serial):
        c.check(False, f"{serial} is not here: this case is written for a virtio disk")
    fifo = c.path("fifo")
    os.mkfifo(fifo)
    for what, source in (("endless", "/dev/zero"), ("a FIFO with no writer", fifo)):
        setup = [["mount", "--bind", source, serial]]
        ran = c.run_in_mount_namespace(setup, [mc, "--explain", "--json"],
                                       mounted={serial: None}, timeout=30)
        c.expect(ran, 0, out_contains=b'"key": "U"')
        ran = c.run_in_mount_namespace(setup, [mc, "--yes", "--name", NAME.decode()],
                                       mounted={serial: None}, timeout=30)
        c.expect(ran, 0)
        c.check(b"\x00" not in ran.out, f"{what}: zeros in the code", ran)

# At a terminal the questions and the result panel are on the screen, and
# standard output, redirected to a file, holds exactly the code.
@case()
def prompts_go_to_the_terminal_and_standard_output_holds_the_code(c):
    expected = code_of(c, NAME)
    cases = [
        ("no option", [], [(CONFIRM, b"y\n"), (NAME_PROMPT, NAME + b"\n")]),
        ("--name", ["--name", NAME.decode()], [(CONFIRM, b"y\n")]),
        ("--yes", ["--yes"], [(NAME_PROMPT, NAME + b"\n")]),
        ("--name - asks for the confirmation first", ["--name", "-"],
         [(CONFIRM, b"y\n"), (NAME_PROMPT, NAME + b"\n")]),
        ("a short name, then a good one", [],
         [(CONFIRM, b"y\n"), (NAME_PROMPT, b"abc\n"), ("用户名不能少于5个字符".encode(), b""),
          (NAME_PROMPT, NAME + b"\n")]),
    ]
    for what, argv, answers in cases:
        with open(c.path("code.txt"), "wb") as file:
            ran = c.run_in_terminal([c.programs["machinecode"]] + argv, answers, stdout=file)
        with open(c.path("code.txt"), "rb") as file:
            written = file.read()
        c.check(ran.rc == 0, f"{what}: exit {ran.rc}", ran)
        c.check(written == expected, f"{what}: code.txt holds {written[:200]!r}", ran)
        c.check("请复制下列内容发送到".encode() in ran.err, f"{what}: no result panel", ran)


@case()
def ctrl_d_at_each_prompt_ends_with_its_own_exit_code(c):
    cases = [
        ("at the confirmation", [], [(CONFIRM, b"\x04")]),
        ("at the name", [], [(CONFIRM, b"y\n"), (NAME_PROMPT, b"\x04")]),
        ("at the name after --yes", ["--yes"], [(NAME_PROMPT, b"\x04")]),
        ("at the name of --name -", ["--name", "-"], [(CONFIRM, b"yes\n"), (NAME_PROMPT, b"\x04")]),
        ("at the second name", ["--yes"],
         [(NAME_PROMPT, b"abc\n"), (NAME_PROMPT, b"\x04")]),
    ]
    for what, argv, answers in cases:
        ran = c.run_in_terminal([c.programs["machinecode"]] + argv, answers)
        c.check(ran.rc == 14, f"{what}: exit {ran.rc}, expected 14", ran)
        c.check(ran.out == b"", f"{what}: standard output is not empty", ran)
        c.check(b"(Ctrl+D)" in ran.err, f"{what}: no message for the end of input", ran)
        refusals = ran.err.count("用户名不能少于5个字符".encode())
        c.check(refusals == (1 if what == "at the second name" else 0),
                f"{what}: the ended input was refused as a short name", ran)


@case()
def the_confirmation_takes_yes_in_its_usual_forms(c):
    cases = [(" y ", 0), ("yes", 0), ("YES", 0), ("是", 0), ("ｙ", 0), ("Ｙ", 0), ("ｙｅｓ", 0),
             ("\u3000是 ", 0), ("n", 1), ("", 1), ("yess", 1), ("はい", 1)]
    for answer, rc in cases:
        ran = c.run_in_terminal([c.programs["machinecode"], "--name", NAME.decode()],
                                [(CONFIRM, answer.encode() + b"\n")])
        c.check(ran.rc == rc, f"answer {answer!r}: exit {ran.rc}, expected {rc}", ran)
        c.check((b"taken as No" in ran.err) == (rc == 1),
                f"answer {answer!r}: says wrongly whether it was taken as No", ran)
        c.check((CODE_LINE.fullmatch(ran.out) is not None) == (rc == 0),
                f"answer {answer!r}: standard output", ran)


# A terminal in canonical mode keeps 4095 bytes of a line: a pasted name
# longer than that is refused there, never taken cut, and --name - from a
# file takes it whole.
@case()
def a_pasted_name_longer_than_the_terminal_line_is_never_cut(c):
    long_name = "张" * 2000  # 6000 bytes of UTF-8
    ran = c.run_in_terminal([c.programs["machinecode"], "--yes"],
                            [(NAME_PROMPT, long_name.encode() + b"\n"),
                             (b"--name - < FILE", b""), (NAME_PROMPT, b"\x04")])
    c.check(ran.rc == 14, f"exit {ran.rc}, expected 14 after the refusal", ran)
    c.check(ran.out == b"", "a code was made of the cut name", ran)
    with open(c.path("name.txt"), "wb") as file:
        file.write(long_name.encode() + b"\n")
    with open(c.path("name.txt"), "rb") as file:
        whole = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=file)
    c.expect(whole, 0)
    c.check(decoded_name(c, whole.out) == long_name.encode(), "--name - did not take it whole")


@case()
def qr_picture_leaves_standard_output_the_code(c):
    expected = code_of(c, NAME)
    argv = [c.programs["machinecode"], "--yes", "--name", NAME.decode(), "--qr"]
    ran = c.run(argv)
    c.expect(ran, 0, out=expected, err_contains="█".encode())
    c.check(b"\x1b" not in ran.err, "colour escapes on a standard error that is no terminal", ran)
    for what, env, colours in [("a terminal", {"TERM": "xterm", "NO_COLOR": ""}, True),
                               ("NO_COLOR", {"TERM": "xterm", "NO_COLOR": "1"}, False),
                               ("TERM=dumb", {"TERM": "dumb", "NO_COLOR": ""}, False)]:
        shown = c.run_in_terminal(argv, env=env)
        c.check(shown.rc == 0 and shown.out == expected, f"{what}: standard output", shown)
        c.check("█".encode() in shown.err, f"{what}: no picture on the terminal", shown)
        c.check((b"\x1b[" in shown.err) == colours, f"{what}: colour escapes", shown)


@case()
def names_that_show_nothing_are_refused_as_short(c):
    cases = [("\u3000\u3000\u3000", "U+3000 IDEOGRAPHIC SPACE"),
             ("\u200b" * 6, "U+200B ZERO WIDTH SPACE"),
             ("\u00a0 \u2060 \ufeff", "U+00A0 NO-BREAK SPACE"),
             ("\u2003\u2028\u2029\u202f\u205f", "U+2003 EM SPACE")]
    for name, named in cases:
        ran = c.run([c.programs["machinecode"], "--yes", "--name", name])
        c.expect(ran, 3, out=b"", err_contains=named.encode())
    # What an editor puts before a file's first line is no part of the name.
    with open(c.path("bom.txt"), "wb") as file:
        file.write(b"\xef\xbb\xbf" + NAME + b"\r\n")
    with open(c.path("bom.txt"), "rb") as file:
        ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=file)
    c.expect(ran, 0, out=code_of(c, NAME))


# One name limit, 1 MiB in code page 936: a longer name has its own exit
# code, and endless input ends quickly in bounded memory.
@case(ceiling_mb=256)
def the_name_limit_holds_and_endless_input_ends(c):
    cases = [("at the limit", b"a" * NAME_LIMIT + b"\n", 0),
             ("one over", b"a" * (NAME_LIMIT + 1) + b"\n", 13),
             ("Chinese one over", "张".encode() * (NAME_LIMIT // 2) + b"a\n", 13)]
    for what, data, rc in cases:
        with open(c.path("name.txt"), "wb") as file:
            file.write(data)
        with open(c.path("name.txt"), "rb") as file:
            ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=file)
        c.check(ran.rc == rc, f"{what}: exit {ran.rc}, expected {rc}", ran)
        c.check((CODE_LINE.fullmatch(ran.out) is not None) == (rc == 0),
                f"{what}: standard output", ran)
    for endless in ("/dev/zero",):
        with open(endless, "rb") as source:
            started = time.monotonic()
            ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=source,
                        timeout=60)
        c.expect(ran, 13, out=b"", err_contains=b"longer than")
        c.check(time.monotonic() - started < 30, f"{endless}: took too long", ran)


# A non-blocking standard input that has no byte yet is waited for; std::cin
# took it for the end and made the code of the half that had come.
@case()
def a_non_blocking_standard_input_is_waited_for(c):
    expected = code_of(c, NAME)
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)

    def feed():
        os.write(write_end, NAME[:4])
        time.sleep(0.5)
        os.write(write_end, NAME[4:] + b"\n")
        os.close(write_end)

    writer = threading.Thread(target=feed)
    writer.start()
    try:
        ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=read_end)
    finally:
        writer.join()
        os.close(read_end)
    c.expect(ran, 0, out=expected)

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
        ran = c.run_in_mount_namespace(fill + f'exec >"{disk}/out"', [c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11 and b"No space left on device" in ran.err, f"{label}: on a full disk",
                ran)
    for label, argv, _ in ERROR_ROADS:
        ran = c.run_in_mount_namespace(fill + f'exec 2>"{disk}/err"',
                                      [c.programs["machinecode"]] + argv)
        c.check(ran.rc == 11, f"{label}: standard error on a full disk", ran)


@case(root=True)
def no_code_page_converter_is_a_clear_failure(c):
    empty = c.path("empty")
    os.mkdir(empty)
    hide = f'mount --bind "{empty}" "{gconv_folder()}"'
    for argv in (["--yes", "--name", "abcdefg"], ["--yes", "--name", NAME.decode(), "--qr"]):
        ran = c.run_in_mount_namespace(hide, [c.programs["machinecode"]] + argv)
        c.expect(ran, 15, out=b"", err_contains=b"code page converter cannot be used")
    # A locale whose character set needs the converters says so too.
    ran = c.run_in_mount_namespace(hide, [c.programs["machinecode"], "--version"],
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

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def make_code(c, *pictures, **run):
    """machinecode with the name NAME and the picture options given."""
    return c.run([c.programs["machinecode"], "--yes", "--name", NAME.decode(), *pictures], **run)


def the_code(c):
    ran = make_code(c)
    c.expect(ran, 0)
    return ran.out


def check_png_of(c, path, code):
    """The file at `path` is a PNG that the decoder reads as `code`."""
    ran = c.run([c.programs["decoder"], "--image", path])
    c.expect(ran, 0, out_contains=b"code: " + code.strip())


def what_is_at(path):
    """What a path is, without following it: kind, device, mode, link text."""
    seen = os.lstat(path)
    return (stat.S_IFMT(seen.st_mode), seen.st_rdev, stat.S_IMODE(seen.st_mode),
            os.readlink(path) if stat.S_ISLNK(seen.st_mode) else None)


DEVICE_PATHS = ("/dev/null", "/dev/full", "/dev/zero", "/dev/stdout", "/dev/stderr", "/dev/fd")


@case(namespace=True)
def devices_are_written_into_never_replaced(c):
    code = the_code(c)
    before = {path: what_is_at(path) for path in DEVICE_PATHS}
    # (path, option, exit code, part of standard error)
    table = (("/dev/null", "--qr-png", 0, b""),
             ("/dev/null", "--qr-svg", 0, b""),
             ("/dev/full", "--qr-png", 10, b"/dev/full: No space left on device"),
             ("/dev/stderr", "--qr-svg", 0, b"<svg"),
             ("/dev/fd/2", "--qr-png", 0, PNG_SIGNATURE))
    for path, option, rc, err in table:
        ran = make_code(c, option, path)
        c.expect(ran, rc, out=code, err_contains=err)
        after = {path: what_is_at(path) for path in DEVICE_PATHS}
        c.check(after == before, f"{option} {path} changed /dev: {before} became {after}", ran)


@case(namespace=True)
def a_picture_on_standard_output_is_a_usage_error_and_makes_no_code(c):
    link = what_is_at("/dev/stdout")
    for path in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
        for option in ("--qr-png", "--qr-svg"):
            ran = make_code(c, option, path)
            c.expect(ran, 2, out=b"", err_contains=b"standard output, which holds the machine code")
            c.check(what_is_at("/dev/stdout") == link, "the /dev/stdout link changed", ran)
    # `> code.txt` with the picture at code.txt, by its name or by a link.
    os.symlink("code.txt", c.path("link.txt"))
    for name in ("code.txt", "link.txt"):
        with open(c.path("code.txt"), "wb") as output:
            ran = make_code(c, "--qr-svg", c.path(name), stdout=output)
        c.expect(ran, 2, err_contains=b"standard output")
        c.check(os.path.getsize(c.path("code.txt")) == 0, f"{name}: code.txt was written", ran)


@case(namespace=True)
def a_full_disk_keeps_the_old_picture_and_the_files_beside_it(c):
    code = the_code(c)
    old = make_code(c, "--qr-png", c.path("old.png"))
    c.expect(old, 0)
    small = c.mount_tmpfs(c.path("small"), 16)
    with open(c.path("old.png"), "rb") as picture:
        old_picture = picture.read()
    kept = {"code.png": old_picture, "code.png.part": b"someone's notes",
            "code.svg.part": b"more notes"}
    for name, content in kept.items():
        with open(os.path.join(small, name), "wb") as file:
            file.write(content)
    filler = os.open(os.path.join(small, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(filler, b"x" * 1024):
            pass
    except OSError:
        pass
    os.close(filler)
    ran = make_code(c, "--qr-png", os.path.join(small, "code.png"),
                    "--qr-svg", os.path.join(small, "code.svg"))
    c.expect(ran, 10, out=code, err_contains=[b"code.png: No space left on device",
                                               b"code.svg: No space left on device"])
    c.check(sorted(os.listdir(small)) == sorted(list(kept) + ["filler"]),
            f"the folder holds {sorted(os.listdir(small))}", ran)
    for name, content in kept.items():
        with open(os.path.join(small, name), "rb") as file:
            c.check(file.read() == content, f"{name} changed", ran)


@case()
def a_file_size_limit_fails_the_picture_not_the_program(c):
    code = the_code(c)
    with open(c.path("code.png"), "wb") as old:
        old.write(b"old picture")
    # 1 KB, less than any picture: SIGXFSZ would end the program mid-write.
    ran = c.run(["prlimit", "--fsize=1024", "--", c.programs["machinecode"], "--yes", "--name",
                 NAME.decode(), "--qr-png", c.path("code.png"), "--qr-svg", c.path("code.svg")])
    c.expect(ran, 10, out=code, err_contains=[b"code.png: File too large",
                                               b"code.svg: File too large"])
    with open(c.path("code.png"), "rb") as kept:
        c.check(kept.read() == b"old picture", "the old picture changed", ran)
    c.check(os.listdir(c.folder) == ["code.png"], f"left {os.listdir(c.folder)}", ran)


@case()
def links_are_written_through_and_stay_links(c):
    code = the_code(c)
    os.mkdir(c.path("elsewhere"))
    with open(c.path("elsewhere", "target.png"), "wb") as target:
        target.write(b"old" * 5000)
    os.symlink("elsewhere/target.png", c.path("code.png"))
    ran = make_code(c, "--qr-png", c.path("code.png"))
    c.expect(ran, 0, out=code)
    c.check(os.readlink(c.path("code.png")) == "elsewhere/target.png", "the link was replaced", ran)
    check_png_of(c, c.path("elsewhere", "target.png"), code)

    # A link planted at the name the picture was once written under first.
    with open(c.path("victim"), "wb") as victim:
        victim.write(b"precious")
    os.symlink(c.path("victim"), c.path("planted.png.part"))
    ran = make_code(c, "--qr-png", c.path("planted.png"))
    c.expect(ran, 0, out=code)
    with open(c.path("victim"), "rb") as victim:
        c.check(victim.read() == b"precious", "the picture went through the planted link", ran)
    c.check(os.path.islink(c.path("planted.png.part")), "the planted link was moved", ran)
    check_png_of(c, c.path("planted.png"), code)

    # A link to nothing makes no file where it points.
    os.symlink("nowhere.png", c.path("dangling.png"))
    ran = make_code(c, "--qr-svg", c.path("dangling.png"))
    c.expect(ran, 10, out=code, err_contains=b"the link leads to nothing")
    c.check(not os.path.lexists(c.path("nowhere.png")), "the link's target was made", ran)
    c.check(os.path.islink(c.path("dangling.png")), "the link was replaced", ran)


@case()
def fifos_get_the_picture_or_a_refusal_never_a_hang(c):
    code = the_code(c)
    os.mkfifo(c.path("fifo"))
    reader = os.open(c.path("fifo"), os.O_RDONLY | os.O_NONBLOCK)
    try:
        ran = make_code(c, "--qr-png", c.path("fifo"), timeout=30)
        c.expect(ran, 0, out=code)
        # A short code's picture fits in the pipe's buffer.
        got = os.read(reader, 1 << 20)
    finally:
        os.close(reader)
    c.check(got.startswith(PNG_SIGNATURE) and got.endswith(b"IEND\xaeB`\x82"),
            f"the reader got {got[:40]!r}", ran)
    ran = make_code(c, "--qr-svg", c.path("fifo"), timeout=30)
    c.expect(ran, 10, out=code, err_contains=b"nothing reads from it")
    c.check(stat.S_ISFIFO(os.lstat(c.path("fifo")).st_mode), "the FIFO was replaced", ran)


@case()
def an_empty_picture_path_is_a_usage_error(c):
    for option in ("--qr-png", "--qr-svg"):
        ran = make_code(c, option, "")
        c.expect(ran, 2, out=b"", err_contains=b"needs a file name")


@case(namespace=True)
def one_failing_picture_does_not_stop_the_other(c):
    code = the_code(c)
    os.mkdir(c.path("folder.png"))
    read_only = c.mount_tmpfs(c.path("read-only"), 64, read_only=True)
    # (the PNG's path, what standard error says of it)
    for png, why in ((c.path("folder.png"), b"is a folder"),
                     (os.path.join(read_only, "code.png"), b"Read-only file system")):
        svg = c.path("code.svg")
        ran = make_code(c, "--qr-png", png, "--qr-svg", svg)
        c.expect(ran, 10, out=code, err_contains=[b"QR picture not written: " + png.encode(), why,
                                                  b"QR picture written: " + svg.encode()])
        with open(svg, "rb") as picture:
            c.check(b"<svg" in picture.read(), "the SVG was not written", ran)
        os.remove(svg)
    c.check(os.listdir(c.path("folder.png")) == [], "the folder took a file")


@case(root=True)
def a_replaced_picture_keeps_its_mode_and_owner(c):
    code = the_code(c)
    picture = c.path("code.png")
    with open(picture, "wb") as old:
        old.write(b"old")
    os.chown(picture, 65534, 65534)
    os.chmod(picture, 0o640)
    ran = make_code(c, "--qr-png", picture)
    c.expect(ran, 0, out=code)
    after = os.lstat(picture)
    c.check((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)) == (65534, 65534, 0o640),
            f"owner {after.st_uid}:{after.st_gid}, mode {stat.S_IMODE(after.st_mode):o}", ran)
    check_png_of(c, picture, code)
    c.check(os.listdir(c.folder) == ["code.png"], f"left {os.listdir(c.folder)}", ran)


def module_grid(picture, half_blocks):
    """The dark modules of a --qr picture, row by row."""
    grid = []
    for line in picture.decode().splitlines():
        if half_blocks:
            grid.append([cell in "█▀" for cell in line])
            grid.append([cell in "█▄" for cell in line])
        else:
            cells = [line[i:i + 2] for i in range(0, len(line), 2)]
            grid.append([cell == "██" for cell in cells])
    return grid


@case()
def the_qr_picture_is_drawn_with_what_the_locale_can_show(c):
    """GBK has "▄" and "█" but no "▀": there the picture is drawn with full
    blocks, module for module the same symbol, never with escapes."""
    argv = [c.programs["machinecode"], "--yes", "--name", NAME.decode(), "--qr"]
    utf8 = c.run(argv, env={"NO_COLOR": "1"})
    c.expect(utf8, 0)
    gbk = c.run(argv[:3] + [NAME.decode().encode("gbk"), "--qr"],
                env=dict(locale_env("zh_CN.GBK"), NO_COLOR="1"))
    c.expect(gbk, 0, out=utf8.out)
    picture = gbk.err.decode("gbk").encode()
    c.check(b"\\u{" not in picture, "the picture holds escapes", gbk)
    c.check(set(picture.decode()) <= set("█ \n"), "not drawn with full blocks alone", gbk)
    expected = module_grid(utf8.err, True)
    drawn = module_grid(picture, False)
    # The half-block picture's last line may carry a row of light modules
    # below the symbol's quiet zone.
    c.check(drawn == expected[:len(drawn)] and len(expected) - len(drawn) in (0, 1),
            "the full-block picture is another symbol", gbk)


# A public key of the curve (the generator point of P-256): the check gets
# as far as the code itself.
POINT = ("046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
         "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5")


@case()
def a_registration_code_read_from_endless_or_closed_input_ends_at_once(c):
    """--check-registration -: endless input is refused within its limit, in
    bounded memory, and a closed output fails the run, whatever the verdict."""
    mc = c.programs["machinecode"]
    check = [mc, "--check-registration", "-", "--name", NAME.decode(), "--public-key", POINT]
    with open("/dev/zero", "rb") as zero:
        ran = c.run(check, stdin=zero, timeout=30)
    c.expect(ran, 21, out=b"", err_contains=b"65536")
    wrapped = b"REG-" + b"0" * 20 + b"\n" + b"0" * 20 + b"\n"
    c.expect(c.run(check, stdin=wrapped), 21, out=b"")
    with open("/dev/full", "wb") as full:
        ran = c.run([mc, "--check-registration", "REG-0", "--name", NAME.decode(),
                     "--public-key", POINT], stderr=full)
    c.expect(ran, 11)


if __name__ == "__main__":
    main(["machinecode", "decoder"])

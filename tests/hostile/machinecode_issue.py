#!/usr/bin/env python3
"""machinecode-issue under hostile and unlucky use: full and closed
streams, endless and huge standard input, key paths that are devices,
pipes and links, codes pasted wrapped or twice, picture paths that are no
files. Run by CTest as hostile.machinecode-issue."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, main  # noqa: E402


def code_for(c, name="张三科技a"):
    ran = c.run([c.programs["machinecode"], "--yes", "--name", "-"], stdin=name.encode() + b"\n")
    c.expect(ran, 0)
    return ran.out.strip().decode()


def key_for(c):
    key = c.path("vendor.key")
    if not os.path.exists(key):
        c.expect(c.run([c.programs["issuer"], "keygen", "--out", key]), 0)
    return key


def key_body(key):
    """A line from inside the PEM: what must never reach any output."""
    with open(key, "rb") as f:
        return f.read().split(b"\n")[1]


def roads(c, code):
    key = key_for(c)
    return [
        ("sign", ["sign", "--key", key, code], b""),
        ("sign --json", ["sign", "--json", "--key", key, code], b""),
        ("sign from standard input", ["sign", "--key", key], code.encode() + b"\n"),
        ("help", ["--help"], b""),
        ("version", ["--version"], b""),
    ]


@case()
def full_or_closed_standard_output_fails_the_run(c):
    code = code_for(c)
    for label, argv, stdin in roads(c, code):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["issuer"]] + argv, stdin=stdin, stdout=full)
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with /dev/full", ran)
        ran = c.run(["sh", "-c", 'exec >&-; exec "$@"', "sh", c.programs["issuer"]] + argv, stdin=stdin)
        c.check(ran.rc == 11 and b"standard output" in ran.err, f"{label}: with >&-", ran)


@case()
def a_key_whose_public_key_could_not_be_shown_is_not_kept(c):
    for label, wrapper in (("/dev/full", None), (">&-", 'exec >&-; exec "$@"')):
        key = c.path("new.key")
        if wrapper is None:
            with open("/dev/full", "wb") as full:
                ran = c.run([c.programs["issuer"], "keygen", "--out", key], stdout=full)
        else:
            ran = c.run(["sh", "-c", wrapper, "sh", c.programs["issuer"], "keygen", "--out", key])
        c.check(ran.rc == 11, f"{label}: exit {ran.rc}", ran)
        c.check(not os.path.lexists(key), f"{label}: the key whose public key nobody saw stays", ran)


@case()
def full_or_closed_standard_error_fails_the_run(c):
    key = key_for(c)
    for argv in (["sign", "--key", key, "notacode"], ["--bogus"], ["keygen", "--out", key]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["issuer"]] + argv, stderr=full)
        c.check(ran.rc == 11, f"{argv}: exit {ran.rc} with standard error full", ran)
        ran = c.run(["sh", "-c", 'exec 2>&-; exec "$@"', "sh", c.programs["issuer"]] + argv)
        c.check(ran.rc == 11, f"{argv}: exit {ran.rc} with 2>&-", ran)


@case(ceiling_mb=64)
def endless_or_huge_standard_input_is_refused_in_bounded_memory(c):
    key = key_for(c)
    code = code_for(c).encode()
    mb = 1 << 20
    # /dev/zero has no end and no white space; 20 MiB of one code, again
    # and again, on one line and on many.
    ran = c.run(["sh", "-c", 'exec "$0" sign --key "$1" </dev/zero', c.programs["issuer"], key], timeout=30)
    c.expect(ran, 1, err_contains=b"bytes on standard input")
    c.check(len(ran.err) < 600, "the error echoes the input", ran)
    for what, stdin, says in (
            ("white space", b" \r\n\t" * (5 * mb), b"bytes on standard input"),
            ("a code and white space of megabytes", code + b" " * (20 * mb), b"bytes on standard input"),
            ("codes on one line", (code + b" ") * (20 * mb // len(code)), b"more than one machine code"),
            ("codes a line", (code + b"\n") * (20 * mb // len(code)), b"more than one machine code")):
        ran = c.run([c.programs["issuer"], "sign", "--key", key], stdin=stdin, timeout=60)
        c.expect(ran, 1, err_contains=says)
        c.check(ran.out == b"", f"{what}: something was signed", ran)
    # White space of megabytes around one code is only white space.
    ran = c.run([c.programs["issuer"], "sign", "--key", key], stdin=b"\n" * (2 * mb) + code + b" " * (2 * mb))
    c.expect(ran, 0, out_contains=b"REG-")


@case()
def a_pasted_code_is_signed_once_folded_and_refused_twice(c):
    key = key_for(c)
    code = code_for(c).encode()
    half = len(code) // 2
    for what, stdin in (("folded", code[:half] + b"\r\n" + code[half:] + b"\r\n"),
                        ("indented and folded at 10", b"".join(b"  " + code[i:i + 10] + b"\n"
                                                               for i in range(0, len(code), 10))),
                        ("with a byte order mark", b"\xef\xbb\xbf" + code)):
        ran = c.run([c.programs["issuer"], "sign", "--key", key], stdin=stdin)
        c.expect(ran, 0, out_contains=b"REG-")
    for what, stdin in (("twice on a line", code + b" " + code + b"\n"),
                        ("twice, a line each", code + b"\n" + code + b"\n"),
                        ("twice, run together by a bare CR", code + b"\r" + code)):
        ran = c.run([c.programs["issuer"], "sign", "--key", key], stdin=stdin)
        c.expect(ran, 1, err_contains=b"more than one machine code")
        c.check(ran.out == b"", f"{what}: signed", ran)


@case()
def key_paths_that_are_no_key_files_are_refused_at_once(c):
    code = code_for(c)
    key = key_for(c)
    os.mkfifo(c.path("fifo"), 0o600)
    os.symlink("/dev/zero", c.path("link-to-zero"))
    os.symlink(c.path("fifo"), c.path("link-to-fifo"))
    with open(key, "rb") as f, open(c.path("open.key"), "wb") as g:
        g.write(f.read())
    os.chmod(c.path("open.key"), 0o644)
    os.symlink(c.path("open.key"), c.path("link-to-open"))
    body = key_body(key)
    for path, says in (("/dev/zero", b"device"), ("/dev/null", b"device"), (c.path("fifo"), b"pipe"),
                       (c.path("link-to-zero"), b"device"), (c.path("link-to-fifo"), b"pipe"),
                       (c.path("."), b"folder"), ("/proc/self/fd/0", b"pipe"),
                       (c.path("open.key"), b"chmod 600"), (c.path("link-to-open"), b"chmod 600")):
        # A pipe that nobody writes to is refused, not waited on.
        ran = c.run([c.programs["issuer"], "sign", "--key", path, code], timeout=20)
        c.expect(ran, 6, err_contains=says)
        c.check(body not in ran.out + ran.err, f"{path}: the key reached an output", ran)


@case()
def a_new_key_never_lands_on_what_is_there(c):
    with open(c.path("target"), "wb") as f:
        f.write(b"keep me")
    os.symlink(c.path("target"), c.path("link"))
    os.symlink(c.path("nowhere"), c.path("dangling"))
    os.mkfifo(c.path("fifo"), 0o600)
    for path in (c.path("target"), c.path("link"), c.path("dangling"), c.path("fifo"), "/dev/null",
                 "/dev/stdout", c.path(".")):
        ran = c.run([c.programs["issuer"], "keygen", "--out", path], timeout=20)
        c.expect(ran, 7)
        c.check(ran.out == b"", f"{path}: a public key was printed", ran)
    with open(c.path("target"), "rb") as f:
        c.check(f.read() == b"keep me", "the file under the link changed")
    c.check(not os.path.lexists(c.path("nowhere")), "the dangling link was followed")
    # Even with an umask that leaves everything open, the new key is its
    # owner's alone.
    ran = c.run(["bash", "-c", 'umask 000 && exec "$0" keygen --out "$1"', c.programs["issuer"],
                 c.path("new.key")])
    c.expect(ran, 0)
    c.check(os.stat(c.path("new.key")).st_mode & 0o777 == 0o600, "the new key file is not 0600")


@case()
def picture_paths_that_are_no_files_are_handled_as_the_command_line_handles_them(c):
    key = key_for(c)
    code = code_for(c)
    os.mkfifo(c.path("fifo"), 0o600)
    os.mkdir(c.path("folder"))
    for option, path, rc, says in (("--qr-png", c.path("fifo"), 8, b"fifo"),
                                   ("--qr-svg", c.path("folder"), 8, b"folder"),
                                   ("--qr-png", "/dev/stdout", 2, b"not to standard output"),
                                   ("--qr-svg", "/proc/self/fd/1", 2, b"not to standard output")):
        # A FIFO without a reader is refused rather than waited for.
        ran = c.run([c.programs["issuer"], "sign", "--key", key, option, path, code], timeout=20)
        c.expect(ran, rc, err_contains=says)
    # Into /dev/null, as into any device: written, not replaced.
    ran = c.run([c.programs["issuer"], "sign", "--key", key, "--qr-png", "/dev/null", code])
    c.expect(ran, 0, out_contains=b"REG-")
    c.check(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"), "/dev/null was replaced")


if __name__ == "__main__":
    main(["machinecode", "issuer"])

#!/usr/bin/env python3
"""machinecode under hostile and unlucky use: devices, links and FIFOs as
picture paths, closed and full streams, endless input, other locales,
prompts at a terminal, no /sys. Run by CTest as hostile.machinecode."""

import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, main  # noqa: E402

NAME = "张三科技a".encode()


@case()
def full_standard_output_fails_the_run(c):
    for argv in (["--yes", "--name", NAME.decode()], ["--help"], ["--version"], ["--explain"],
                 ["--explain", "--json"]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["machinecode"]] + argv, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

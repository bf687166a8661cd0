#!/usr/bin/env python3
"""Registration codes and the key file under hostile and unlucky use,
through registration_vectors (the test program over the registration
library): texts of megabytes, key paths that are devices, pipes and links,
a disk that fills while the key is written. Run by CTest as
hostile.registration."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, main  # noqa: E402


def code_of(c):
    key = c.path("key.pem")
    c.expect(c.run([c.programs["vectors"], "keygen", key]), 0)
    ran = c.run([c.programs["vectors"], "issue", key, b"WD-WCC4N0123456".hex(), b"Alice".hex(), "20805", "-",
                 "", "primary"])
    c.expect(ran, 0)
    return ran.out.strip()


@case(ceiling_mb=64)
def texts_of_megabytes_are_refused_without_being_held(c):
    code = code_of(c)
    mb = 1 << 20
    for what, text, says in (
            ("symbols", b"REG-" + b"0" * (8 * mb), b"too long"),
            ("a code and then symbols", code + b"0" * (8 * mb), b"too long"),
            ("white space", b" \r\n\t" * (2 * mb), b"empty"),
            ("byte order marks", b"\xef\xbb\xbf" * (2 * mb), b"empty"),
            ("no prefix", b"x" * (8 * mb), b"does not start with REG-"),
            ("a character far in", b"REG-" + b"-" * (8 * mb) + b"%", b"the character '%' at 8388613")):
        ran = c.run([c.programs["vectors"], "read", "-"], stdin=text, timeout=60)
        c.expect(ran, 1, err_contains=says)
        c.check(len(ran.err) < 400, f"{what}: the error echoes the input ({len(ran.err)} bytes)", ran)
    # White space of megabytes around a real code is only white space.
    ran = c.run([c.programs["vectors"], "read", "-"], stdin=b"\n" * (4 * mb) + code + b" " * (4 * mb))
    c.expect(ran, 0, out_contains=b"identifier " + b"WD-WCC4N0123456".hex().encode())


@case()
def key_paths_that_are_no_files_are_refused_at_once(c):
    os.mkfifo(c.path("fifo"), 0o600)
    os.symlink("/dev/zero", c.path("link-to-zero"))
    os.symlink(c.path("fifo"), c.path("link-to-fifo"))
    for path, says in (("/dev/zero", b"is a device"), ("/dev/null", b"is a device"),
                       (c.path("fifo"), b"is a pipe"), (c.path("link-to-zero"), b"is a device"),
                       (c.path("link-to-fifo"), b"is a pipe"), (c.path("."), b"is a folder"),
                       ("/proc/self/fd/0", b"is a pipe")):
        # A pipe nobody writes to is refused, not waited on.
        ran = c.run([c.programs["vectors"], "public", path], stdin=b"", timeout=20)
        c.expect(ran, 1, err_contains=says)


@case()
def a_new_key_never_lands_on_what_is_there(c):
    with open(c.path("target"), "wb") as f:
        f.write(b"keep me")
    os.symlink(c.path("target"), c.path("link"))
    os.symlink(c.path("nowhere"), c.path("dangling"))
    os.mkfifo(c.path("fifo"), 0o600)
    for path in (c.path("target"), c.path("link"), c.path("dangling"), c.path("fifo"), "/dev/null"):
        ran = c.run([c.programs["vectors"], "keygen", path], timeout=20)
        c.expect(ran, 1, err_contains=b"already exists")
    with open(c.path("target"), "rb") as f:
        c.check(f.read() == b"keep me", "the file under the link changed")
    c.check(not os.path.lexists(c.path("nowhere")), "the dangling link was followed")
    # Even with an umask that would leave it open to all, the new key is
    # its owner's alone, and it reads back.
    ran = c.run(["bash", "-c", 'umask 000 && exec "$0" keygen "$1"', c.programs["vectors"], c.path("new.pem")])
    c.expect(ran, 0)
    c.check(os.stat(c.path("new.pem")).st_mode & 0o777 == 0o600, "the new key file is not 0600")
    ran = c.run([c.programs["vectors"], "public", c.path("new.pem")])
    c.expect(ran, 0)
    os.chmod(c.path("new.pem"), 0o644)
    ran = c.run([c.programs["vectors"], "public", c.path("new.pem")])
    c.expect(ran, 1, err_contains=b"mode 0644")
    c.check(b"chmod 600" in ran.err and b"PRIVATE" not in ran.err, "the cure, and no key", ran)


@case(namespace=True)
def a_full_disk_leaves_no_half_key(c):
    disk = c.mount_tmpfs(c.path("disk"), 64)
    # Filled to the last block, so that the key's first write fails.
    ran = c.run(["dd", "if=/dev/zero", "of=" + os.path.join(disk, "filler"), "bs=4096"])
    c.check(ran.rc != 0 and b"No space left" in ran.err, "the disk did not fill", ran)
    ran = c.run([c.programs["vectors"], "keygen", os.path.join(disk, "key.pem")])
    c.expect(ran, 1, err_contains=b"No space left on device")
    c.check(not os.path.lexists(os.path.join(disk, "key.pem")), "a half-written key file was left")


if __name__ == "__main__":
    main(["vectors"])

"""The Debian root of the test machines that run Windows programs: Wine for
32-bit and 64-bit programs, made with mmdebstrap from the machine's own apt
sources (amd64 with i386 beside it), and kept in the cache as an ext4
image, keyed by the package versions and this file's content.

This host's kernel runs no 32-bit x86 code, and the host must never get
wine32 (its `wine` would then start the 32-bit loader first and fail even
for 64-bit programs): the i386 packages go into this root only. An ext4
image, not a 9p share: Wine must not map programs from 9p, which reads a
file past its first megabyte as zeros.
"""

import re
import shutil
import subprocess
from pathlib import Path

import machine

# What the root holds besides Debian's essential set: Wine for both
# processors; the locale that makes Wine's ANSI code page 936; the font
# that FontSubstitutes names; python3 and zbarimg, which round_trip.sh
# reads the decoder's JSON and the QR picture with.
ROOT_PACKAGES = ["wine", "wine32", "wine64", "libc6:i386", "bash", "coreutils", "util-linux",
                 "locales", "fonts-wqy-zenhei", "python3", "zbar-tools"]
# The amd64 packages whose versions key the root: asked of the host's
# package lists, which need no i386 for them.
KEY_PACKAGES = ["wine", "wine64", "libwine", "libc6", "locales", "fonts-wqy-zenhei", "python3",
                "zbar-tools"]

# Mount points inside the root (which is mounted read-only): the prefix
# and the job's input.
PREFIX_MOUNT = "/prefix"
INPUT_MOUNT = "/input"


def apt_sources():
    """The files apt itself reads, as mmdebstrap's mirror arguments: the
    chroot then gets the machine's own sources."""
    files = []
    main = Path("/etc/apt/sources.list")
    if main.is_file() and re.search(r"^\s*deb\s", main.read_text(), re.M):
        files.append(main)
    folder = Path("/etc/apt/sources.list.d")
    if folder.is_dir():
        files += sorted(p for p in folder.iterdir()
                        if p.is_file() and p.suffix in (".list", ".sources") and p.stat().st_size)
    if not files:
        raise machine.MachineError("no apt sources in /etc/apt/sources.list(.d)")
    return files


def codename():
    for line in Path("/etc/os-release").read_text().splitlines():
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip('"')
    raise machine.MachineError("/etc/os-release names no VERSION_CODENAME")


def root_key():
    versions = machine.candidate_versions(KEY_PACKAGES)
    return machine.content_key(codename(), *ROOT_PACKAGES,
                               *(f"{p}={v}" for p, v in sorted(versions.items())),
                               Path(__file__).read_bytes())


def _build_root(staging):
    # The root is made beside the cache entry, not in it: the entry's
    # staging folder is removed whole when a build fails, and an
    # interrupted mmdebstrap may leave its mounts in the root.
    tree = staging.parent / ".wine-root-tree"
    machine.remove_tree(tree)
    log = staging / "mmdebstrap.log"
    # Locale, mount points, and no package lists or caches: the machine
    # installs nothing.
    customize = (f'echo "zh_CN.UTF-8 UTF-8" >"$1/etc/locale.gen" && chroot "$1" locale-gen && '
                 f'mkdir -p "$1{PREFIX_MOUNT}" "$1{INPUT_MOUNT}" && '
                 'rm -rf "$1"/var/lib/apt/lists/* "$1"/var/cache/apt/*')
    argv = ["mmdebstrap", "--mode=root", "--variant=apt", "--architectures=amd64,i386",
            "--aptopt=APT::Install-Recommends \"false\"",
            "--dpkgopt=path-exclude=/usr/share/doc/*", "--dpkgopt=path-exclude=/usr/share/man/*",
            "--dpkgopt=path-exclude=/usr/share/info/*",
            f"--include={','.join(ROOT_PACKAGES)}", f"--customize-hook={customize}",
            codename(), str(tree), *map(str, apt_sources())]
    with open(log, "w") as out:
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        tail = "\n".join(log.read_text(errors="replace").splitlines()[-40:])
        raise machine.MachineError(f"mmdebstrap failed ({done.returncode}):\n{tail}")
    used_mb = int(machine._run(["du", "-sm", str(tree)]).split()[0])
    # Room for ext4's own tables; the root is mounted read-only.
    machine.make_ext4_image(staging / "root.img", used_mb * 5 // 4 + 256, tree, label="wineroot")
    machine.remove_tree(tree)
    log.unlink()


def root_image():
    """The cached root's ext4 image, built first where it is missing."""
    if not shutil.which("mmdebstrap"):
        raise machine.MachineError("mmdebstrap is missing (scripts/bootstrap test installs it)")
    folder = machine.CacheEntry("wine-root", root_key()).get(_build_root)
    return folder / "root.img"

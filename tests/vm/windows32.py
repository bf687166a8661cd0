"""The 32-bit Windows build's tests, run in a test machine, since this host's
kernel runs no 32-bit x86 code: every test that the build lists in its
machine_tests.txt (each GoogleTest program whole, and the scripts that
ctest runs for the 64-bit build under the host's Wine), then the 64-bit
machinecode.exe against the 32-bit one on the same names.

One boot: the Wine root (wine_root.py), the prepared prefix (wine.py,
attached with snapshot=on) and a disk of this run's programs and scripts,
which the machine copies to memory before Wine starts any of them.

  windows32.py prepare              builds what is missing of the cache
                                    (boot files, root, prefix); scripts/test
                                    starts it early, in the background
  windows32.py run BUILD32 BUILD64  the tests; BUILD32 is the windows32
                                    preset's build tree, BUILD64 the
                                    windows preset's
Exits non-zero on any failure, and when the machine could not be built or
booted.
"""

import shutil
import sys
import tempfile
import time
from pathlib import Path

import machine
import wine

GUEST_BUILD = "/tmp/build"
GUEST_SOURCE = f"{wine.INPUT_MOUNT}/src"
# The whole run, Wine's start and every test; a test alone is bounded
# inside the machine as well (windows32_guest.sh).
RUN_TIMEOUT_S = 1500


def cmake_cache(build, name):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return Path(line.split("=", 1)[1])
    raise machine.MachineError(f"{build}/CMakeCache.txt has no {name}")


def stage(build32, build64, into):
    """The input disk's content: the source tree's scripts, the files of
    BUILD32 that the tests name, the 64-bit machinecode.exe, and the list
    of tests with its paths as the machine sees them."""
    manifest = build32 / "machine_tests.txt"
    if not manifest.is_file():
        raise machine.MachineError(f"{manifest} is missing: configure and build the windows32 "
                                   "preset, with its tests")
    source = cmake_cache(build32, "MachineCode_SOURCE_DIR")
    binary = cmake_cache(build32, "MachineCode_BINARY_DIR")
    for folder in ("cmake", "tests"):
        shutil.copytree(source / folder, into / "src" / folder,
                        ignore=shutil.ignore_patterns("__pycache__"))

    def guest_path(text):
        path = Path(text)
        if path.is_relative_to(binary):
            relative = path.relative_to(binary)
            if path.is_file():
                (into / "build" / relative).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(path, into / "build" / relative)
            return f"{GUEST_BUILD}/{relative}"
        if path.is_relative_to(source):
            return f"{GUEST_SOURCE}/{path.relative_to(source)}"
        return text

    lines = []
    machinecode32 = None
    for line in manifest.read_text().splitlines():
        fields = [guest_path(field) for field in line.split("\t")]
        lines.append("\t".join(fields))
        for field in fields:
            if field.endswith("/machinecode.exe"):
                machinecode32 = field
    if machinecode32 is None:
        raise machine.MachineError(f"no test of {manifest} runs machinecode.exe")
    (into / "machine_tests.txt").write_text("\n".join(lines) + "\n")

    relative = Path(machinecode32).relative_to(GUEST_BUILD)
    program64 = build64 / relative
    if not program64.is_file():
        raise machine.MachineError(f"{program64} is missing: build the windows preset")
    (into / "build" / "64" / relative).parent.mkdir(parents=True)
    shutil.copy2(program64, into / "build" / "64" / relative)
    return machinecode32, f"{GUEST_BUILD}/64/{relative}"


def say(text):
    print(text, flush=True)


def run(build32, build64):
    files, root, prefix = wine.prepare(say)
    with tempfile.TemporaryDirectory(prefix="machinecode-windows32-") as work:
        content = Path(work) / "input"
        machinecode32, machinecode64 = stage(build32, build64, content)
        image = Path(work) / "input.img"
        wine.input_image(image, content)
        qemu_args = (wine.disk(root, "wineroot", "ro") + wine.disk(prefix, "wineprefix", "snapshot")
                     + wine.disk(image, "input", "ro"))
        guest = f"{GUEST_SOURCE}/tests/vm/windows32_guest.sh"
        command = (f"bash {guest} {wine.INPUT_MOUNT}/machine_tests.txt "
                   f"{machinecode32} {machinecode64}")
        booted = time.monotonic()
        with machine.Machine(files, qemu_args=qemu_args, memory_mb=wine.MEMORY_MB,
                             host_root=False, timeout=RUN_TIMEOUT_S, wait_disks=3) as vm:
            result = vm.run(wine.chroot_job(command))
        sys.stdout.buffer.write(result.stdout)
        sys.stdout.buffer.write(result.stderr)
        print(f"the machine ran for {time.monotonic() - booted:.0f} s", flush=True)
        return result.status


def main(argv):
    try:
        if argv == ["prepare"]:
            wine.prepare(say)
            return 0
        if len(argv) == 3 and argv[0] == "run":
            return run(Path(argv[1]).resolve(), Path(argv[2]).resolve())
    except machine.MachineError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    print(__doc__.split("\n\n")[2], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Wine in a test machine: the root of wine_root.py and a Wine prefix
prepared in it, both cached beside machine.py's boot files, and the job
that mounts them in a machine.

The prefix is made inside a machine, once (under emulation a new one takes
minutes): WoW64, 64-bit Wine that runs 32-bit programs as 64-bit Windows
does, so that both builds' programs run in the same machine; display-less,
as headless_wine.sh makes its prefix, since the machine has no display;
Chinese fonts in place of the dialog's. It is an ext4 image as the root is,
keyed by the root and by the content of the files that make it, and each
run attaches it with snapshot=on, so that no run changes it.
"""

import shutil
import tempfile
import time
from pathlib import Path

import machine
from wine_root import INPUT_MOUNT, PREFIX_MOUNT, root_image

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
WINEPREFIX = f"{PREFIX_MOUNT}/wine"

# What the prefix is made with, laid out inside the machine as in the
# source tree: headless_wine.sh makes it as it makes its own.
PREFIX_FILES = ["cmake/wine-env.sh", "tests/app/win32/headless_wine.sh",
                "tests/vm/wine_prefix.sh", "tests/vm/chinese_font_substitutes.reg"]

# A new WoW64 prefix under emulation takes minutes; the bound is generous
# because a busy host (scripts/test builds meanwhile) slows the machine.
PREFIX_TIMEOUT_S = 1500
MEMORY_MB = 2048


def disk(path, serial, mode):
    """A virtio disk that the job finds by its serial; mode ro, rw or
    snapshot (written in a temporary overlay, the image left as it is)."""
    options = f"if=none,id={serial},file={path},format=raw"
    options += {"ro": ",readonly=on", "rw": "", "snapshot": ",snapshot=on"}[mode]
    return ["-drive", options, "-device", f"virtio-blk-pci,drive={serial},serial={serial}"]


def chroot_job(command):
    """The machine's job (busybox sh): the root, the prefix and the input
    mounted from their disks, the root prepared for chroot as machine.py
    prepares the host's, then `command` run in it by bash."""
    return f"""set -e
disk() {{
  for block in /sys/block/vd*; do
    [ "$(cat "$block/serial" 2>/dev/null)" = "$1" ] && {{ echo "/dev/${{block##*/}}"; return; }}
  done
  echo "no disk $1" >&2; return 1
}}
root=/mnt/wine
mkdir -p $root
mount -t ext4 -o ro,noload "$(disk wineroot)" $root
mount -t ext4 "$(disk wineprefix)" $root{PREFIX_MOUNT}
mount -t ext4 -o ro "$(disk input)" $root{INPUT_MOUNT}
for fs in proc sys dev; do mount --bind /$fs $root/$fs; done
mount -t tmpfs tmp $root/tmp
mount -t tmpfs run $root/run
mkdir -p $root/dev/shm
mount -t tmpfs shm $root/dev/shm
set +e
chroot $root /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp TMPDIR=/tmp \\
  WINEPREFIX={WINEPREFIX} /bin/bash -c '{command}'
status=$?
# Whatever Wine left running lets go of the prefix before it is unmounted.
chroot $root /usr/bin/env -i PATH=/usr/bin:/bin WINEPREFIX={WINEPREFIX} wineserver -k 2>/dev/null
sync
umount $root{PREFIX_MOUNT} || echo "the prefix stayed mounted" >&2
exit $status
"""


def input_image(path, source_dir):
    used_mb = int(machine._run(["du", "-sm", str(source_dir)]).split()[0])
    machine.make_ext4_image(path, used_mb * 5 // 4 + 32, source_dir, label="input")


def _copy_sources(names, into):
    for name in names:
        target = into / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(REPO / name, target)


def prefix_key(root):
    # The root's cache folder is named by its key.
    return machine.content_key(root.parent.name, *(
        (REPO / name).read_bytes() for name in PREFIX_FILES), Path(__file__).read_bytes())


def _build_prefix(staging, files, root):
    prefix = staging / "prefix.img"
    machine.make_ext4_image(prefix, 4096, label="wineprefix")
    with tempfile.TemporaryDirectory(prefix="machinecode-wine-") as work:
        sources = Path(work) / "input"
        _copy_sources(PREFIX_FILES, sources)
        image = Path(work) / "input.img"
        input_image(image, sources)
        qemu_args = (disk(root, "wineroot", "ro") + disk(prefix, "wineprefix", "rw")
                     + disk(image, "input", "ro"))
        with machine.Machine(files, qemu_args=qemu_args, memory_mb=MEMORY_MB, host_root=False,
                             timeout=PREFIX_TIMEOUT_S, wait_disks=3) as vm:
            result = vm.run(chroot_job(f"bash {INPUT_MOUNT}/tests/vm/wine_prefix.sh"))
        if result.status != 0:
            raise machine.MachineError("the Wine prefix was not made:\n" + result.describe())


def prefix_image(files, root):
    """The cached prefix's ext4 image, made first in a machine where it is
    missing. `files` are the boot files, found before: the cache's lock is
    held while the prefix is made."""
    folder = machine.CacheEntry("wine-prefix", prefix_key(root)).get(
        lambda staging: _build_prefix(staging, files, root))
    return folder / "prefix.img"


def prepare(say=lambda text: None):
    """Boot files, root and prefix: everything a Windows run needs, with
    what each took said through `say`."""
    started = time.monotonic()
    files = machine.boot_files()
    said = time.monotonic()
    say(f"boot files: {said - started:.0f} s")
    root = root_image()
    started, said = said, time.monotonic()
    say(f"Wine root: {said - started:.0f} s")
    prefix = prefix_image(files, root)
    say(f"Wine prefix: {time.monotonic() - said:.0f} s")
    return files, root, prefix

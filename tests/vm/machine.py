"""Test machines: Debian 12's own kernel booted under qemu-system-x86_64.

The kernel and a small initramfs (busybox and the modules the tests need)
are made from Debian's packages, through the machine's own apt sources, into
a cache outside the clone. The cache is keyed by the package versions and by
the content of this file and init.sh, so a change rebuilds it and a second
run, a fresh clone's included, reuses it.

A machine boots the ELF vmlinux directly (PVH, with qboot), with one
processor and a pinned machine type, runs one job (a shell script) and
powers itself off; the job's exit status and output come back through a 9p
share. Every run has a timeout. A machine has no network adapter unless the
caller gives it one, and then only with a backend that reaches nothing.

PCI slots 0x1c to 0x1f belong to the shares of this file: callers that pin
their devices' addresses use lower ones.
"""

import fcntl
import hashlib
import lzma
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent

# A processor with a known leaf 1 signature (family 6, model 158, stepping
# 10); the rest of its registers are QEMU's for this model.
DEFAULT_CPU = "qemu64,vendor=GenuineIntel,family=6,model=158,stepping=10,model-id=MachineCodeTestCPU"
DEFAULT_MACHINE = "pc-i440fx-7.2"

# What any test machine may need: the disk controllers and disks, the
# adapters, USB storage, the 9p shares and ext4. Loaded in this order
# unless a machine asks for another.
DEFAULT_MODULES = [
    "virtio_pci", "9p", "9pnet_virtio", "ext4", "sd_mod", "sg",
    "ahci", "ata_piix", "virtio_scsi", "virtio_blk", "nvme",
    "virtio_net", "e1000", "xhci_pci", "usb_storage",
]

# Options the tests rely on: USB storage scans its disks at once instead of
# after a second's wait.
MODULE_OPTIONS = {"usb_storage": "delay_use=0"}

KERNEL_META_PACKAGE = "linux-image-amd64"
QBOOT = Path("/usr/share/qemu/qboot.rom")
BUSYBOX = Path("/bin/busybox")

_SHARE_SLOTS = [0x1F, 0x1E, 0x1D, 0x1C]


class MachineError(Exception):
    """The machine could not be built, booted or read back."""


class MachineTimeout(MachineError):
    pass


def cache_root():
    configured = os.environ.get("MACHINECODE_VM_CACHE")
    if configured:
        return Path(configured)
    system = Path("/var/cache/machinecode-vm")
    if os.access(system.parent, os.W_OK) or os.access(system, os.W_OK):
        return system
    return Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "machinecode-vm"


def _run(argv, **kwargs):
    # The tools' own words, which are read here, not their translation: a
    # caller may run in the Chinese locale of cmake/wine-env.sh.
    kwargs.setdefault("env", {**os.environ, "LC_ALL": "C"})
    done = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise MachineError(f"{' '.join(map(str, argv))} failed ({done.returncode}):\n{done.stderr}")
    return done.stdout


def _apt_cache(argv):
    # apt-get update (another program's, or scripts/bootstrap's in another
    # checkout) rewrites the package lists under a running apt-cache, which
    # then fails with "Cache is out of sync"; the lists are whole again
    # once the update is done.
    for attempt in range(30):
        try:
            return _run(["apt-cache", *argv])
        except MachineError as error:
            if "out of sync" not in str(error) or attempt == 29:
                raise
            time.sleep(2)


def candidate_versions(packages):
    """Each package's candidate version, from one apt-cache call (they are
    slow), from the machine's own package lists."""
    text = _apt_cache(["policy", *packages])
    versions = {}
    current = None
    for line in text.splitlines():
        if line and not line[0].isspace() and line.endswith(":"):
            current = line[:-1]
        elif current and line.strip().startswith("Candidate:"):
            versions[current.split(":")[0]] = line.split(":", 1)[1].strip()
    missing = [p for p in packages if versions.get(p, "(none)") == "(none)"]
    if missing:
        raise MachineError(f"apt knows no version of {missing}; is apt-get update needed?")
    return versions


def installed_version(package):
    return _run(["dpkg-query", "-W", "-f=${Version}", package]).strip()


def kernel_package():
    """linux-image-ABI-amd64 and its version: what the meta package of the
    machine's package lists depends on (one apt-cache call, they are slow)."""
    text = _apt_cache(["show", "--no-all-versions", KERNEL_META_PACKAGE])
    for line in text.splitlines():
        if line.startswith("Depends:"):
            for alternative in line.split(":", 1)[1].split(","):
                words = alternative.split()
                if words and words[0].startswith("linux-image-") and "=" in alternative:
                    return words[0], alternative.split("=", 1)[1].strip(" )")
    raise MachineError(f"{KERNEL_META_PACKAGE} depends on no kernel image of a set version")


def _mounts_under(folder):
    """Mount points at or below `folder`, from this process's mount table."""
    prefix = str(folder.resolve())
    with open("/proc/self/mountinfo") as table:
        points = [line.split()[4] for line in table]
    return [p for p in points if p == prefix or p.startswith(prefix + "/")]


def remove_tree(tree):
    """Removes a folder that a build made or left: never while anything (a
    root's /proc, /sys, /dev/pts) is still mounted inside, which removing
    would reach into."""
    if not tree.exists():
        return
    mounted = _mounts_under(tree)
    if mounted:
        raise MachineError(f"{tree} still has mounts inside ({', '.join(mounted)}); "
                           "unmount them, then remove it")
    shutil.rmtree(tree)


KEY_LENGTH = 16


def content_key(*parts):
    digest = hashlib.sha256()
    for part in parts:
        digest.update(part if isinstance(part, bytes) else str(part).encode())
        digest.update(b"\0")
    return digest.hexdigest()[:KEY_LENGTH]


class CacheEntry:
    """One folder of the cache, made whole or not at all: built beside its
    final name and renamed into place, under a lock, so that an interrupted
    build is never taken for a finished one and two builders never race."""

    def __init__(self, kind, key):
        self.root = cache_root()
        self.kind = kind
        self.path = self.root / f"{kind}-{key}"

    # Entries of the same kind under other keys go once unused this long:
    # not at once, since a run of another checkout may be using them.
    STALE_AFTER_S = 2 * 24 * 3600

    def get(self, build):
        if self.path.is_dir():
            os.utime(self.path)
            return self.path
        self.root.mkdir(parents=True, exist_ok=True)
        with open(self.root / ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if self.path.is_dir():
                return self.path
            # What builds of this kind left when they were stopped before
            # they could remove it: under the lock no other build runs, so
            # it is no one's.
            for leftover in self.root.glob(f".{self.kind}-{'?' * KEY_LENGTH}.*"):
                if leftover.is_dir():
                    remove_tree(leftover)
            staging = Path(tempfile.mkdtemp(prefix=f".{self.path.name}.", dir=self.root))
            try:
                build(staging)
                os.chmod(staging, 0o755)
                staging.rename(self.path)
            finally:
                remove_tree(staging)
            now = time.time()
            for stale in self.root.glob(f"{self.kind}-*"):
                if stale != self.path and stale.is_dir() \
                        and now - stale.stat().st_mtime > self.STALE_AFTER_S:
                    shutil.rmtree(stale, ignore_errors=True)
        return self.path


def _extract_vmlinux(vmlinuz, out):
    """The ELF kernel inside a bzImage: its payload is one xz stream."""
    data = vmlinuz.read_bytes()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise MachineError(f"{vmlinuz} holds no xz payload")
    elf = lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[start:])
    if not elf.startswith(b"\x7fELF"):
        raise MachineError(f"the payload of {vmlinuz} is not an ELF kernel")
    out.write_bytes(elf)


def _module_files(tree, version, module):
    """The module's .ko files, dependencies first, as `modprobe` would load
    them from the extracted package."""
    text = _run(["modprobe", "-d", str(tree), "-S", version, "--show-depends", module])
    files = []
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] == "insmod":
            files.append(Path(words[1]))
    if not files:
        raise MachineError(f"the kernel has no module {module}")
    return files


def _build_boot_files(staging, package, version):
    work = staging / "work"
    work.mkdir()
    _run(["apt-get", "download", f"{package}={version}"], cwd=work)
    deb = next(work.glob("*.deb"))
    tree = work / "tree"
    _run(["dpkg-deb", "-x", str(deb), str(tree)])
    version = package[len("linux-image-"):]  # the kernel's own, e.g. 6.1.0-58-amd64
    _extract_vmlinux(tree / "boot" / f"vmlinuz-{version}", staging / "vmlinux")
    _run(["depmod", "-b", str(tree), version])

    initramfs = work / "initramfs"
    for folder in ("bin", "dev", "proc", "sys", "mnt", "io", "etc", "lib/modules", "tmp"):
        (initramfs / folder).mkdir(parents=True, exist_ok=True)
    shutil.copy2(BUSYBOX, initramfs / "bin" / "busybox")
    for applet in _run([str(BUSYBOX), "--list"]).split():
        if applet != "busybox":
            (initramfs / "bin" / applet).symlink_to("busybox")
    shutil.copy2(HERE / "init.sh", initramfs / "init")
    os.chmod(initramfs / "init", 0o755)
    (initramfs / "etc" / "default-modules").write_text(" ".join(DEFAULT_MODULES) + "\n")
    modules_dir = tree / "lib" / "modules" / version
    for module in DEFAULT_MODULES:
        lines = []
        for ko in _module_files(tree, version, module):
            relative = Path(str(ko).split(f"/lib/modules/{version}/", 1)[1])
            target = initramfs / "lib" / "modules" / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            if not target.exists():
                shutil.copy2(modules_dir / relative, target)
            name = relative.name[:-3].replace("-", "_")
            options = MODULE_OPTIONS.get(name, "")
            lines.append(f"{relative} {options}".rstrip())
        (initramfs / "lib" / "modules" / f"{module}.deps").write_text("\n".join(lines) + "\n")

    # Uncompressed: the kernel unpacks it faster than it would decompress it.
    names = subprocess.run(["find", ".", "-mindepth", "1"], cwd=initramfs, capture_output=True,
                           check=True).stdout
    with open(staging / "initramfs.cpio", "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "--owner=0:0"], cwd=initramfs,
                       input=names, stdout=out, check=True)
    (staging / "kernel-version").write_text(version + "\n")
    shutil.rmtree(work)


class BootFiles:
    def __init__(self, folder):
        self.folder = folder
        self.kernel = folder / "vmlinux"
        self.initramfs = folder / "initramfs.cpio"
        self.kernel_version = (folder / "kernel-version").read_text().strip()


def boot_files():
    """The cached kernel and initramfs, built first where they are missing."""
    for tool in ("qemu-system-x86_64", "modprobe", "depmod", "cpio", "apt-get", "dpkg-deb"):
        if not shutil.which(tool):
            raise MachineError(f"{tool} is missing (scripts/bootstrap test installs it)")
    for needed in (QBOOT, BUSYBOX):
        if not needed.exists():
            raise MachineError(f"{needed} is missing (scripts/bootstrap test installs it)")
    package, version = kernel_package()
    key = content_key(package, version, installed_version("busybox-static"),
                      (HERE / "machine.py").read_bytes(), (HERE / "init.sh").read_bytes())
    folder = CacheEntry("boot", key).get(lambda staging: _build_boot_files(staging, package, version))
    return BootFiles(folder)


def make_ext4_image(path, size_mb, source_dir=None, label=None):
    """An ext4 file system in a file, holding `source_dir`'s content."""
    with open(path, "wb") as image:
        image.truncate(size_mb * 1024 * 1024)
    argv = ["mke2fs", "-q", "-F", "-t", "ext4", "-E", "root_owner=0:0"]
    if label:
        argv += ["-L", label]
    if source_dir is not None:
        argv += ["-d", str(source_dir)]
    _run(argv + [str(path)])


class Result:
    def __init__(self, status, stdout, stderr, console, io_dir):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.console = console
        self.io_dir = io_dir

    def describe(self):
        return (f"status {self.status}\n--- stdout\n{self.stdout.decode(errors='replace')}"
                f"\n--- stderr\n{self.stderr.decode(errors='replace')}"
                f"\n--- console (last lines)\n" + "\n".join(self.console.splitlines()[-40:]))


class Machine:
    def __init__(self, files, qemu_args=(), machine_type=DEFAULT_MACHINE, cpu=DEFAULT_CPU,
                 memory_mb=512, modules=None, shares=None, host_root=True, timeout=180,
                 wait_disks=0, kernel_args=""):
        self.files = files
        self.qemu_args = list(qemu_args)
        self.machine_type = machine_type
        self.cpu = cpu
        self.memory_mb = memory_mb
        self.modules = modules
        self.shares = dict(shares or {})
        self.host_root = host_root
        self.timeout = timeout
        self.wait_disks = wait_disks
        self.kernel_args = kernel_args
        self._io_dirs = []
        if len(self.shares) + 2 > len(_SHARE_SLOTS):
            raise MachineError("too many shares")

    def _share(self, tag, path, read_only, slot):
        options = f"local,path={path},security_model=none,id={tag}"
        if read_only:
            options += ",readonly=on"
        if tag == "hostroot":
            options += ",multidevs=remap"
        return ["-fsdev", options, "-device", f"virtio-9p-pci,fsdev={tag},mount_tag={tag},addr={slot:#x}"]

    def command(self, io_dir, console):
        # no_timer_check: the kernel's check that the timer reaches the
        # IO-APIC counts ticks against a delay loop, which a busy host's
        # software emulation can stretch until the check fails and the
        # kernel panics ("IO-APIC + timer doesn't work!").
        append = ["console=ttyS0", "loglevel=4", "mitigations=off", "panic=-1", "no_timer_check",
                  "rdinit=/init"]
        if self.modules is not None:
            unknown = [m for m in self.modules if m not in DEFAULT_MODULES]
            if unknown:
                raise MachineError(f"modules not in the initramfs: {unknown}")
            append.append("mc.modules=" + ",".join(self.modules))
        if self.wait_disks:
            append.append(f"mc.disks={self.wait_disks}")
        if self.shares:
            append.append("mc.shares=" + ",".join(
                f"{tag}:{'ro' if ro else 'rw'}" for tag, (_, ro) in self.shares.items()))
        if self.host_root:
            append.append("mc.host_root=1")
        if self.kernel_args:
            append.append(self.kernel_args)
        argv = ["qemu-system-x86_64", "-accel", "tcg", "-machine", self.machine_type,
                "-cpu", self.cpu, "-smp", "1", "-m", str(self.memory_mb),
                "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
                "-monitor", "none", "-serial", f"file:{console}",
                "-bios", str(QBOOT), "-kernel", str(self.files.kernel),
                "-initrd", str(self.files.initramfs), "-append", " ".join(append)]
        slots = iter(_SHARE_SLOTS)
        argv += self._share("io", io_dir, False, next(slots))
        if self.host_root:
            argv += self._share("hostroot", "/", True, next(slots))
        for tag, (path, read_only) in self.shares.items():
            argv += self._share(tag, path, read_only, next(slots))
        return argv + self.qemu_args

    def run(self, script):
        io_dir = Path(tempfile.mkdtemp(prefix="machinecode-vm-"))
        self._io_dirs.append(io_dir)
        (io_dir / "job.sh").write_text(script)
        console = io_dir / "console.log"
        argv = self.command(io_dir, console)
        qemu = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        status_file = io_dir / "status"
        deadline = time.monotonic() + self.timeout
        timed_out = False
        while qemu.poll() is None:
            if time.monotonic() > deadline:
                timed_out = True
                break
            if status_file.exists():
                # Powered off a moment later; a machine that does not is
                # stopped, its job being done.
                try:
                    qemu.wait(10)
                except subprocess.TimeoutExpired:
                    pass
                break
            time.sleep(0.1)
        if qemu.poll() is None:
            qemu.kill()
            qemu.wait()
        qemu_output = qemu.stdout.read().decode(errors="replace")
        console_text = console.read_text(errors="replace") if console.exists() else ""
        if timed_out:
            raise MachineTimeout(f"the machine did not finish within {self.timeout} s\n"
                                 f"{qemu_output}\n--- console\n{console_text[-6000:]}")
        if not status_file.exists():
            raise MachineError(f"the machine stopped without its job's status "
                               f"(qemu exit {qemu.returncode})\n{qemu_output}\n"
                               f"--- console\n{console_text[-6000:]}")
        status = int(status_file.read_text().strip())

        def read(name):
            path = io_dir / name
            return path.read_bytes() if path.exists() else b""
        return Result(status, read("stdout"), read("stderr"), console_text, io_dir)

    def close(self):
        for folder in self._io_dirs:
            shutil.rmtree(folder, ignore_errors=True)
        self._io_dirs.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def main(argv):
    """scripts/vm's commands that this file serves."""
    if argv[:1] == ["boot-files"]:
        files = boot_files()
        print(files.folder)
        return 0
    if argv[:1] == ["run"] and len(argv) > 1:
        with Machine(boot_files()) as machine:
            result = machine.run(argv[1] + "\n")
            sys.stdout.buffer.write(result.stdout)
            sys.stderr.buffer.write(result.stderr)
            return result.status
    print("usage: machine.py boot-files | run 'COMMANDS'", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""The Linux backend against the kernel's own drivers: a table of test
machines, each booted with emulated disks and adapters whose serials, models
and addresses are chosen here, in which the release `machinecode` runs as
root and as an unprivileged user.

Each machine is one boot. In it, for root and for the user `nobody`, the
program makes a code (read back on the host with the release
`machinecode-decode`), explains its sources (`--explain --json`) and checks
their stability (`--check-stability --json`). The identifier the code must
carry is composed here, from the options QEMU was given, by the rules of
composition written out below; it is never read back from the program.

Usage: device_table.py BUILD_DIR    (a release build: build/package, as
                                    scripts/test runs it, or build/release)

Prints a line per case and exits non-zero when any case fails; a machine
that does not boot or does not finish its job within the core's timeout is
a failure.
"""

import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import machine  # noqa: E402  (the test-machine core beside this file)

# CPUID leaf 1 (EAX EBX ECX EDX) of the processor each machine is given.
# EAX follows from the family, model and stepping the CPU option sets; EBX
# holds the initial APIC ID, 0 with one processor, and the CLFLUSH line
# size; ECX and EDX are QEMU's feature words for the model, which another
# QEMU version may change: the machine's own reader (cpuid_leaf1.c) checks
# this row on every boot, so a change shows as a failure naming it here.
LEAF1 = {
    machine.DEFAULT_CPU: ("000906EA", "00000800", "80002001", "078BFBFD"),
}

# util-linux's setpriv, at its place in the host's root (the busybox of the
# initramfs has an applet of that name with other options).
SETPRIV = Path(shutil.which("setpriv") or "/usr/bin/setpriv").resolve()
NOBODY = f"{SETPRIV} --reuid=65534 --regid=65534 --clear-groups"
TOOLS = "/tmp/tools"  # where the job puts the programs, inside each root it changes into
DISK_MB = 8

# ---------------------------------------------------------------------------
# The composition rules, as the vendor's side knows them.


def trim(text):
    """Without the bytes of 0x20 or less at either end."""
    start, end = 0, len(text)
    while start < end and ord(text[start]) <= 0x20:
        start += 1
    while end > start and ord(text[end - 1]) <= 0x20:
        end -= 1
    return text[start:end]


PRIMARY_RULES = {
    "drive": "drive serial number and model (S, M)",
    "unit": "unit serial number (U)",
    "fallback": "fallback: unit serial, adapter address, processor (U, A, P)",
}


def primary_identifier(s, m, u, a, p):
    """(identifier, rule): the serial's last 10 characters and the model
    after them up to 15; else the unit serial without spaces when it has 10
    or more; else the first 15 of it, the adapter address and parts of P."""
    d = trim(s)[-10:] if trim(s) else ""
    d += trim(m)[:15 - len(d)]
    if trim(d):
        return d, "drive"
    r = trim(u).replace(" ", "")
    if len(r) >= 10:
        return r, "unit"
    r += a + p[4:9] + p[20:24]
    return r[:15], "fallback"


def secondary_identifier(p, a):
    return p.replace("0", "").replace("F", "") + "_" + a


def chosen_identifier(s, m, u, a, p):
    """(identifier, rule, "primary" or "secondary"): the primary unless,
    trimmed, it has fewer than 5 characters."""
    primary, rule = primary_identifier(s, m, u, a, p)
    if len(trim(primary)) >= 5:
        return primary, rule, "primary"
    return secondary_identifier(p, a), rule, "secondary"


# ---------------------------------------------------------------------------
# The devices, and what each hands the program.


@dataclass(frozen=True)
class Disk:
    """A disk with the serial and model given to QEMU. `slot` is the PCI
    slot of its controller (the PIIX IDE controller is built into the
    machine at 01.1); `port` the AHCI port, the IDE channel * 2 + unit, or
    the SCSI target."""
    kind: str  # "sata", "ide", "scsi", "nvme", "virtio", "usb"
    serial: str
    model: str = None
    slot: int = 1
    port: int = 0
    root_image: bool = False  # carries the ext4 root that the job changes into

    @property
    def function(self):
        return 1 if self.kind == "ide" else 0

    def bus_place(self):
        return (self.slot, self.function, self.port)

    def where(self):
        return f"{self.kind} 00:{self.slot:02x}.{self.function} port {self.port}"

    def counts(self):
        # USB disks never stand for the machine: they come and go.
        return self.kind != "usb"

    def delivered(self):
        """(S, M, U) as the program receives them from this disk, in QEMU
        7.2 with Linux 6.1. The ATA devices keep 20 characters of the serial
        and 40 of the model, padded with spaces, and libata's unit serial
        page is the serial field; NVMe keeps 20 of the serial and has a model
        of its own, and no unit serial page; a SCSI disk has only the unit
        serial page, of at most 36 characters, and virtio-blk only its
        serial, of at most 20."""
        if self.kind in ("sata", "ide"):
            serial = self.serial[:20].ljust(20)
            return serial, self.model[:40].ljust(40), serial
        if self.kind == "nvme":
            return self.serial[:20].ljust(20), "QEMU NVMe Ctrl".ljust(40), ""
        if self.kind == "scsi":
            return "", "", self.serial[:36]
        if self.kind == "virtio":
            return "", "", self.serial[:20]
        raise ValueError(f"a {self.kind} disk delivers nothing")


@dataclass(frozen=True)
class Adapter:
    kind: str  # "e1000" or "virtio-net-pci"
    slot: int
    mac: str

    def address(self):
        return self.mac.replace(":", "").upper()


@dataclass
class TestMachine:
    name: str
    what: str
    disks: list
    adapters: list = field(default_factory=list)
    bare_ahci_slots: list = field(default_factory=list)  # controllers with no disk
    modules: list = None  # the core's default order when None
    # The runs: the host's root over 9p (where "/" is no disk, so bus order
    # decides), and for a machine with a root image, that disk's root too.
    roots: tuple = ("host",)
    # The drive's sysfs copies of its identify data and unit serial page
    # hidden, as on a kernel without them: the program must ask the device
    # node (HDIO_GET_IDENTITY, SG_IO), which only root may open.
    hide_kernel_copies: bool = False
    # The name registered; the two boots of a pair register the same one,
    # so that their codes can be compared whole.
    register_as: str = None

    def registered_name(self):
        return f"DeviceTable {self.register_as or self.name}"


def drive_zero(setup, root):
    """Drive 0: the counted disk holding "/" when the job runs in the root
    image's root; otherwise the first counted disk in bus order. A USB disk
    never counts. None without a counted disk."""
    counted = [d for d in setup.disks if d.counts()]
    if root == "image":
        holding = [d for d in counted if d.root_image]
        if holding:
            return holding[0]
    return min(counted, key=Disk.bus_place, default=None)


def first_adapter(setup):
    return min(setup.adapters, key=lambda a: a.slot, default=None)


@dataclass
class Expected:
    sources: dict  # key -> value as delivered
    identifier: str
    rule: str
    used: str
    drive: Disk


def expected(setup, root):
    p = "".join(LEAF1[machine.DEFAULT_CPU])
    adapter = first_adapter(setup)
    a = adapter.address() if adapter else ""
    disk = drive_zero(setup, root)
    s, m, u = disk.delivered() if disk else ("", "", "")
    identifier, rule, used = chosen_identifier(s, m, u, a, p)
    return Expected({"S": s, "M": m, "U": u, "A": a, "P": p}, identifier, rule, used, disk)


# ---------------------------------------------------------------------------
# QEMU's options for a setup.


def qemu_args(setup, images):
    """Every PCI device at a pinned slot, so that bus order follows from
    the options."""
    args, made = [], set()

    def controller(kind, slot):
        if (kind, slot) in made:
            return
        made.add((kind, slot))
        device = {"sata": "ahci", "scsi": "virtio-scsi-pci", "usb": "qemu-xhci"}[kind]
        args.extend(["-device", f"{device},id={kind}{slot},addr={slot:#x}"])

    for slot in setup.bare_ahci_slots:
        controller("sata", slot)
    for i, disk in enumerate(setup.disks):
        drive = f"disk{i}"
        args.extend(["-drive", f"if=none,id={drive},file={images[i]},format=raw"])
        identity = f"serial={disk.serial}" + (f",model={disk.model}" if disk.model is not None else "")
        if disk.kind == "sata":
            controller("sata", disk.slot)
            args.extend(["-device", f"ide-hd,bus=sata{disk.slot}.{disk.port},drive={drive},{identity}"])
        elif disk.kind == "ide":
            args.extend(["-device", f"ide-hd,bus=ide.{disk.port // 2},unit={disk.port % 2},"
                                    f"drive={drive},{identity}"])
        elif disk.kind == "scsi":
            controller("scsi", disk.slot)
            args.extend(["-device", f"scsi-hd,bus=scsi{disk.slot}.0,scsi-id={disk.port},lun=0,"
                                    f"drive={drive},serial={disk.serial}"])
        elif disk.kind == "nvme":
            args.extend(["-device", f"nvme,addr={disk.slot:#x},drive={drive},serial={disk.serial}"])
        elif disk.kind == "virtio":
            serial = f",serial={disk.serial}" if disk.serial else ""
            args.extend(["-device", f"virtio-blk-pci,addr={disk.slot:#x},drive={drive}{serial}"])
        elif disk.kind == "usb":
            controller("usb", disk.slot)
            args.extend(["-device", f"usb-bot,bus=usb{disk.slot}.0,id=stick{i}",
                         "-device", f"scsi-hd,bus=stick{i}.0,drive={drive},serial={disk.serial}"])
    for i, adapter in enumerate(setup.adapters):
        # A user-mode back end that may reach nothing, and no option ROM.
        args.extend(["-netdev", f"user,id=net{i},restrict=on",
                     "-device", f"{adapter.kind},netdev=net{i},mac={adapter.mac},romfile=,"
                                f"addr={adapter.slot:#x}"])
    return args


def check_option_values(setup):
    for disk in setup.disks:
        for text in (disk.serial, disk.model or ""):
            if "," in text:
                raise ValueError(f"{setup.name}: a comma in {text!r} would split QEMU's option")


# ---------------------------------------------------------------------------
# The machines.

MAC_E1000 = "52:54:00:a1:00:01"
MAC_VIRTIO = "52:54:00:b2:00:02"

# The modules in the core's order, and with the PIIX driver before AHCI:
# the kernel then hands out sdX and ataN in the other order.
AHCI_FIRST = list(machine.DEFAULT_MODULES)
PIIX_FIRST = [m for m in AHCI_FIRST if m != "ata_piix"]
PIIX_FIRST.insert(PIIX_FIRST.index("ahci"), "ata_piix")

MACHINES = [
    TestMachine("sata", "AHCI: a padded serial cut to its last 10, the model cut at 15 after a space",
         [Disk("sata", "  SATA-0123456789-LONG", "SATA DISK MODEL 2024", slot=5, port=0),
          Disk("sata", "SATA-SECOND", "SECOND DISK", slot=5, port=2)],
         [Adapter("e1000", 6, MAC_E1000)]),
    TestMachine("ide", "PIIX IDE: a short serial, a model longer than the device keeps",
         [Disk("ide", "IDE-7", "QEMU IDE TEST MODEL WITH A NAME LONGER THAN FORTY", port=0),
          Disk("ide", "IDE-SECONDARY-CHANNEL", "OTHER", port=2)],
         [Adapter("virtio-net-pci", 5, MAC_VIRTIO)]),
    TestMachine("sata-ioctl", "AHCI without the kernel's copies: root asks the device node, "
                       "the user is told to run as root",
         [Disk("sata", "WD-WCC4N0123456", "WDC WD10EZEX-08WN4A0", slot=5, port=1)],
         [Adapter("e1000", 6, MAC_E1000)], hide_kernel_copies=True),
    TestMachine("scsi-ioctl", "virtio-scsi without the kernel's copy of the unit serial page: "
                       "SG_IO as root",
         [Disk("scsi", "SCSI-IOCTL-SERIAL-77", slot=5, port=3)],
         [Adapter("e1000", 6, MAC_E1000)], hide_kernel_copies=True),
    TestMachine("scsi-long", "virtio-scsi: a unit serial with spaces, longer than the 36 the device keeps",
         [Disk("scsi", "LONG UNIT SERIAL 0123456789 ABCDEFGHIJ XYZ", slot=5, port=0)],
         [Adapter("e1000", 6, MAC_E1000)]),
    TestMachine("scsi-short", "virtio-scsi: a unit serial of 5 without its spaces, no adapter",
         [Disk("scsi", " U 12 34 ", slot=5, port=0)]),
    TestMachine("nvme", "NVMe: a serial cut to 20 by the device and to 10 here, the fixed model",
         [Disk("nvme", "NVME-SERIAL-0123456789", slot=5)],
         [Adapter("e1000", 6, MAC_E1000)]),
    TestMachine("virtio", "virtio-blk: a serial cut to 20 by the device",
         [Disk("virtio", "VIRTIO-BLK-SERIAL-0123456789", slot=5),
          Disk("virtio", "SECOND-VIRTIO-DISK", slot=6)],
         [Adapter("virtio-net-pci", 7, MAC_VIRTIO)]),
    TestMachine("usb", "a USB disk first on the bus never stands for the machine",
         [Disk("usb", "USB-UNIT-SERIAL-0001", slot=4),
          Disk("sata", "SATA-BEHIND-USB", "SATA AFTER USB", slot=6, port=0)],
         [Adapter("e1000", 5, MAC_E1000)]),
    TestMachine("no-serial", "no disk serial: adapter (first in bus order, not by name) and processor",
         [Disk("usb", "USB-DISK-SERIAL-99", slot=4),
          Disk("virtio", "", slot=6)],
         # virtio_net loads before e1000, so eth0 is the virtio adapter,
         # which sits after the e1000 on the bus.
         [Adapter("e1000", 7, MAC_E1000), Adapter("virtio-net-pci", 8, MAC_VIRTIO)]),
    TestMachine("secondary", "a primary of 4 characters gives way to the secondary identifier",
         [Disk("ide", "AB12", "", port=0)],
         [Adapter("e1000", 5, MAC_E1000)]),
    TestMachine("root-disk", "root file system on the second disk in bus order",
         [Disk("sata", "BUS-ORDER-DISK-1", "FIRST ON THE BUS", slot=5, port=0),
          Disk("virtio", "ROOT-FS-DISK-0042", slot=6, root_image=True)],
         [Adapter("e1000", 7, MAC_E1000)],
         roots=("host", "image")),
]

# Pairs of boots that differ only in the order the disk drivers load.
ORDER_DISKS = {
    "order-piix-ahci": ("PIIX and AHCI disks: sda is one in a boot and the other in the next",
                        [Disk("ide", "PIIX-ORDER-01", "PIIX DISK", port=0),
                         Disk("sata", "AHCI-ORDER-02", "AHCI DISK", slot=5, port=0)], []),
    "order-ata-ports": ("two disks on a second AHCI controller: their ataN go from 7 and 8 "
                        "to 9 and 10",
                        [Disk("sata", "PORT1-DISK-B", "PORT ONE", slot=6, port=1),
                         Disk("sata", "PORT0-DISK-A", "PORT ZERO", slot=6, port=0)], [5]),
}
for name, (what, disks, bare) in ORDER_DISKS.items():
    for boot, modules in (("ahci-first", AHCI_FIRST), ("piix-first", PIIX_FIRST)):
        MACHINES.append(TestMachine(f"{name}/{boot}", what, disks, [Adapter("e1000", 7, MAC_E1000)],
                          bare_ahci_slots=bare, modules=modules, register_as=name))

# ---------------------------------------------------------------------------
# Running a machine.


def build_tools(build, work):
    """The programs the machines run, in one folder: the release
    machinecode and the test's own CPUID reader, built statically."""
    tools = work / "tools"
    tools.mkdir()
    shutil.copy2(build / "app" / "machinecode", tools / "machinecode")
    subprocess.run(["cc", "-static", "-O2", "-Wall", "-Wextra", "-Werror", "-o",
                    str(tools / "cpuid_leaf1"), str(HERE / "cpuid_leaf1.c")], check=True)
    return tools


def shared_libraries(program):
    """The files the dynamic loader maps for `program`, as ldd lists them."""
    out = subprocess.run(["ldd", str(program)], capture_output=True, text=True, check=True).stdout
    libraries = []
    for line in out.splitlines():
        found = re.search(r"(/\S+) \(0x", line)
        if found:
            libraries.append(Path(found.group(1)))
    return libraries


def make_root_image(tools, path):
    """An ext4 root holding the programs at the paths the job uses, the
    libraries they load and the code page converter that machinecode
    opens."""
    with tempfile.TemporaryDirectory(prefix="device-table-root-") as staging:
        root = Path(staging)
        for folder in ("proc", "sys", "dev", "tmp/tools"):
            (root / folder).mkdir(parents=True)
        (root / SETPRIV.parent.relative_to("/")).mkdir(parents=True, exist_ok=True)
        shutil.copy2(SETPRIV, root / SETPRIV.relative_to("/"))
        for program in tools.iterdir():
            shutil.copy2(program, root / "tmp/tools" / program.name)
        libraries = shared_libraries(tools / "machinecode") + shared_libraries(SETPRIV)
        for library in libraries:
            target = root / library.relative_to("/")
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(library.resolve(), target)
        # glibc's converters sit beside its libc.
        libc = next(library for library in libraries if library.name.startswith("libc.so"))
        gconv = libc.resolve().parent / "gconv"
        shutil.copytree(gconv, root / gconv.relative_to("/"), symlinks=True)
        machine.make_ext4_image(path, 64, source_dir=root)


def disk_name(slot, function):
    """Sets $name to the disk at the PCI address, whatever the kernel named
    it (one disk there)."""
    return (f"name=$(for b in /sys/block/*; do readlink -f $b | "
            f"grep -q '/0000:00:{slot:02x}.{function}/' && basename $b; done)")


def job_script(setup):
    """The job: the CPUID reader, the kernel's names of the disks, and for
    each root and each user the three runs, outputs into /io."""
    lines = ["set -u",
             f"mkdir -p /mnt/host{TOOLS}",
             f"cp /mnt/tools/* /mnt/host{TOOLS}/",
             f"/mnt/host{TOOLS}/cpuid_leaf1 >/io/cpuid 2>&1",
             "ls -l /sys/block >/io/block",
             "ls -l /sys/class/net >/io/net"]
    if "image" in setup.roots:
        disk = next(d for d in setup.disks if d.root_image)
        lines += [
            disk_name(disk.slot, disk.function),
            "mkdir -p /mnt/image && mount -t ext4 -o ro /dev/$name /mnt/image",
            "for fs in proc sys dev; do mount --bind /$fs /mnt/image/$fs; done",
        ]
    if setup.hide_kernel_copies:
        disk = drive_zero(setup, "host")
        lines += [
            disk_name(disk.slot, disk.function),
            # A character device in the attribute's place is no copy to read.
            "for page in vpd_pg89 vpd_pg80; do",
            "  file=/mnt/host/sys/block/$name/device/$page",
            "  if [ -e $file ]; then mount --bind /dev/null $file || exit 1; fi",
            "done",
        ]
    for root in setup.roots:
        directory = "/mnt/host" if root == "host" else "/mnt/image"
        for who, prefix in (("root", ""), ("user", NOBODY + " ")):
            case = f"{root}.{who}"
            run = f"chroot {directory} {prefix}{TOOLS}/machinecode"
            lines += [
                f"{run} --yes --name '{setup.registered_name()}' >/io/{case}.code 2>/io/{case}.code.err;"
                f" echo $? >/io/{case}.code.rc",
                f"{run} --explain --json >/io/{case}.explain 2>/io/{case}.explain.err;"
                f" echo $? >/io/{case}.explain.rc",
                f"{run} --check-stability --json >/io/{case}.stability 2>/io/{case}.stability.err;"
                f" echo $? >/io/{case}.stability.rc",
            ]
    return "\n".join(lines) + "\n"


@dataclass
class Boot:
    setup: TestMachine
    files: dict = None  # name -> text, from the machine's /io
    error: str = ""
    seconds: float = 0.0


def boot(setup, files, tools, work, root_image):
    started = time.monotonic()
    result = Boot(setup)
    folder = Path(tempfile.mkdtemp(prefix=setup.name.replace("/", "-") + "-", dir=work))
    images = []
    for i, disk in enumerate(setup.disks):
        if disk.root_image:
            image = folder / f"root-{i}.img"
            shutil.copy(root_image, image)
        else:
            image = folder / f"disk{i}.img"
            with open(image, "wb") as out:
                out.truncate(DISK_MB * 1024 * 1024)
        images.append(image)
    vm = machine.Machine(files, qemu_args=qemu_args(setup, images), modules=setup.modules,
                         shares={"tools": (str(tools), True)}, host_root=True,
                         wait_disks=len(setup.disks), timeout=240)
    try:
        run = vm.run(job_script(setup))
        if run.status != 0:
            result.error = "the job failed\n" + run.describe()
        else:
            result.files = {p.name: p.read_text(errors="replace") for p in run.io_dir.iterdir()
                            if p.is_file()}
            result.files["console"] = run.console
    except (machine.MachineError, OSError, subprocess.SubprocessError) as e:
        result.error = f"the machine did not boot or finish: {e}"
    finally:
        vm.close()
        shutil.rmtree(folder, ignore_errors=True)
    result.seconds = time.monotonic() - started
    return result


# ---------------------------------------------------------------------------
# The checks.


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def case(self, name, ok, detail, why=""):
        if ok:
            self.passed += 1
            print(f"ok    {name}: {detail}")
        else:
            self.failed += 1
            print(f"FAIL  {name}: {detail}")
            for line in why.rstrip().splitlines():
                print(f"      {line}")
        sys.stdout.flush()


def decode(build, code):
    done = subprocess.run([str(build / "issuer" / "machinecode-decode"), "--json", code],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise ValueError(f"machinecode-decode exit {done.returncode}: {done.stderr.strip()}")
    [record] = json.loads(done.stdout)
    return bytes.fromhex(record["identifier_hex"]).decode("latin-1"), record["name"]


def output(b, case, run):
    """(exit status, standard output, standard error) of one run."""
    rc = b.files.get(f"{case}.{run}.rc", "").strip()
    return (int(rc) if rc else None, b.files.get(f"{case}.{run}", ""),
            b.files.get(f"{case}.{run}.err", ""))


EXIT_RIGHTS_MISSING = 5  # app/refusals.h


def check_boot(b, build, report):
    setup = b.setup
    if b.error:
        report.case(f"{setup.name}", False, f"{setup.what} ({b.seconds:.0f} s)", b.error)
        return None
    leaf1 = b.files.get("cpuid", "").split()
    want_leaf1 = list(LEAF1[machine.DEFAULT_CPU])
    report.case(f"{setup.name} cpuid", leaf1 == want_leaf1,
                f"{setup.what}; leaf 1 {' '.join(leaf1)}; the machine's job took {b.seconds:.0f} s",
                f"the LEAF1 row says {' '.join(want_leaf1)}: QEMU's CPU model changed; "
                "take the reader's words into LEAF1 if they are QEMU's new ones")
    codes = {}
    for root in setup.roots:
        want = expected(setup, root)
        for who in ("root", "user"):
            case = f"{root}.{who}"
            label = f"{setup.name} {root}-root {who}"
            if setup.hide_kernel_copies and who == "user":
                check_refused(b, case, label, report)
                continue
            codes[case] = check_code(b, build, case, label, want, report)
            check_explain(b, case, label, want, report)
            check_stability(b, case, label, want, report)
    return codes


def check_code(b, build, case, label, want, report):
    rc, out, err = output(b, case, "code")
    code = out.strip()
    why = f"exit {rc}\n{err}"
    identifier = name = None
    if rc == 0 and code:
        try:
            identifier, name = decode(build, code)
        except ValueError as e:
            why = str(e)
    ok = identifier == want.identifier and name == b.setup.registered_name()
    source = f"drive 0 {want.drive.where()}" if want.drive else "no counted disk"
    report.case(f"{label} code", ok, f"identifier {want.identifier!r} ({want.used}, {source})",
                why if identifier is None else
                f"the code {code} holds {identifier!r} and the name {name!r}")
    return code if ok else None


def read_json(b, case, run):
    rc, out, err = output(b, case, run)
    try:
        return rc, json.loads(out), ""
    except json.JSONDecodeError:
        return rc, None, f"exit {rc}, no JSON\n{out}\n{err}"


def check_explain(b, case, label, want, report):
    rc, explanation, why = read_json(b, case, "explain")
    wrong = [why] if why else []
    if explanation:
        sources = {s["key"]: s["value"] for s in explanation["sources"]}
        wrong = [f"{key}: {sources.get(key)!r}, expected {value!r}"
                 for key, value in want.sources.items() if sources.get(key) != value]
        for key, value in (("primary_rule", PRIMARY_RULES[want.rule]),
                           ("identifier_used", want.used), ("identifier", want.identifier),
                           ("makes_code", True)):
            if explanation[key] != value:
                wrong.append(f"{key} {explanation[key]!r}, expected {value!r}")
        if rc != 0:
            wrong.append(f"exit {rc}")
    report.case(f"{label} explain", not wrong,
                f"{want.used} by the rule {PRIMARY_RULES[want.rule]}", "\n".join(wrong))


def check_stability(b, case, label, want, report):
    rc, stability, why = read_json(b, case, "stability")
    if stability:
        used = [i for i in stability["identifiers"] if i["name"] == stability["identifier_used"]]
        values = [v["value"] for i in used for v in i["values"]]
        if rc != 0 or not stability["stable"] or values != [want.identifier]:
            why = (f"exit {rc}, stable {stability['stable']}, the identifier's values {values}: "
                   f"{stability['verdict']}")
    report.case(f"{label} stability", not why,
                f"stable over {stability['readings'] if stability else '?'} readings", why)


def check_refused(b, case, label, report):
    """Without the kernel's copies the drive's answers need the device node:
    the user gets no code made from what it could not read, but the reason."""
    rc, out, err = output(b, case, "code")
    report.case(f"{label} code", rc == EXIT_RIGHTS_MISSING and not out.strip(),
                f"refused with exit {EXIT_RIGHTS_MISSING}: {(err.strip().splitlines() or [''])[-1]}",
                f"exit {rc}\n{out}\n{err}")
    for run, want_rc in (("explain", 0), ("stability", EXIT_RIGHTS_MISSING)):
        rc, report_json, why = read_json(b, case, run)
        rights = report_json.get("rights_missing") if report_json else None
        if not why and (rc != want_rc or not rights or "/dev/" not in rights):
            why = f"exit {rc}, rights_missing {rights!r}"
        report.case(f"{label} {run}", not why, f"rights missing: {rights}", why)


def block_names(b):
    """{name: sysfs path} of the disks, from the machine's `ls -l /sys/block`."""
    names = {}
    for line in b.files.get("block", "").splitlines():
        found = re.search(r" (\S+) -> \S*/devices/(\S+)$", line)
        if found:
            names[found.group(1)] = found.group(2)
    return names


def short_place(path):
    """"0000:00:05.0/ata1" of a disk's sysfs path."""
    if path is None:
        return "none"
    return "/".join(part for part in path.split("/") if re.fullmatch(r"[0-9a-f]{4}:.*|ata\d+", part))


def check_adapter_names(b, report):
    """Where a machine has several adapters, the first on the bus must not
    be the first by name either, or the case would not tell the two orders
    apart."""
    names = {}
    for line in b.files.get("net", "").splitlines():
        found = re.search(r" (\S+) -> \S*/devices/pci[^/]*/0000:00:([0-9a-f]{2})\.0/", line)
        if found:
            names[int(found.group(2), 16)] = found.group(1)
    first = first_adapter(b.setup)
    on_bus = names.get(first.slot)
    report.case(f"{b.setup.name} adapters", on_bus is not None and on_bus != min(names.values()),
                f"the first on the bus is {on_bus} (00:{first.slot:02x}.0), not the first by name",
                b.files.get("net", ""))


def check_order_pair(name, boots, codes, report):
    first, second = boots
    if first.error or second.error:
        report.case(f"{name} order", False, "a boot failed", "see above")
        return
    a, b = block_names(first), block_names(second)
    code_a, code_b = codes[first.setup.name].get("host.root"), codes[second.setup.name].get("host.root")
    shown = "\n".join(f"{boot.setup.name}: {n} -> {p}" for boot, names in ((first, a), (second, b))
                      for n, p in sorted(names.items()))
    changed = [f"{n}: {short_place(a.get(n))} then {short_place(b.get(n))}"
               for n in sorted(set(a) | set(b)) if a.get(n) != b.get(n)]
    report.case(f"{name} names", bool(changed), "; ".join(changed),
                "the two boots named them alike: the order check would prove nothing\n" + shown)
    report.case(f"{name} order", code_a is not None and code_a == code_b,
                "the same code in both boots", f"{code_a} and {code_b}\n{shown}")


def check_root_disk(codes, setup, report):
    """The code from the image's root follows the disk holding it; bus order
    alone would give the first disk's."""
    by_bus, by_root = expected(setup, "host"), expected(setup, "image")
    host, image = codes.get("host.root"), codes.get("image.root")
    report.case(f"{setup.name} root", by_bus.identifier != by_root.identifier and
                host is not None and image is not None and host != image,
                f"the image's root gives {by_root.identifier!r}, the 9p root {by_bus.identifier!r}",
                f"codes {host} and {image}")


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(argv[0]).resolve()
    for program in ("app/machinecode", "issuer/machinecode-decode"):
        if not (build / program).is_file():
            print(f"device_table: {build / program} is missing: build the package or "
                  "release preset first", file=sys.stderr)
            return 2
    for setup in MACHINES:
        check_option_values(setup)
    started = time.monotonic()
    files = machine.boot_files()
    report = Report()
    with tempfile.TemporaryDirectory(prefix="device-table-") as scratch:
        work = Path(scratch)
        tools = build_tools(build, work)
        root_image = work / "root.img"
        make_root_image(tools, root_image)
        # The processors this run may use (taskset narrows them), not the
        # machine's: each machine keeps one busy.
        workers = min(8, len(os.sched_getaffinity(0)))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            futures = [pool.submit(boot, setup, files, tools, work, root_image) for setup in MACHINES]
            boots = [f.result() for f in futures]
    codes = {}
    for b in boots:
        codes[b.setup.name] = check_boot(b, build, report) or {}
        if "image" in b.setup.roots and not b.error:
            check_root_disk(codes[b.setup.name], b.setup, report)
        if len(b.setup.adapters) > 1 and not b.error:
            check_adapter_names(b, report)
    for name in ORDER_DISKS:
        pair = [b for b in boots if b.setup.name.startswith(name + "/")]
        check_order_pair(name, pair, codes, report)
    print(f"device table: {len(MACHINES)} machines in {time.monotonic() - started:.0f} s")
    print(f"{report.passed} passed, {report.failed} failed")
    return 0 if report.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""machinecode under hostile and unlucky use: devices, links and FIFOs as
picture paths, closed and full streams, endless input, other locales,
prompts at a terminal, no /sys. Run by CTest as hostile.machinecode."""

import os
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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

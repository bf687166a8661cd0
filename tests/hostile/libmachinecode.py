#!/usr/bin/env python3
"""libmachinecode as a vendor's program loads it, under hostile and unlucky
use: no /sys. Each call runs in a Python of its own through ctypes, so that
it can run inside a mount namespace. Run by CTest as hostile.libmachinecode."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, main  # noqa: E402

# Calls one entry point and prints its status and the message it left.
CALL = r"""
import ctypes, json, sys
lib = ctypes.CDLL(sys.argv[1])
out = ctypes.create_string_buffer(4096)
message = ctypes.create_string_buffer(4096)
calls = {
    "mc_dialog_identifier": lambda special: lib.mc_dialog_identifier(special, out, 4096, None),
    "mc_machine_code": lambda special: lib.mc_machine_code("张三科技a".encode(), special, out,
                                                           4096, None),
}
status = calls[sys.argv[2]](int(sys.argv[3]))
lib.mc_last_message(message, 4096, None)
print(json.dumps({"status": status, "out": out.value.decode(),
                  "message": message.value.decode()}))
"""

HIDE_SYS = [["mount", "-t", "tmpfs", "none", "/sys"]]
MC_MACHINE_NOT_VISIBLE = 12


@case(root=True)
def a_process_that_cannot_see_the_machine_gets_no_identifier_and_no_code(c):
    for function in ("mc_dialog_identifier", "mc_machine_code"):
        for special in ("0", "1"):
            argv = [sys.executable, "-c", CALL, c.programs["library"], function, special]
            here = json.loads(c.run(argv).out)
            c.check(here["status"] == 0 and here["out"] and not here["message"],
                    f"{function}({special}) with /sys: {here}")
            ran = c.run_in_mount_namespace(HIDE_SYS, argv, mounted={"/sys": "tmpfs"})
            c.expect(ran, 0)
            hidden = json.loads(ran.out)
            c.check(hidden["status"] == MC_MACHINE_NOT_VISIBLE and hidden["out"] == "",
                    f"{function}({special}) without /sys: {hidden}", ran)
            c.check("看不到本机的硬盘和网卡" in hidden["message"]
                    and "/sys/block" in hidden["message"],
                    f"{function}({special}) without /sys: the message {hidden['message']!r}", ran)


# A name as a vendor's program may hand it over: read from a file, pasted.
NAME_CALL = r"""
import ctypes, json, sys
lib = ctypes.CDLL(sys.argv[1])
name = open(sys.argv[2], "rb").read()
needed = ctypes.c_size_t(0)
status = lib.mc_machine_code(name, 0, None, 0, ctypes.byref(needed))
message = ctypes.create_string_buffer(4096)
lib.mc_last_message(message, 4096, None)
print(json.dumps({"status": status, "needed": needed.value,
                  "message": message.value.decode()}))
"""

MC_BUFFER_TOO_SMALL, MC_NAME_TOO_SHORT, MC_NAME_TOO_LONG = 1, 3, 13


@case()
def the_name_rules_of_the_tool_hold_for_the_library(c):
    """The library takes a name by the tool's own rules: one limit of 1 MiB of
    code page 936, and a name that shows nothing is no name."""
    limit = 1 << 20
    cases = [("at the limit", b"a" * limit, MC_BUFFER_TOO_SMALL),
             ("one byte over", b"a" * (limit + 1), MC_NAME_TOO_LONG),
             ("Chinese, one byte over", "张".encode() * (limit // 2) + b"a", MC_NAME_TOO_LONG),
             ("ideographic spaces", "\u3000".encode() * 8, MC_NAME_TOO_SHORT),
             ("zero-width characters only", "\u200b\u2060\ufeff".encode() * 3, MC_NAME_TOO_SHORT)]
    for what, name, status in cases:
        with open(c.path("name"), "wb") as file:
            file.write(name)
        ran = c.run([sys.executable, "-c", NAME_CALL, c.programs["library"], c.path("name")])
        c.expect(ran, 0)
        answer = json.loads(ran.out)
        c.check(answer["status"] == status, f"{what}: {answer}", ran)
        c.check(answer["message"] != "", f"{what}: no message", ran)
        if status == MC_BUFFER_TOO_SMALL:
            c.check(answer["needed"] > 1_300_000, f"{what}: a code of {answer['needed']} bytes", ran)


if __name__ == "__main__":
    main(["library"])

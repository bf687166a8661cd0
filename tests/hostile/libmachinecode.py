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


if __name__ == "__main__":
    main(["library"])

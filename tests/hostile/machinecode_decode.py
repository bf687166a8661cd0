#!/usr/bin/env python3
"""machinecode-decode under hostile and unlucky use: codes run together,
folded or cut short, pictures that claim huge sizes, pipes, endless lines,
closed and full streams. Run by CTest as hostile.machinecode-decode."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import case, main  # noqa: E402


def code_for(c, name):
    ran = c.run([c.programs["machinecode"], "--yes", "--name", name])
    c.expect(ran, 0)
    return ran.out.strip()


@case()
def full_standard_output_fails_the_run(c):
    code = code_for(c, "张三科技a").decode()
    for argv in ([code], ["--json", code], ["--explain", code], ["--help"], ["--version"]):
        with open("/dev/full", "wb") as full:
            ran = c.run([c.programs["decoder"]] + argv, stdout=full)
        c.expect(ran, 11, err_contains=b"standard output")


if __name__ == "__main__":
    main(["machinecode", "decoder"])

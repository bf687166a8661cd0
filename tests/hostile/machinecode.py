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


if __name__ == "__main__":
    main(["machinecode", "decoder"])

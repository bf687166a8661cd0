#!/usr/bin/env python3
"""scripts/test's driver, ended by a signal while a stage's command runs,
ends that command and everything it started, and exits as the signal
says: a CI run that is stopped leaves no build or test machine behind.
Usage: test_driver_signals.py TOOLS_DIR"""

import os
import signal
import subprocess
import sys
import tempfile
import time


def running(pid):
    """Whether PID is a process that still runs (a zombie does not)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def main(tools):
    failures = []
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        with tempfile.TemporaryDirectory() as work:
            marker = os.path.join(work, "pid")
            driver = subprocess.Popen([sys.executable, "-c", f"""
import sys
sys.path.insert(0, {tools!r})
import test
test.stop_on_signals()
test.run("bash", "-c", "sleep 300 & echo $! >{marker}.new && mv {marker}.new {marker}; wait")
"""])
            for _ in range(200):
                if os.path.exists(marker):
                    break
                time.sleep(0.05)
            else:
                driver.kill()
                return print("FAIL: the command never started") or 1
            sleeper = int(open(marker).read())
            driver.send_signal(signum)
            status = driver.wait(timeout=90)
            for _ in range(100):  # the group's end is asked for, then waited on
                if not running(sleeper):
                    break
                time.sleep(0.05)
            name = signal.Signals(signum).name
            if running(sleeper):
                os.kill(sleeper, signal.SIGKILL)
                failures.append(f"{name}: the command's child outlived the driver")
            if status != 128 + signum:
                failures.append(f"{name}: the driver exited {status}, not {128 + signum}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("the driver ends its command's process group on SIGTERM, SIGINT and SIGHUP")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

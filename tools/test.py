"""scripts/test's work: every build and every test, in stages, each timed.

  scripts/test                  every stage, in order; a table of their times
                                at the end
  scripts/test --stage NAME...  those stages alone (each builds the trees it
                                needs); --list names them all

Warnings are errors in every tree built here (their presets' "ci" base).
The run stops at the first stage that fails, and fails too when a stage it
was asked for did not run to its end.

Compilations go through ccache, whose caches live outside the clone
(compiler_cache.py), so that a new clone on the same machine compiles only
what changed.

Two pieces of work start with the run, in the background of the stages,
each in a process group of its own that an early end stops: the test
machine of the 32-bit Windows stage is prepared (its Wine root and prefix
take minutes the first time, then they are cached), and the copy of the
source for the reproducible check is built, given a processor only when no
stage wants it (the gaps of configures and of tests' last minutes, and the
processor that the 32-bit Windows test machine leaves).
"""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import compiler_cache  # noqa: E402  (beside this file)


class StageFailed(Exception):
    pass


def processors():
    """The processors this process may run on, which taskset and cpusets
    narrow (os.cpu_count() counts the machine's)."""
    return len(os.sched_getaffinity(0))


def say(text):
    print(text, flush=True)


def stop_group(process):
    """Ends PROCESS and everything it started (its process group)."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=60)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def run(*argv, env=None, cwd=ROOT):
    """Runs a command, its output the run's; a failure fails the stage. In
    a process group of its own, so that a signal that ends the run ends
    the command and all it started as well."""
    process = subprocess.Popen([str(a) for a in argv], cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL, process_group=0)
    try:
        returncode = process.wait()
    except BaseException:
        stop_group(process)
        raise
    if returncode != 0:
        raise StageFailed(f"{' '.join(map(str, argv))} exited with {returncode}")


def bash(script, env=None):
    run("bash", "-c", f"set -euo pipefail\n{script}", env=env)


def only_when_idle():
    """This process, and what it starts, given a processor only when
    nothing else wants it (SCHED_IDLE; the lowest niceness where that is
    refused)."""
    try:
        os.sched_setscheduler(0, os.SCHED_IDLE, os.sched_param(0))
    except OSError:
        os.nice(19)


class Background:
    """A command in a process group of its own, its output in a log."""

    def __init__(self, argv, log, env=None, idle=False):
        self.log = log
        log.parent.mkdir(parents=True, exist_ok=True)
        with open(log, "wb") as out:
            self.process = subprocess.Popen(
                [str(a) for a in argv], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                stdout=out, stderr=subprocess.STDOUT, start_new_session=True,
                preexec_fn=only_when_idle if idle else None)

    def wait(self):
        return self.process.wait()

    def stop(self):
        stop_group(self.process)


# What a tree is configured with here beyond its preset. The dev tree goes
# without the GoogleTest programs, which the sanitizer tree runs with every
# assertion and more: it is there for the tests that need the programs
# unsanitized.
CONFIGURE_OPTIONS = {"dev": ["-DMACHINECODE_UNIT_TESTS=OFF"]}


class Run:
    """What the stages share: the processors, the environment of every
    build, and the background work."""

    def __init__(self, whole):
        self.whole = whole
        self.jobs = processors()
        self.env = compiler_cache.clone_environment(dict(os.environ), ROOT)
        self.machine_prepare = None
        self.copy_build = None
        self.copy_folder = None

    def preset(self, name, test=True, targets=()):
        """Configures and builds a preset's tree, then runs its tests."""
        run("cmake", "--preset", name, *CONFIGURE_OPTIONS.get(name, []), env=self.env)
        build = ["cmake", "--build", "--preset", name, "-j", self.jobs]
        if targets:
            build += ["--target", *targets]
        run(*build, env=self.env)
        if test:
            run("ctest", "--preset", name, "-j", self.jobs, env=self.env)

    def start_machine_prepare(self):
        self.machine_prepare = Background(
            ["python3", "tests/vm/windows32.py", "prepare"], ROOT / "build/windows32-machine.log",
            env=self.env)

    def start_copy_build(self):
        # Through the copies' own cache: an object of this clone's would
        # hide a path of this folder in it.
        self.copy_folder = Path(tempfile.mkdtemp(prefix="machinecode-reproduce."))
        env = compiler_cache.copy_environment(dict(os.environ), self.copy_folder)
        self.copy_build = Background(
            ["scripts/package", "--part", f"--copy-to={self.copy_folder}"],
            ROOT / "build/reproduce.log", env=env, idle=True)

    def stop(self):
        for work in (self.machine_prepare, self.copy_build):
            if work:
                work.stop()
        if self.copy_folder:
            shutil.rmtree(self.copy_folder, ignore_errors=True)


# ---------------------------------------------------------------------------
# The stages, in the order of a whole run.


def stage_dev(r):
    """The debug build's tests that need its programs unsanitized: every
    road under memcheck, the hostile cases, the Qt window under Xvfb, the
    C library from C, Python and CMake, this machine's own sources."""
    r.preset("dev")


def stage_sanitize(r):
    """The debug build under AddressSanitizer and
    UndefinedBehaviorSanitizer: the GoogleTest programs (the Qt window
    offscreen among them) and the tests of the programs whole."""
    r.preset("sanitize")


def stage_device_table(r):
    """The programs as packaged (release flags, hardened) against the
    kernel's own disk and network drivers, in test machines under QEMU."""
    # The packages stage builds this tree again, from its objects in the
    # compiler cache.
    r.preset("package", test=False)
    run("python3", "tests/vm/device_table.py", "build/package", env=r.env)


def stage_fuzz(r):
    """Each fuzz target long enough to run every seed and regression input
    and to mutate them a little; scripts/fuzz with a longer time is the
    real search."""
    run("scripts/fuzz", "10", env=r.env)


def stage_linux32(r):
    """The core as 32-bit Linux programs under qemu-i386."""
    r.preset("linux32")


def stage_arm64(r):
    """The Linux programs for arm64 under qemu-aarch64."""
    r.preset("arm64")


def stage_windows32_built(r):
    """The 32-bit Windows programs, checked as built (they run in the test
    machine of the windows32-machine stage)."""
    qt_window_pictures(r)
    r.preset("windows32")


def stage_bench(r):
    """The benchmark, built and not run, so that a change to the encoder
    that breaks it shows here and not at the next scripts/bench."""
    r.preset("bench", test=False)


# Wine with the settings of wine-env.sh and the build tree's prefix, made
# where it is missing.
WINE_PREFIX = """
unset WINEPREFIX
source cmake/wine-env.sh
[[ -d "$WINEPREFIX" ]] || wineboot -i </dev/null >/dev/null 2>&1
"""

# Its server started first, so that no test waits on it.
START_WINE = WINE_PREFIX + """
wineserver -w  # until a server left by an earlier run is gone
wine_start_server "$wine_server_linger"
wine wineboot </dev/null >/dev/null 2>&1
"""


def qt_window_pictures(r):
    """The pictures of the real QR window that the dev build's Qt window
    test leaves, which the Windows decoder's tests read: made when a stage
    runs without the dev stage before it."""
    if (ROOT / "build/dev/screenshots-qt/qr-window.png").is_file():
        return
    r.preset("dev", test=False)
    run("ctest", "--preset", "dev", "-R", "^app\\.QtWindowUnderXvfb$", env=r.env)


def stage_windows(r):
    """The 64-bit Windows programs, cross-built with mingw-w64, and their
    tests under Wine."""
    qt_window_pictures(r)
    r.preset("windows", test=False)
    bash(START_WINE + f'ctest --preset windows -j {r.jobs}', env=r.env)


# The window program's Wine server is its own, started on the test's
# display: a server that a program without a display started (the windows
# stage's) keeps a desktop that shows no window.
START_WINE_ON_A_DISPLAY = WINE_PREFIX + """
wineserver -k 2>/dev/null || true
wineserver -w
"""


def stage_windows_gui(r):
    """MachineCode.exe driven under Xvfb and Wine, its screenshots read back."""
    r.preset("windows", test=False, targets=["MachineCode"])
    r.preset("dev", test=False, targets=["machinecode-decode"])
    bash(START_WINE_ON_A_DISPLAY + "bash tests/app/gui_acceptance.sh "
         "build/windows/app/MachineCode.exe build/dev/issuer/machinecode-decode "
         "build/windows/screenshots", env=r.env)


def stage_windows32_machine(r):
    """The 32-bit Windows programs' tests under 32-bit Wine in a test
    machine (this kernel runs no 32-bit code), and the 64-bit
    machinecode.exe against the 32-bit one."""
    qt_window_pictures(r)
    r.preset("windows32", test=False)
    r.preset("windows", test=False)
    if r.machine_prepare is None:
        r.start_machine_prepare()
    prepared = r.machine_prepare.wait()
    say(r.machine_prepare.log.read_text(errors="replace"))
    r.machine_prepare = None
    if prepared != 0:
        raise StageFailed("the test machine could not be prepared")
    run("python3", "tests/vm/windows32.py", "run", "build/windows32", "build/windows", env=r.env)


def stage_packages(r):
    """Every package built; the zip and the amd64 ones compared byte for
    byte with the copy's, then the amd64 ones installed, run and removed."""
    if r.copy_build is None:
        r.start_copy_build()
    copied = r.copy_build.wait()
    r.copy_build = None
    if copied != 0:
        say((ROOT / "build/reproduce.log").read_text(errors="replace"))
        raise StageFailed("the copy's packages were not built")
    run("scripts/package", "--check-reproducible=part", f"--against={r.copy_folder}", env=r.env)
    run("bash", "tests/build/installed_packages.sh", "build/packages", "tests/lib/c_api_test.c",
        env=r.env)


@dataclass
class Stage:
    name: str
    function: object


STAGES = [
    Stage("dev", stage_dev),
    Stage("sanitize", stage_sanitize),
    Stage("device-table", stage_device_table),
    Stage("fuzz", stage_fuzz),
    Stage("linux32", stage_linux32),
    Stage("arm64", stage_arm64),
    Stage("windows32-built", stage_windows32_built),
    Stage("bench", stage_bench),
    Stage("windows", stage_windows),
    Stage("windows-gui", stage_windows_gui),
    Stage("windows32-machine", stage_windows32_machine),
    Stage("packages", stage_packages),
]


def stop_on_signals():
    """A signal ends the run as a failure: the command it runs and the
    background work are stopped on the way out."""
    def stop_on(signum, _frame):
        raise SystemExit(128 + signum)
    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(signum, stop_on)


def minutes(seconds):
    return f"{int(seconds // 60)}:{int(seconds % 60):02d}"


def table(stages, times, outcome, started):
    """Each stage's time and outcome, the whole run's, and its processor
    time (every process it waited for, the test machines' included)."""
    say("\n== stage times")
    say(f"{'stage':<20} {'min:s':>7}  outcome")
    for stage in stages:
        shown = minutes(times[stage.name]) if stage.name in times else "-"
        say(f"{stage.name:<20} {shown:>7}  {outcome.get(stage.name, 'not run')}")
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    say(f"{'whole run':<20} {minutes(time.monotonic() - started):>7}  "
        f"on {processors()} processors, {minutes(used.ru_utime + used.ru_stime)} of processor time")


def main(argv):
    parser = argparse.ArgumentParser(prog="scripts/test", description=__doc__.split("\n\n")[0])
    parser.add_argument("--stage", action="append", metavar="NAME",
                        choices=[s.name for s in STAGES], help="run this stage alone (repeatable)")
    parser.add_argument("--list", action="store_true", help="name the stages and what each runs")
    options = parser.parse_args(argv)
    if options.list:
        for stage in STAGES:
            say(f"{stage.name:<20} {' '.join(stage.function.__doc__.split())}")
        return 0
    chosen = [s for s in STAGES if not options.stage or s.name in options.stage]

    stop_on_signals()

    started = time.monotonic()
    r = Run(whole=not options.stage)
    (ROOT / "build").mkdir(exist_ok=True)
    times, outcome = {}, {}
    try:
        if r.whole:
            r.start_machine_prepare()
            r.start_copy_build()
        for stage in chosen:
            say(f"== {stage.name}")
            began = time.monotonic()
            outcome[stage.name] = "failed"
            try:
                stage.function(r)
            except StageFailed as failure:
                say(f"FAIL: {stage.name}: {failure}")
                return 1
            finally:
                times[stage.name] = time.monotonic() - began
            outcome[stage.name] = "passed"
            say(f"== {stage.name}: passed in {minutes(times[stage.name])}")
    finally:
        r.stop()
        table(chosen, times, outcome, started)
    missing = [s.name for s in chosen if outcome.get(s.name) != "passed"]
    if missing:
        say(f"FAIL: stages that did not run to their end: {', '.join(missing)}")
        return 1
    say("== all tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

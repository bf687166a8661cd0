"""The hostile cases' runner: each case runs the real programs as a user
would, and checks the exit code, what reached each stream, the files
afterwards and the peak memory of every program it ran.

A case is a function taking a `Case` and registered with @case; its
checks fail the case with a message, and the run goes on with the next.
`main()` runs every case (or those named on the command line after the
options) and exits 1 if any failed.

A case marked `namespace=True` may change devices and mounts: it runs as
root in a private mount namespace of its own (`unshare -m --propagation
private`, the script started again for that case alone), on a tmpfs /dev
that holds its own device nodes, so that nothing on the machine changes.
The script checks in /proc/self/mountinfo that /dev is that tmpfs, in a
namespace other than its caller's, before the case runs, and stops
otherwise.
"""

import argparse
import atexit
import dataclasses
import glob
import os
import re
import secrets
import select
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import types

DEFAULT_CEILING_MB = 256
GNU_TIME = "/usr/bin/time"


class _Measured:
    """A program run under GNU time, which forks it from a small process of
    its own: the peak memory it reports is the program's. A child forked
    from the runner directly would count the runner's memory at the fork."""

    def __init__(self, argv):
        descriptor, self.report = tempfile.mkstemp(prefix="hostile-time-")
        os.close(descriptor)
        self.argv = [GNU_TIME, "-f", "%M", "-o", self.report, "--"] + list(argv)

    def result(self, status):
        """The program's exit code (negative for a signal, as
        os.waitstatus_to_exitcode gives it) and its peak memory in MB."""
        with open(self.report) as report:
            lines = report.read().splitlines()
        os.unlink(self.report)
        rc = os.waitstatus_to_exitcode(status)
        for line in lines:
            signalled = re.match(r"Command terminated by signal (\d+)", line)
            if signalled:
                rc = -int(signalled.group(1))
        peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
        return rc, peak_kb / 1024

# The private /dev of a namespace case: device nodes (name, major, minor)
# and the links that name a process's own descriptors.
PRIVATE_DEVICES = (("null", 1, 3), ("zero", 1, 5), ("full", 1, 7), ("urandom", 1, 9))
PRIVATE_DEVICE_LINKS = (("stdin", "/proc/self/fd/0"), ("stdout", "/proc/self/fd/1"),
                        ("stderr", "/proc/self/fd/2"), ("fd", "/proc/self/fd"))


@dataclasses.dataclass
class Ran:
    argv: list
    rc: int
    out: bytes
    err: bytes
    peak_mb: float

    def text(self):
        return (f"{self.argv!r}: exit {self.rc}, peak {self.peak_mb:.0f} MB\n"
                f"  stdout: {self.out[:400]!r}\n  stderr: {self.err[:400]!r}")


class CaseFailed(Exception):
    pass


class Case:
    """What a case function gets: the programs, a folder of its own, and
    `run`, which holds every program it starts to the case's ceiling."""

    def __init__(self, name, programs, folder, ceiling_mb, in_namespace=False):
        self.name = name
        self.programs = programs
        self.folder = folder
        self.ceiling_mb = ceiling_mb
        self.in_namespace = in_namespace
        self.mounts = []

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def run(self, argv, stdin=b"", env=None, timeout=120, stdout=None, stderr=None,
            pass_fds=(), cwd=None):
        """Runs `argv` to its end. `stdin` is bytes to feed (b"" for an
        empty stream), an open file or descriptor, or None to inherit;
        `stdout`/`stderr` None to capture, else a file or descriptor to hand
        over. The peak memory is the program's own, as GNU time reports it."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        # Bytes, or a generator of byte chunks (input fed to the pipe that is
        # never held whole). A file is an iterator too, of lines, but it is
        # handed over as it is: /dev/zero has no end of line.
        feed = stdin if isinstance(stdin, (bytes, bytearray, types.GeneratorType)) else None
        measured = _Measured(argv)
        process = subprocess.Popen(
            measured.argv, stdin=subprocess.PIPE if feed is not None else stdin,
            stdout=subprocess.PIPE if stdout is None else stdout,
            stderr=subprocess.PIPE if stderr is None else stderr,
            env=full_env, pass_fds=pass_fds, cwd=cwd, start_new_session=True)
        captured = {}

        def drain(name, stream):
            captured[name] = stream.read()

        threads = []
        for name in ("stdout", "stderr"):
            stream = getattr(process, name)
            if stream is not None:
                threads.append(threading.Thread(target=drain, args=(name, stream)))
        if feed is not None:
            def push():
                try:
                    for chunk in [feed] if isinstance(feed, (bytes, bytearray)) else feed:
                        process.stdin.write(chunk)
                except BrokenPipeError:
                    pass
                finally:
                    try:
                        process.stdin.close()
                    except BrokenPipeError:
                        pass
            threads.append(threading.Thread(target=push))
        for thread in threads:
            thread.start()
        timer = threading.Timer(timeout, lambda: os.killpg(process.pid, 9))
        timer.start()
        try:
            _, status, _ = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        for thread in threads:
            thread.join()
        process.returncode, peak_mb = measured.result(status)
        ran = Ran(list(argv), process.returncode, captured.get("stdout", b""),
                  captured.get("stderr", b""), peak_mb)
        if ran.peak_mb > self.ceiling_mb:
            raise CaseFailed(f"peak memory {ran.peak_mb:.0f} MB over the case's ceiling of "
                             f"{self.ceiling_mb} MB\n{ran.text()}")
        return ran

    def spawn(self, argv, stdin=subprocess.PIPE, env=None):
        """Starts `argv` with pipes to talk to while it runs (a terminal-like
        stream: write, read what came back, write more); `finish` ends it."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        measured = _Measured(argv)
        process = subprocess.Popen(measured.argv, stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=full_env, start_new_session=True)
        process.measured, process.program_argv = measured, list(argv)
        return process

    def read_until(self, process, wanted, timeout=10, stream="stdout"):
        """What `process` wrote to `stream` ("stdout" or "stderr") until
        `wanted` was among it, or until `timeout` seconds passed (then the
        case fails)."""
        pipe = getattr(process, stream)
        got = b""
        deadline = time.monotonic() + timeout
        while wanted not in got:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([pipe], [], [], max(left, 0))
            if not ready:
                os.killpg(process.pid, 9)
                raise CaseFailed(f"{wanted!r} did not come within {timeout} s; came: {got[:400]!r}")
            chunk = os.read(pipe.fileno(), 65536)
            if not chunk:
                raise CaseFailed(f"standard output ended without {wanted!r}; came: {got[:400]!r}")
            got += chunk
        return got

    def finish(self, process, before=b"", timeout=120):
        """Waits for a process from `spawn` (its standard input closed by the
        caller or here) and returns its run like `run`, standard output
        starting with `before`, what was read of it already."""
        if process.stdin and not process.stdin.closed:
            process.stdin.close()
        timer = threading.Timer(timeout, lambda: os.killpg(process.pid, 9))
        timer.start()
        try:
            out = process.stdout.read()
            err = process.stderr.read()
            _, status, _ = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        process.returncode, peak_mb = process.measured.result(status)
        ran = Ran(process.program_argv, process.returncode, before + out, err, peak_mb)
        if ran.peak_mb > self.ceiling_mb:
            raise CaseFailed(f"peak memory {ran.peak_mb:.0f} MB over the case's ceiling of "
                             f"{self.ceiling_mb} MB\n{ran.text()}")
        return ran

    def run_in_mount_namespace(self, setup, argv, mounted=None, **kwargs):
        """Runs `argv` as `run` does, but as root inside a private mount
        namespace of its own (`unshare -m --propagation private`), after
        `setup` has run there: a shell script (whose redirections with exec
        then hold for `argv`), or a list of argument lists run in order
        (e.g. [["mount", "-t", "tmpfs", "none", "/sys"]]); every command of
        it must succeed. `mounted` maps paths to the file system type each
        must have then (e.g. {"/sys": "tmpfs"}; None for any type). The
        namespace is checked to be another than this script's before the
        setup runs, and each path to be a mount point of its type before
        `argv` starts; the case stops otherwise, so that nothing outside the
        namespace is ever touched or trusted."""
        own_namespace = os.readlink("/proc/self/ns/mnt")
        lines = [f'[ "$(readlink /proc/self/ns/mnt)" != {shlex.quote(own_namespace)} ] '
                 "|| exit 121",
                 "set -eE", "trap 'exit 122' ERR"]
        lines += [setup] if isinstance(setup, str) else [shlex.join(command) for command in setup]
        for path, fstype in (mounted or {}).items():
            lines.append(f"mountpoint -q {shlex.quote(path)} || exit 123")
            if fstype is not None:
                lines.append(f'[ "$(stat -f -c %T {shlex.quote(path)})" = '
                             f'{shlex.quote(fstype)} ] || exit 123')
        lines += ["trap - ERR", "set +eE", "exec " + shlex.join(argv)]
        ran = self.run(["unshare", "-m", "--propagation", "private", "bash", "-c",
                        "\n".join(lines)], **kwargs)
        ran.argv = list(argv)
        reasons = {121: "the mount namespace is this script's own",
                   122: "a setup command failed", 123: "a mount is not in place"}
        self.check(ran.rc not in reasons,
                   f"stopped before the program ran: {reasons.get(ran.rc)} "
                   f"(setup {setup!r}, mounts {mounted!r})", ran)
        return ran

    def run_in_terminal(self, argv, answers=(), env=None, timeout=60, stdout=None,
                        answer_timeout=10):
        """Runs `argv` with a pseudo-terminal as its standard input and
        standard error, as a user at a terminal would, and standard output a
        pipe (or `stdout`, a file or descriptor), so that what it holds can
        be checked apart from the screen. `answers` is a list of
        (shown, typed) pairs: waits until the screen shows the bytes `shown`
        after what the previous answer waited for (None: at once), then
        types the bytes `typed` (b"\\x04" is Ctrl+D). A screen that does
        not show what is waited for within `answer_timeout` seconds fails
        the case. Returns a Ran whose `err` is the whole screen, echo of
        what was typed included."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        master, slave = os.openpty()
        measured = _Measured(argv)
        process = subprocess.Popen(
            measured.argv, stdin=slave, stderr=slave,
            stdout=subprocess.PIPE if stdout is None else stdout,
            env=full_env, start_new_session=True)
        os.close(slave)
        screen = bytearray()
        captured = {}
        shown = threading.Condition()

        def read_screen():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO once the program's side is closed
                    chunk = b""
                with shown:
                    if not chunk:
                        shown.notify_all()
                        return
                    screen.extend(chunk)
                    shown.notify_all()

        threads = [threading.Thread(target=read_screen)]
        if process.stdout is not None:
            threads.append(threading.Thread(
                target=lambda: captured.__setitem__("stdout", process.stdout.read())))
        for thread in threads:
            thread.start()
        timer = threading.Timer(timeout, lambda: os.killpg(process.pid, 9))
        timer.start()
        failure = None
        try:
            seen = 0
            for waited, typed in answers:
                if waited is not None:
                    deadline = time.monotonic() + answer_timeout
                    with shown:
                        while screen.find(waited, seen) < 0 and time.monotonic() < deadline:
                            shown.wait(0.1)
                        at = screen.find(waited, seen)
                    if at < 0:
                        failure = (f"the terminal did not show {waited!r} within "
                                   f"{answer_timeout} s")
                        os.killpg(process.pid, 9)
                        break
                    seen = at + len(waited)
                # A paste arrives in pieces, as a terminal emulator sends it.
                for start in range(0, len(typed), 1024):
                    os.write(master, typed[start:start + 1024])
                    time.sleep(0.01)
            _, status, _ = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        for thread in threads:
            thread.join(10)
        os.close(master)
        rc, peak_mb = measured.result(status)
        ran = Ran(list(argv), rc, captured.get("stdout", b""), bytes(screen), peak_mb)
        if failure:
            raise CaseFailed(failure + "\n" + ran.text())
        if ran.peak_mb > self.ceiling_mb:
            raise CaseFailed(f"peak memory {ran.peak_mb:.0f} MB over the case's ceiling of "
                             f"{self.ceiling_mb} MB\n{ran.text()}")
        return ran

    def mount_tmpfs(self, path, size_kb, read_only=False):
        """A tmpfs of `size_kb` at `path` (made if missing), for a full disk
        or a read-only folder; only in a namespace case, where it goes with
        the namespace. Returns `path`."""
        self.check(self.in_namespace, "mount_tmpfs outside a namespace case")
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kb}k", "hostile-tmpfs", path],
                       check=True)
        self.mounts.append(path)
        if read_only:
            subprocess.run(["mount", "-o", "remount,ro", path], check=True)
        return path

    def unmount_all(self):
        """Its folder can go only once the mounts inside it have."""
        for path in reversed(self.mounts):
            subprocess.run(["umount", "-l", path], check=False)
        self.mounts.clear()

    def check(self, condition, message, ran=None):
        if not condition:
            raise CaseFailed(message + ("\n" + ran.text() if ran is not None else ""))

    def expect(self, ran, rc, out=None, out_contains=None, err_contains=None, err_empty=None):
        """The usual checks of one run: the exit code, standard output exactly
        or a part of it, a part of standard error."""
        self.check(ran.rc == rc, f"exit code {ran.rc}, expected {rc}", ran)
        if out is not None:
            self.check(ran.out == out, f"standard output is not {out[:200]!r}", ran)
        for part in [out_contains] if isinstance(out_contains, bytes) else (out_contains or []):
            self.check(part in ran.out, f"standard output lacks {part!r}", ran)
        for part in [err_contains] if isinstance(err_contains, bytes) else (err_contains or []):
            self.check(part in ran.err, f"standard error lacks {part!r}", ran)
        if err_empty:
            self.check(ran.err == b"", "standard error is not empty", ran)


_cases = []
_locales = {}


def generated_locale(name):
    """The folder (for LOCPATH) holding the locale `name`, e.g.
    "zh_CN.GB18030", generated with localedef into a folder of the run's
    own, once a run."""
    if name not in _locales:
        folder = tempfile.mkdtemp(prefix="hostile-locale-")
        atexit.register(shutil.rmtree, folder, True)
        source, charmap = name.split(".")
        subprocess.run(["localedef", "-i", source, "-f", charmap, os.path.join(folder, name)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _locales[name] = folder
    return _locales[name]


def gconv_folder():
    """glibc's folder of iconv modules, where its gconv-modules file is."""
    found = glob.glob("/usr/lib/*/gconv/gconv-modules") + glob.glob("/usr/lib*/gconv/gconv-modules")
    arch = os.uname().machine
    found.sort(key=lambda path: arch not in path)
    if not found:
        raise CaseFailed("no gconv-modules file found")
    return os.path.dirname(found[0])


def case(ceiling_mb=DEFAULT_CEILING_MB, root=False, namespace=False):
    """Registers a case. `root`: the case needs root (it is reported as
    skipped otherwise, never as passed). `namespace`: it runs in a private
    mount namespace on a /dev of its own (see above); implies root."""
    def register(function):
        _cases.append((function.__name__, function, ceiling_mb, root or namespace, namespace))
        return function
    return register


def _mount_point_of(path):
    """The last mount of /proc/self/mountinfo at `path`: (fstype, source)."""
    found = None
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            fields = line.split()
            separator = fields.index("-")
            if fields[4] == path:
                found = (fields[separator + 1], fields[separator + 2])
    return found


def _make_private_dev():
    """Mounts a tmpfs of its own on /dev, with its own nodes, and checks that
    /dev is now that tmpfs in a namespace other than the caller's. Exits 1,
    having touched nothing else, where any of it does not hold."""
    parent_namespace = os.environ.get("HOSTILE_PARENT_MOUNT_NAMESPACE")
    if not parent_namespace or os.readlink("/proc/self/ns/mnt") == parent_namespace:
        print("STOP: not in a mount namespace of its own; no device case runs", flush=True)
        sys.exit(1)
    tag = "hostile-dev-" + secrets.token_hex(6)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=755", tag, "/dev"], check=True)
    if _mount_point_of("/dev") != ("tmpfs", tag):
        print(f"STOP: /dev is not the tmpfs {tag} just mounted: {_mount_point_of('/dev')}",
              flush=True)
        sys.exit(1)
    for name, major, minor in PRIVATE_DEVICES:
        os.mknod("/dev/" + name, 0o666 | stat.S_IFCHR, os.makedev(major, minor))
        os.chmod("/dev/" + name, 0o666)
    for name, target in PRIVATE_DEVICE_LINKS:
        os.symlink(target, "/dev/" + name)


def _run_in_namespace(name, program_names, programs):
    """Runs the case `name` in the script started again under unshare; its
    lines go straight to this script's output. True if it passed."""
    argv = ["unshare", "-m", "--propagation", "private", sys.executable,
            os.path.abspath(sys.argv[0]), "--in-namespace"]
    for program in program_names:
        argv += ["--" + program, programs[program]]
    env = dict(os.environ, HOSTILE_PARENT_MOUNT_NAMESPACE=os.readlink("/proc/self/ns/mnt"))
    sys.stdout.flush()
    return subprocess.run(argv + [name], env=env).returncode == 0


def main(program_names):
    """`program_names`: the options that name the programs, e.g.
    ["machinecode", "decoder"]."""
    parser = argparse.ArgumentParser()
    for name in program_names:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    programs = {name: os.path.abspath(getattr(args, name)) for name in program_names}
    if args.in_namespace:
        _make_private_dev()
    failed, skipped = [], []
    for name, function, ceiling_mb, needs_root, namespace in _cases:
        if args.cases and name not in args.cases:
            continue
        if needs_root and os.geteuid() != 0:
            skipped.append(name)
            print(f"SKIP {name} (needs root)", flush=True)
            continue
        if namespace and not args.in_namespace:
            if not _run_in_namespace(name, program_names, programs):
                failed.append(name)
            continue
        with tempfile.TemporaryDirectory(prefix="hostile-") as folder:
            c = Case(name, programs, folder, ceiling_mb, args.in_namespace)
            try:
                try:
                    function(c)
                finally:
                    c.unmount_all()
                print(f"ok   {name}", flush=True)
            except CaseFailed as e:
                failed.append(name)
                print(f"FAIL {name}: {e}", flush=True)
            except Exception:
                failed.append(name)
                print(f"FAIL {name}:\n{traceback.format_exc()}", flush=True)
    if failed:
        print(f"{len(failed)} failed: {' '.join(failed)}")
        sys.exit(1)
    print("all passed" + (f" ({len(skipped)} skipped)" if skipped else ""))

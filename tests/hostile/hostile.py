"""The hostile cases' runner: each case runs the real programs as a user
would, and checks the exit code, what reached each stream, the files
afterwards and the peak memory of every program it ran.

A case is a function taking a `Case` and registered with @case; its
checks fail the case with a message, and the run goes on with the next.
`main()` runs every case (or those named on the command line after the
options) and exits 1 if any failed.
"""

import argparse
import dataclasses
import os
import subprocess
import sys
import tempfile
import threading
import time
import traceback

DEFAULT_CEILING_MB = 256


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

    def __init__(self, name, programs, folder, ceiling_mb):
        self.name = name
        self.programs = programs
        self.folder = folder
        self.ceiling_mb = ceiling_mb

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def run(self, argv, stdin=b"", env=None, timeout=120, stdout=None, stderr=None,
            pass_fds=(), cwd=None):
        """Runs `argv` to its end. `stdin` is bytes to feed (b"" for an
        empty stream), an open file or descriptor, or None to inherit;
        `stdout`/`stderr` None to capture, else a file or descriptor to hand
        over. The peak memory is the child's own, from wait4."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        # Bytes, or an iterator of byte chunks (a generator feeding the pipe
        # input that is never held whole).
        feed = stdin if isinstance(stdin, (bytes, bytearray)) or hasattr(stdin, "__next__") else None
        process = subprocess.Popen(
            argv, stdin=subprocess.PIPE if feed is not None else stdin,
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
            _, status, usage = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        for thread in threads:
            thread.join()
        process.returncode = os.waitstatus_to_exitcode(status)
        ran = Ran(list(argv), process.returncode, captured.get("stdout", b""),
                  captured.get("stderr", b""), usage.ru_maxrss / 1024)
        if ran.peak_mb > self.ceiling_mb:
            raise CaseFailed(f"peak memory {ran.peak_mb:.0f} MB over the case's ceiling of "
                             f"{self.ceiling_mb} MB\n{ran.text()}")
        return ran

    def spawn(self, argv, stdin=subprocess.PIPE, env=None):
        """Starts `argv` with pipes to talk to while it runs (a terminal-like
        stream: write, read what came back, write more); `finish` ends it."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        return subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=full_env, start_new_session=True)

    def read_until(self, process, wanted, timeout=10):
        """What `process` wrote to standard output until `wanted` was among
        it, or until `timeout` seconds passed (then the case fails)."""
        import select
        got = b""
        deadline = time.monotonic() + timeout
        while wanted not in got:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([process.stdout], [], [], max(left, 0))
            if not ready:
                os.killpg(process.pid, 9)
                raise CaseFailed(f"{wanted!r} did not come within {timeout} s; came: {got[:400]!r}")
            chunk = os.read(process.stdout.fileno(), 65536)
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
            _, status, usage = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        ran = Ran(list(process.args), process.returncode, before + out, err,
                  usage.ru_maxrss / 1024)
        if ran.peak_mb > self.ceiling_mb:
            raise CaseFailed(f"peak memory {ran.peak_mb:.0f} MB over the case's ceiling of "
                             f"{self.ceiling_mb} MB\n{ran.text()}")
        return ran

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


def case(ceiling_mb=DEFAULT_CEILING_MB, root=False):
    """Registers a case. `root`: the case needs root (it is reported as
    skipped otherwise, never as passed)."""
    def register(function):
        _cases.append((function.__name__, function, ceiling_mb, root))
        return function
    return register


def main(program_names):
    """`program_names`: the options that name the programs, e.g.
    ["machinecode", "decoder"]."""
    parser = argparse.ArgumentParser()
    for name in program_names:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    programs = {name: os.path.abspath(getattr(args, name)) for name in program_names}
    failed, skipped = [], []
    for name, function, ceiling_mb, needs_root in _cases:
        if args.cases and name not in args.cases:
            continue
        if needs_root and os.geteuid() != 0:
            skipped.append(name)
            print(f"SKIP {name} (needs root)", flush=True)
            continue
        with tempfile.TemporaryDirectory(prefix="hostile-") as folder:
            try:
                function(Case(name, programs, folder, ceiling_mb))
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

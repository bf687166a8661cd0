"""Builds every package into build/packages/ and prints their paths:
  machinecode_<version>-1_{amd64,arm64}.deb         the customer's programs
  machinecode-issuer_<version>-1_{amd64,arm64}.deb  the vendor's decoder and signer
  MachineCode-<version>-windows.zip                 the Windows programs, and
                                                    libmachinecode's SDK in sdk\\
The .deb packages take their dependencies from the libraries the programs
link (dpkg-shlibdeps) and must pass Lintian; the zip holds the 32-bit
programs (the ones to hand out), the 64-bit ones in x64\\, and a read-me.
  SHA256SUMS                                        their checksums
The builds talk only when they fail.

The same commit gives the same bytes in any folder, on any day (see
docs/packages.md). Run through scripts/package:
  scripts/package [--part] [--unsigned] [--check-reproducible[=part] [--against=DIR]]
  scripts/package [--part] --copy-to=DIR
Options:
  --part                       only the zip and the amd64 packages
  --check-reproducible[=part]  after building, builds the same source again
                               in another folder (all of it, or the part)
                               and compares the checksums; where files
                               differ, diffoscope says why, and the run fails
  --unsigned                   signs no Windows program, whatever
                               branding.cmake sets
  --copy-to=DIR                builds nothing here: copies the source into
                               the new folder DIR/another/source and builds
                               it there, unsigned (all of it, or with
                               --part the part)
  --against=DIR                with --check-reproducible, compares with the
                               copy that --copy-to=DIR built before, rather
                               than build one (so that a caller can build
                               the copy while it does other work)
"""

import contextlib
import dataclasses
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

USAGE = (
    "usage: scripts/package [--part] [--unsigned] [--check-reproducible[=part] [--against=DIR]]\n"
    "   or: scripts/package [--part] --copy-to=DIR\n"
)
# Where the packages go, from the top of the tree.
OUT = "build/packages"
# Every file and folder made here and by the builds; the zip keeps the modes.
UMASK = 0o022
WINDOWS_TARGETS = ["MachineCode", "machinecode", "machinecode_shared", "machinecode-issue",
                   "machinecode-decode"]


# ---------------------------------------------------------------- output

def show(data):
    """Writes bytes to standard error as they are."""
    sys.stderr.buffer.write(data)
    sys.stderr.buffer.flush()


def say(text):
    """Writes one line to standard error; names keep their bytes."""
    show(os.fsencode(text) + b"\n")


def fail(text, status=1):
    """Says what went wrong, as package: TEXT, and stops with STATUS."""
    say("package: " + text)
    raise SystemExit(status)


def usage():
    show(USAGE.encode())
    raise SystemExit(2)


def by_bytes(names):
    """NAMES sorted as sort(1) sorts them in the C.UTF-8 locale."""
    return sorted(names, key=os.fsencode)


def lines_of(data):
    """The lines of DATA as grep and sed see them: a last line without its
    newline still counts."""
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return lines


# ---------------------------------------------------------------- commands

def shell_status(returncode):
    """A child's status as a shell gives it: 128 + N for a signal N."""
    return 128 - returncode if returncode < 0 else returncode


def environment_in(cwd):
    """The environment for a command run in CWD: PWD tells where it is, as
    a shell's cd would have; None (ours) where CWD is None."""
    return None if cwd is None else dict(os.environ, PWD=os.path.abspath(cwd))


def say_unstartable(command, error, stderr):
    """Says that COMMAND could not be started, where its errors would go."""
    message = os.fsencode(f"package: {command[0]}: {error.strerror}\n")
    if stderr is None:
        show(message)
    elif hasattr(stderr, "write"):
        stderr.write(message)


def run(command, *, cwd=None, stdout=None, stderr=None, input=None):
    """Runs COMMAND (a list) and gives its status; 127 where it cannot be
    started."""
    try:
        finished = subprocess.run(command, cwd=cwd, env=environment_in(cwd), stdout=stdout,
                                  stderr=stderr, input=input, check=False)
    except OSError as error:
        say_unstartable(command, error, stderr)
        return 127
    return shell_status(finished.returncode)


def captured(command, *, cwd=None, stderr=None):
    """COMMAND's status and all its standard output."""
    try:
        finished = subprocess.run(command, cwd=cwd, env=environment_in(cwd),
                                  stdout=subprocess.PIPE, stderr=stderr, check=False)
    except OSError as error:
        say_unstartable(command, error, stderr)
        return 127, b""
    return shell_status(finished.returncode), finished.stdout


def substituted(command, *, cwd=None, stderr=None):
    """COMMAND's status and standard output without its last newlines, as
    a shell's $(...) takes it."""
    status, output = captured(command, cwd=cwd, stderr=stderr)
    return status, output.rstrip(b"\n")


def must(status):
    """Stops the run with a step's STATUS where the step failed."""
    if status != 0:
        raise SystemExit(status)


class Quietly:
    """Runs commands with their output in one log, shown only when one of
    them fails, and then the run stops."""

    def __init__(self, log_path):
        self.log_path = log_path

    def __call__(self, command, *, cwd=None, input=None):
        with open(self.log_path, "wb") as log:
            status = run(command, cwd=cwd, stdout=log, stderr=log, input=input)
        if status != 0:
            self.show_log()
            fail("failed: " + " ".join(command))

    def show_log(self):
        with open(self.log_path, "rb") as log:
            show(log.read())


# ---------------------------------------------------------------- files

def copy_file(source, target):
    """cp SOURCE TARGET without -p: the source's mode less the umask."""
    mode = os.stat(source).st_mode & 0o777
    with open(source, "rb") as reader, \
         open(target, "wb", opener=lambda path, flags: os.open(path, flags, mode)) as writer:
        shutil.copyfileobj(reader, writer)


def copy_files(sources, destination):
    """cp SOURCE... DESTINATION (a folder, or the one file's new name);
    stops with cp's message where a source is missing."""
    missing = False
    for source in sources:
        target = destination
        if os.path.isdir(destination):
            target = os.path.join(destination, os.path.basename(source))
        if not os.path.exists(source):
            show(os.fsencode(f"cp: cannot stat '{source}': No such file or directory\n"))
            missing = True
            continue
        copy_file(source, target)
    if missing:
        raise SystemExit(1)


def matches(pattern):
    """The files a shell's glob PATTERN names, in byte order; the pattern
    itself where none, as the shell passes it on."""
    return by_bytes(glob.glob(pattern)) or [pattern]


def regular_files(folder):
    """The names of the regular files right in FOLDER (find -maxdepth 1
    -type f), in byte order."""
    with os.scandir(folder) as entries:
        return by_bytes(entry.name for entry in entries if entry.is_file(follow_symlinks=False))


def everything_under(folder):
    """FOLDER and every path below it, as find lists them, unsorted."""
    paths = [folder]
    for parent, folders, files in os.walk(folder):
        paths.extend(os.path.join(parent, name) for name in folders + files)
    return paths


def head(path, count):
    """head -n COUNT PATH >&2, stopping as head does where PATH is missing."""
    try:
        with open(path, "rb") as report:
            data = report.read()
    except OSError as error:
        show(os.fsencode(f"head: cannot open '{path}' for reading: {error.strerror}\n"))
        raise SystemExit(1) from None
    lines = data.split(b"\n", count)
    show(data if len(lines) <= count else b"\n".join(lines[:count]) + b"\n")


# ---------------------------------------------------------------- options

@dataclasses.dataclass
class Options:
    part: bool = False
    unsigned: bool = False
    check: str = ""         # "", "all" or "part"
    copy_to: str = ""       # absolute, as realpath -m gives it
    against: str = ""


def folder_option(argument, name):
    """The folder of --NAME=DIR, resolved from the caller's folder, or None
    where ARGUMENT is not that option with a folder."""
    prefix = f"--{name}="
    if argument.startswith(prefix) and len(argument) > len(prefix):
        return os.path.realpath(argument[len(prefix):])
    return None


def parse_options(arguments):
    """The options, from the caller's folder; usage() on any fault."""
    options = Options()
    for argument in arguments:
        if argument == "--part":
            options.part = True
        elif argument == "--unsigned":
            options.unsigned = True
        elif argument == "--check-reproducible":
            options.check = "all"
        elif argument == "--check-reproducible=part":
            options.check = "part"
        elif (folder := folder_option(argument, "copy-to")) is not None:
            options.copy_to = folder
        elif (folder := folder_option(argument, "against")) is not None:
            options.against = folder
        else:
            usage()
    # A whole check compares every package, which a part build does not make.
    if options.part and options.check == "all":
        usage()
    if options.copy_to and (options.check or options.against):
        usage()
    if options.against and not options.check:
        usage()
    return options


# ---------------------------------------------------------------- environment

def in_git_checkout(root):
    """Whether ROOT is in a git checkout, whose list of files a copy takes."""
    return run(["git", "-C", root, "rev-parse", "--git-dir"],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0


def changelog_epoch():
    """The first entry's date in packaging/changelog.in, in seconds."""
    changelog = "packaging/changelog.in"
    try:
        with open(changelog, "rb") as reader:
            lines = lines_of(reader.read())
    except OSError as error:
        show(os.fsencode(f"sed: can't read {changelog}: {error.strerror}\n"))
        raise SystemExit(2) from None
    # sed 's/^ -- .*  //p': what follows the trailer's last two spaces.
    dates = [found.group(1) for line in lines if (found := re.match(rb" -- .*  (.*)", line))]
    # date(1) reads the date as the builds' tools would, whatever its form.
    status, epoch = substituted(["date", "-u", "-d", os.fsdecode(dates[0] if dates else b""),
                                 "+%s"])
    must(status)
    return os.fsdecode(epoch)


def source_date_epoch(root):
    """The caller's SOURCE_DATE_EPOCH, else the last commit's time, else
    (a copy without git history) the changelog's date."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return os.environ["SOURCE_DATE_EPOCH"]
    status, epoch = substituted(["git", "-C", root, "log", "-1", "--format=%ct"],
                                stderr=subprocess.DEVNULL)
    return os.fsdecode(epoch) if status == 0 else changelog_epoch()


def set_build_environment(root):
    """Every date in the packages is SOURCE_DATE_EPOCH; times are UTC and
    sorting is by bytes, whoever builds. Every command run from here on
    inherits it."""
    os.environ["SOURCE_DATE_EPOCH"] = source_date_epoch(root)
    os.environ["TZ"] = "UTC"
    os.environ["LC_ALL"] = "C.UTF-8"
    os.umask(UMASK)


# ---------------------------------------------------------------- the copy

def copy_source(folder):
    """Git's files here, committed or not, into FOLDER, by tar, which keeps
    their modes and links; files listed but deleted are left out."""
    lister = subprocess.Popen(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        stdout=subprocess.PIPE)
    packer = subprocess.Popen(["tar", "--null", "-T", "-", "--ignore-failed-read", "-cf", "-"],
                              stdin=lister.stdout, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    lister.stdout.close()
    unpacker = subprocess.Popen(["tar", "-xf", "-", "-C", folder], stdin=packer.stdout)
    packer.stdout.close()
    statuses = [shell_status(process.wait()) for process in (lister, packer, unpacker)]
    # As a pipeline with pipefail: the last command that failed.
    for status in reversed(statuses):
        must(status)


def build_copy(destination, package_options):
    """The source as it is here copied to DESTINATION/another/source (a
    folder of another name and depth) and built there with this run's
    date; its package list is not wanted."""
    folder = f"{destination}/another/source"
    if os.path.exists(folder):
        fail(f"{folder} exists already: give a new folder", 2)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        show(os.fsencode(f"mkdir: cannot create directory ‘{folder}’: {error.strerror}\n"))
        raise SystemExit(1) from None
    copy_source(folder)
    must(run([f"{folder}/scripts/package", *package_options], stdout=subprocess.DEVNULL))


def copy_to(options):
    """--copy-to: builds the copy, unsigned, and lists its packages."""
    package_options = ["--unsigned"] + (["--part"] if options.part else [])
    build_copy(options.copy_to, package_options)
    packages = f"{options.copy_to}/another/source/{OUT}"
    list_files(packages)


def list_files(folder):
    """Prints FOLDER/NAME for each file in FOLDER, on standard output."""
    sys.stdout.buffer.write(b"".join(os.fsencode(f"{folder}/{name}\n")
                                     for name in regular_files(folder)))
    sys.stdout.buffer.flush()


# ---------------------------------------------------------------- signing

@dataclasses.dataclass
class Signing:
    """How scripts/sign-windows is to sign, from branding.cmake; no
    certificate (pkcs12 empty) signs nothing."""
    options: list
    pkcs12: str = ""
    unsigned: bool = False


def setting_of(line):
    """NAME and value of a NAME=value line, split as bash's IFS='=' read
    splits it: a value's one = at its very end is dropped."""
    name, _, value = line.partition("=")
    if value.count("=") == 1 and value.endswith("="):
        value = value[:-1]
    return name, value


def signing_from(settings, root, unsigned):
    """The sign-windows options from cmake's NAME=value lines."""
    signing = Signing(options=["--name", "MachineCode"], unsigned=unsigned)
    for line in settings.split("\n"):
        name, value = setting_of(line)
        if name == "CODE_SIGNING_PKCS12":
            signing.pkcs12 = value if not value or value.startswith("/") else f"{root}/{value}"
        elif name == "CODE_SIGNING_URL" and value:
            signing.options += ["--url", value]
        elif name == "CODE_SIGNING_TIMESTAMP_URL" and value:
            signing.options += ["--timestamp", value]
        elif name == "CODE_SIGNING_NESTED_SHA1" and value != "OFF":
            signing.options.append("--nested-sha1")
    if signing.pkcs12:
        signing.options += ["--pkcs12", signing.pkcs12]
    return signing


def read_signing(root, unsigned, quietly):
    """branding.cmake's CODE_SIGNING_* settings, checked by cmake even for
    --unsigned, which then ignores them."""
    with open(quietly.log_path, "wb") as log:
        status, settings = substituted(["cmake", "-P", "cmake/code_signing_settings.cmake"],
                                       stderr=log)
    if status != 0:
        quietly.show_log()
        raise SystemExit(1)
    return signing_from("" if unsigned else os.fsdecode(settings), root, unsigned)


def check_certificate(signing, quietly):
    """The certificate and its password (MACHINECODE_SIGNING_PASSWORD, which
    sign-windows takes from the environment), checked before the builds so
    that a mistake costs seconds, not the builds' minutes."""
    if signing.pkcs12:
        quietly(["scripts/sign-windows", *signing.options, "--check"])


def sign_windows_programs(signing, programs, quietly):
    """Signs PROGRAMS in place, or says once that it does not."""
    if signing.unsigned:
        return
    if not signing.pkcs12:
        say("package: CODE_SIGNING_PKCS12 is not set in branding.cmake: "
            "the Windows programs are not signed")
        return
    quietly(["scripts/sign-windows", *signing.options, *programs])


# ---------------------------------------------------------------- the .deb packages

def build_linux_packages(presets, quietly):
    """Each preset's .deb packages, built afresh, into OUT."""
    for preset in presets:
        quietly(["cmake", "--preset", preset, "--fresh"])
        quietly(["cmake", "--build", "--preset", preset])
        for old in glob.glob(f"build/{preset}/*.deb"):
            os.remove(old)
        quietly(["cpack"], cwd=f"build/{preset}")
        copy_files(matches(f"build/{preset}/*.deb"), OUT)


def run_lintian(log_path):
    """Lintian on every .deb; any error or warning stops the run."""
    with open(log_path, "wb") as log:
        status = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                      *matches(f"{OUT}/*.deb")], stdout=log, stderr=log)
    with open(log_path, "rb") as log:
        lines = lines_of(log.read())
    if status == 0 and not any(re.match(rb"[EW]: ", line) for line in lines):
        return
    # Lintian run as root warns about it, which is no fault of the packages.
    faults = [line for line in lines if b"running with root privileges" not in line]
    if not faults:
        # Nothing but that warning: the run stops, and without the message.
        raise SystemExit(1)
    show(b"".join(line + b"\n" for line in faults))
    fail("Lintian found faults")


# ---------------------------------------------------------------- the zip

def project_version():
    """The version in CMakeLists.txt's project()."""
    with open("CMakeLists.txt", "rb") as reader:
        lines = lines_of(reader.read())
    versions = [found.group(1) for line in lines
                if (found := re.match(rb"project\(MachineCode VERSION ([0-9.]*)", line))]
    return os.fsdecode(b"\n".join(versions))


def build_windows_programs(quietly):
    """The 32-bit and 64-bit programs, the DLL and the vendor's tools."""
    for preset in ("windows32", "windows"):
        quietly(["cmake", "--preset", preset, "--fresh"])
        quietly(["cmake", "--build", "--preset", preset, "--target", *WINDOWS_TARGETS])


# Each copy into the zip's folder: the files, and where in the folder.
ZIP_PROGRAMS = [
    (["build/windows32/app/MachineCode.exe"], ""),
    (["build/windows32/console/machinecode.exe"], "console"),
    (["build/windows/app/MachineCode.exe"], "x64"),
    (["build/windows/console/machinecode.exe"], "x64/console"),
    # The vendor's SDK: the header, each DLL with its import library.
    (["lib/machinecode.h"], "sdk"),
    (["build/windows32/lib/machinecode.dll", "build/windows32/lib/libmachinecode.dll.a"],
     "sdk/x86"),
    (["build/windows/lib/machinecode.dll", "build/windows/lib/libmachinecode.dll.a"],
     "sdk/x64"),
    # The vendor's own tools, apart from what the customer runs.
    (["build/windows32/issuer/machinecode-issue.exe"], "vendor/x86"),
    (["build/windows/issuer/machinecode-issue.exe"], "vendor/x64"),
    (["build/windows32/issuer/machinecode-decode.exe"], "vendor/x86"),
    (["build/windows/issuer/machinecode-decode.exe"], "vendor/x64"),
]
ZIP_FOLDERS = ["console", "x64/console", "sdk/x86", "sdk/x64", "vendor/x86", "vendor/x64"]
# What scripts/zbar-mingw unpacked and built zbar from.
ZBAR_SOURCES = "build/zbar-mingw/src"


def stage_programs(folder):
    """The programs, the SDK and the vendor's tools into FOLDER."""
    for subfolder in ZIP_FOLDERS:
        os.makedirs(f"{folder}/{subfolder}", exist_ok=True)
    for sources, subfolder in ZIP_PROGRAMS:
        copy_files(sources, f"{folder}/{subfolder}" if subfolder else f"{folder}/")


def zbar_source_folder():
    """The unpacked zbar source that scripts/zbar-mingw built from; the
    names of all, on lines of their own, where there are several (and
    the copies from it fail)."""
    try:
        with os.scandir(ZBAR_SOURCES) as entries:
            found = [entry.path for entry in entries
                     if entry.name.startswith("zbar-") and entry.is_dir(follow_symlinks=False)]
    except OSError as error:
        show(os.fsencode(f"find: ‘{ZBAR_SOURCES}’: {error.strerror}\n"))
        raise SystemExit(1) from None
    return "\n".join(found)


def stage_zbar_source(folder):
    """The Windows decoder and signer link zbar statically, which its
    licence (LGPL-2.1) allows where its source comes with them: Debian's
    source package they were built from, its copyright and licence beside
    it."""
    destination = f"{folder}/vendor/zbar-source"
    os.mkdir(destination)
    unpacked = zbar_source_folder()
    copy_files(matches(f"{ZBAR_SOURCES}/zbar_*.dsc") + matches(f"{ZBAR_SOURCES}/zbar_*.orig.tar.*")
               + matches(f"{ZBAR_SOURCES}/zbar_*.debian.tar.*"), f"{destination}/")
    copy_files([f"{unpacked}/LICENSE.md"], f"{destination}/LICENSE.txt")
    copy_files([f"{unpacked}/COPYING"], f"{destination}/COPYING.txt")


def write_readme(folder):
    """Notepad on every Windows version reads UTF-8 with a byte-order mark
    and CRLF line ends."""
    with open("packaging/windows/README.txt", "rb") as reader:
        text = reader.read()
    crlf = text.replace(b"\n", b"\r\n")
    if text and not text.endswith(b"\n"):
        crlf += b"\r"   # as sed 's/$/\r/' ends a last line without its newline
    with open(f"{folder}/README.txt", "wb") as writer:
        writer.write(b"\xef\xbb\xbf" + crlf)


def windows_programs(folder):
    """Every .exe and .dll under FOLDER, in byte order."""
    return by_bytes(path for path in everything_under(folder)
                    if path.endswith((".exe", ".dll")) and os.path.isfile(path)
                    and not os.path.islink(path))


def write_zip(stage, name, zip_path, quietly):
    """The zip of STAGE/NAME: its members in byte order, each dated
    SOURCE_DATE_EPOCH, with no owners or extra times (-X)."""
    folder = f"{stage}/{name}"
    must(run(["touch", "-h", "-d", "@" + os.environ["SOURCE_DATE_EPOCH"],
              *everything_under(folder)]))
    members = by_bytes(os.path.relpath(path, stage) for path in everything_under(folder))
    quietly(["zip", "-X", "-9", "-@", zip_path], cwd=stage,
            input=b"".join(os.fsencode(member) + b"\n" for member in members))


def make_windows_zip(root, scratch, signing, quietly):
    """The zip of the Windows programs, staged in SCRATCH, signed as
    SIGNING says, into OUT."""
    name = f"MachineCode-{project_version()}-windows"
    stage = os.path.join(scratch, "stage")
    folder = f"{stage}/{name}"
    stage_programs(folder)
    stage_zbar_source(folder)
    write_readme(folder)
    sign_windows_programs(signing, windows_programs(folder), quietly)
    write_zip(stage, name, f"{root}/{OUT}/{name}.zip", quietly)
    shutil.rmtree(stage)


def write_checksums():
    """SHA256SUMS: sha256sum's lines for every file, by name in byte order."""
    status, sums = substituted(["sha256sum", "--", *regular_files(OUT)], cwd=OUT)
    must(status)
    with open(f"{OUT}/SHA256SUMS", "wb") as writer:
        writer.write(sums + b"\n")


# ---------------------------------------------------------------- the comparison

def zip_listing(zip_path):
    """zipinfo's line for each member of ZIP_PATH, its size (field 4)
    blanked, which the signatures change, as they change the archive's and
    the total's lines (the first two and the last), left out; None where
    unzip fails."""
    status, listing = captured(["unzip", "-Z", "-T", zip_path])
    if status != 0:
        return None
    members = []
    for line in lines_of(listing)[2:-1]:
        # Split and joined as awk '{ $4 = ""; print }' does.
        fields = re.findall(rb"[^ \t\n]+", line)
        fields += [b""] * (4 - len(fields))
        fields[3] = b""
        members.append(b" ".join(fields))
    return members


def remove_signatures(folder):
    """Takes the signature off every .exe and .dll under FOLDER; False
    where one cannot be."""
    for program in windows_programs(folder):
        unsigned = program + ".unsigned"
        status = run(["osslsigncode", "remove-signature", "-in", program, "-out", unsigned],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if status != 0:
            return False
        os.replace(unsigned, program)
    return True


def same_trees(one, other):
    """Whether diff -r would find the two folders the same: the same names
    throughout, and the same bytes in each file."""
    names = sorted(os.listdir(one))
    if names != sorted(os.listdir(other)):
        return False
    for name in names:
        left, right = os.path.join(one, name), os.path.join(other, name)
        if os.path.isdir(left) != os.path.isdir(right):
            return False
        if os.path.isdir(left):
            if not same_trees(left, right):
                return False
        elif not same_bytes(left, right):
            return False
    return True


def same_bytes(one, other):
    """Whether the two files hold the same bytes."""
    with open(one, "rb") as left, open(other, "rb") as right:
        return left.read() == right.read()


def same_zip_unsigned(signed, unsigned, scratch):
    """Whether the two zips hold the same members, in the same order with
    the same dates, and the same bytes once the signatures are removed
    from the signed one's programs."""
    signed_members, unsigned_members = zip_listing(signed), zip_listing(unsigned)
    if signed_members is None or unsigned_members is None:
        return False
    with tempfile.TemporaryDirectory(dir=scratch) as unpacked:
        signed_files, unsigned_files = f"{unpacked}/signed", f"{unpacked}/unsigned"
        os.mkdir(signed_files)
        os.mkdir(unsigned_files)
        if (run(["unzip", "-q", signed, "-d", signed_files]) != 0
                or run(["unzip", "-q", unsigned, "-d", unsigned_files]) != 0
                or not remove_signatures(signed_files)):
            return False
        return signed_members == unsigned_members and same_trees(signed_files, unsigned_files)


def joined(lines):
    """LINES as a shell's $(...) would hold them, to compare."""
    return b"\n".join(lines).rstrip(b"\n")


def check_same_set(copy, copy_sums, check):
    """Every file of the check's set, and nothing less: a copy of the part
    does not serve a whole check."""
    expected = [os.fsencode(name) for name in regular_files(OUT) if name != "SHA256SUMS"]
    if check != "all":
        expected = [name for name in expected if b"arm64" not in name]
    built = []
    for line in lines_of(copy_sums):
        fields = re.findall(rb"[^ \t\n]+", line)
        built.append(fields[1] if len(fields) > 1 else b"")
    if joined(by_bytes(built)) != joined(expected):
        fail(f"the copy in {copy} was not built as this check's ({check}) set")


def sum_lines(data):
    """Each line of a SHA256SUMS as a sum and a name, split as bash's read
    splits them; a last line without its newline is not read."""
    for line in data.split(b"\n")[:-1]:
        sum_and_name = re.split(rb"[ \t]+", line.strip(b" \t"), maxsplit=1)
        sum_and_name += [b""] * (2 - len(sum_and_name))
        yield sum_and_name


def differing_packages(copy_out, copy_sums, signing, scratch):
    """The names of the copy's packages that are not the same as ours."""
    with open(f"{OUT}/SHA256SUMS", "rb") as reader:
        ours = set(lines_of(reader.read()))
    different = []
    for checksum, name_bytes in sum_lines(copy_sums):
        if checksum + b"  " + name_bytes in ours:
            continue
        name = os.fsdecode(name_bytes)
        # The copy is unsigned; a signed zip is the same build when its
        # programs, their signatures removed, are the copy's, and every
        # other member and the order and dates of all are equal.
        if (signing.pkcs12 and name.endswith(".zip")
                and same_zip_unsigned(f"{OUT}/{name}", f"{copy_out}/{name}", scratch)):
            say(f"package: {name}: its programs, their signatures removed, "
                "are the unsigned build's")
            continue
        different.append(name)
    return different


def report_differences(names, copy_out):
    """Says which packages differ, and where diffoscope is here, why."""
    os.makedirs("build/reproducible", exist_ok=True)
    for name in names:
        say(f"package: {name} differs between two builds of the same source")
        if shutil.which("diffoscope") is None:
            say("package: diffoscope would say why (scripts/bootstrap test installs it)")
            continue
        report = f"build/reproducible/{name}.diffoscope.txt"
        # diffoscope fails whenever the files differ, which they do.
        run(["diffoscope", "--text", report, f"{OUT}/{name}", f"{copy_out}/{name}"],
            stdout=subprocess.DEVNULL)
        head(report, 80)
        say(f"package: diffoscope's whole report: {report}")


def reference_copy(options, cleanup):
    """The folder of the copy to compare with: --against's, or one built
    now, which goes when the run ends."""
    if options.against:
        return options.against
    copy = tempfile.mkdtemp(prefix="machinecode-reproduce.")
    cleanup.callback(shutil.rmtree, copy, ignore_errors=True)
    package_options = ["--unsigned"] + (["--part"] if options.check != "all" else [])
    say("package: building again in another folder to compare")
    build_copy(copy, package_options)
    return copy


def check_reproducible(options, signing, scratch, cleanup):
    copy = reference_copy(options, cleanup)
    copy_out = f"{copy}/another/source/{OUT}"
    if not os.path.isfile(f"{copy_out}/SHA256SUMS"):
        fail(f"{copy} holds no copy built by --copy-to")
    with open(f"{copy_out}/SHA256SUMS", "rb") as reader:
        copy_sums = reader.read()
    check_same_set(copy, copy_sums, options.check)
    different = differing_packages(copy_out, copy_sums, signing, scratch)
    if different:
        report_differences(different, copy_out)
        raise SystemExit(1)
    say("package: the second build gave the same bytes:")
    show(copy_sums)


# ---------------------------------------------------------------- the run

def build_packages(root, options, scratch, cleanup):
    quietly = Quietly(os.path.join(scratch, "log"))
    signing = read_signing(root, options.unsigned, quietly)
    check_certificate(signing, quietly)
    # The last run's packages stay until this one is under way.
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT, exist_ok=True)
    build_linux_packages(["package"] if options.part else ["package", "package-arm64"], quietly)
    run_lintian(os.path.join(scratch, "lintian.log"))
    build_windows_programs(quietly)
    make_windows_zip(root, scratch, signing, quietly)
    write_checksums()
    if options.check:
        check_reproducible(options, signing, scratch, cleanup)
    list_files(OUT)


def stop_on_signal(number, _frame):
    """A signal to end the run ends it as an error does: the temporary
    files go."""
    raise SystemExit(128 + number)


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    options = parse_options(arguments)
    os.chdir(root)
    os.environ["PWD"] = root
    if (options.check or options.copy_to) and not in_git_checkout(root):
        say("package: a build in another folder copies the source by git's list of files: "
            "run it in a git checkout")
        return 2
    set_build_environment(root)
    if options.copy_to:
        copy_to(options)
        return 0
    must(run(["scripts/bootstrap", "package"], stdout=sys.stderr.fileno()))
    with contextlib.ExitStack() as cleanup:
        scratch = cleanup.enter_context(tempfile.TemporaryDirectory())
        build_packages(root, options, scratch, cleanup)
    return 0


if __name__ == "__main__":
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(128 + signal.SIGINT)

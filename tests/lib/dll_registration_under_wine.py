"""Under Wine: registration codes made and signed on Linux (Python's
cryptography, by docs/registration.md) are checked by machinecode.dll,
loaded at run time by a C program, for the identifier it reads there.

Usage: dll_registration_under_wine.py DLL_LOADER_EXE MACHINECODE_DLL"""
import datetime
import subprocess
import sys
from pathlib import Path

from cryptography.hazmat.primitives.asymmetric import ec

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "issuer"))
import registration_vectors as documented  # noqa: E402

WINE_RUN = HERE.parent.parent / "cmake" / "wine-run"
loader, dll = sys.argv[1], "Z:" + sys.argv[2].replace("/", "\\")


def run(*args):
    done = subprocess.run([str(WINE_RUN), loader, dll, *args], capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r", "")


ended, out = run("--identifier")
assert ended == 0, f"mc_dialog_identifier under Wine: exit {ended}"
here = out.strip().encode()
vendor = ec.generate_private_key(ec.SECP256R1())
key = documented.point_of(vendor).hex()
today = (datetime.datetime.now(datetime.timezone.utc).date() - datetime.date(1970, 1, 1)).days
name = "张三科技".encode("gb18030")
fits = documented.signed_code(vendor, here, name, today, today + 30, b"pro")
cases = [
    ("signed on Linux for this machine", fits, "张三科技", key, "0 "),
    ("another name", fits, "李四商行", key, "23 "),
    ("another machine", documented.signed_code(vendor, b"ABCDEFGHIJKLMNO", name, today), "张三科技",
     key, "24 "),
    ("another vendor's key", fits, "张三科技",
     documented.point_of(ec.generate_private_key(ec.SECP256R1())).hex(), "22 "),
    ("expired", documented.signed_code(vendor, here, name, today - 10, today - 1), "张三科技", key,
     "25 "),
]
failures = 0
for what, code, who, public_key, expected in cases:
    ended, out = run("--check", code, who.encode().hex(), public_key)
    if ended != 0 or not out.startswith(expected):
        print(f"FAIL: {what}: exit {ended}, {out!r}, not {expected!r}...")
        failures += 1
ended, out = run("--check", fits, "张三科技".encode().hex(), key)
if out.splitlines()[1:] != ["pro"]:
    print(f"FAIL: the features read back are {out!r}")
    failures += 1
if failures:
    sys.exit(1)
print(f"machinecode.dll under Wine checks codes signed on Linux for {here.decode()}")

"""The shared library loaded from Python with ctypes, as a vendor's script
would: the machine code it makes for a name must be the one machinecode
prints for that name on this machine, and decode back to the name."""
import ctypes
import subprocess
import sys

library_path, machinecode, name = sys.argv[1], sys.argv[2], "张三科技"
library = ctypes.CDLL(library_path)
library.mc_version.restype = ctypes.c_char_p
library.mc_machine_code.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
library.mc_decode.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                              ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p, ctypes.c_size_t,
                              ctypes.POINTER(ctypes.c_size_t)]

needed = ctypes.c_size_t(0)
status = library.mc_machine_code(name.encode(), 0, None, 0, ctypes.byref(needed))
assert status == 1, f"a size query gives MC_BUFFER_TOO_SMALL, not {status}"
buffer = ctypes.create_string_buffer(needed.value)
status = library.mc_machine_code(name.encode(), 0, buffer, needed.value, None)
assert status == 0, f"mc_machine_code: status {status}"
code = buffer.value.decode()

expected = subprocess.run([machinecode, "--yes", "--name", name], capture_output=True, text=True,
                          check=True).stdout.strip()
assert code == expected, f"the library makes {code}, machinecode {expected}"

identifier = ctypes.create_string_buffer(512)
decoded = ctypes.create_string_buffer(512)
assert library.mc_decode(code.encode(), identifier, 512, None, decoded, 512, None) == 0
assert decoded.value.decode() == name, decoded.value
print(f"libmachinecode {library.mc_version().decode()} from Python: {code}")

# A registration code made and signed here with Python's cryptography, from
# the format as docs/registration.md gives it, checked by the library on
# this machine: its identifier is read once, and the codes are made for it.
import datetime
import hashlib
import os

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "issuer"))
import registration_vectors as documented  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402

library.mc_dialog_identifier.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t,
                                         ctypes.POINTER(ctypes.c_size_t)]
library.mc_check_registration.argtypes = [
    ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
    ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p, ctypes.c_size_t,
    ctypes.POINTER(ctypes.c_size_t)]
library.mc_last_message.argtypes = [ctypes.c_char_p, ctypes.c_size_t,
                                    ctypes.POINTER(ctypes.c_size_t)]

assert library.mc_dialog_identifier(0, identifier, 512, None) == 0
here = identifier.value
vendor = ec.generate_private_key(ec.SECP256R1())
public_key = documented.point_of(vendor).hex().encode()
today = (datetime.datetime.now(datetime.timezone.utc).date() - datetime.date(1970, 1, 1)).days


def registration(identifier_bytes, name_bytes, expires=None, features=b"pro"):
    return documented.signed_code(vendor, identifier_bytes, name_bytes, today, expires, features)


def check(text, name="Example Trading", key=public_key):
    expires, features = ctypes.create_string_buffer(16), ctypes.create_string_buffer(128)
    status = library.mc_check_registration(text.encode(), name.encode(), key, expires, 16, None,
                                           features, 128, None)
    message = ctypes.create_string_buffer(4096)
    library.mc_last_message(message, 4096, None)
    return status, expires.value.decode(), features.value.decode(), message.value.decode()


fits = registration(here, b"Example Trading", expires=today + 365)
status, expires, features, message = check(fits)
assert status == 0, f"a registration signed in Python for this machine: status {status}: {message}"
assert features == "pro" and expires == str(datetime.date(1970, 1, 1) +
                                             datetime.timedelta(days=today + 365)), expires
forged = bytearray(documented.from_base32(documented.symbols_of(fits)))
forged[-3] ^= 1  # the signature's last byte, the check made again
forged = documented.text_of(bytes(forged[:-2]) + hashlib.sha256(bytes(forged[:-2])).digest()[:2])
for what, text, name, key, expected in [
    ("another name", fits, "Another Trading", public_key, 23),
    ("a changed signature", forged, "Example Trading", public_key, 22),
    ("another vendor's key", fits, "Example Trading",
     documented.point_of(ec.generate_private_key(ec.SECP256R1())).hex().encode(), 22),
    ("another machine", registration(b"ABCDEFGHIJKLMNO", b"Example Trading"), "Example Trading",
     public_key, 24),
    ("expired", registration(here, b"Example Trading", expires=today - 1), "Example Trading",
     public_key, 25),
    ("no registration code", "REG-0000", "Example Trading", public_key, 21),
    ("no key built in", fits, "Example Trading", None, 26),
    ("a malformed key", fits, "Example Trading", b"04abcdef", 2),
]:
    status = check(text, name, key)[0]
    assert status == expected, f"{what}: status {status}, not {expected}"
print("mc_check_registration from Python: every status as expected")

#!/usr/bin/env python3
"""Our registration codes and signatures against Python's cryptography.

A key made here signs what our verifier must accept; a key file made here
is what our signer signs with, and cryptography must accept that. The
codes our program issues are read by a reader written here from
docs/registration.md alone, and the worked example there is read the same
way: the document is enough to check a code in another language.

usage: registration_vectors.py REGISTRATION_VECTORS docs/registration.md
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import unittest

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

PROGRAM = ""
DOCUMENT = ""

ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"


def run(*args, check=True):
    done = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {done.stderr}")
    return done


# The reader, as docs/registration.md describes the code.
def symbols_of(text):
    kept = "".join(c for c in text if not c.isspace() and c != "\ufeff")
    if kept[:3].upper() != "REG":
        raise ValueError("no prefix")
    symbols = kept[3:].replace("-", "").upper().replace("O", "0").replace("I", "1").replace("L", "1")
    return symbols


def from_base32(symbols):
    bits = "".join(format(ALPHABET.index(c), "05b") for c in symbols)
    whole = len(bits) // 8 * 8
    if len(bits) - whole >= 5 or "1" in bits[whole:]:
        raise ValueError("bits past the last byte")
    return bytes(int(bits[i:i + 8], 2) for i in range(0, whole, 8))


def to_base32(data):
    bits = "".join(format(b, "08b") for b in data)
    bits += "0" * (-len(bits) % 5)
    return "".join(ALPHABET[int(bits[i:i + 5], 2)] for i in range(0, len(bits), 5))


def text_of(data):
    symbols = to_base32(data)
    return "REG-" + "-".join(symbols[i:i + 5] for i in range(0, len(symbols), 5))


def signed_code(vendor, identifier, name, issued, expires=None, features=b""):
    """A registration code made and signed here, by the document's format:
    `vendor` a cryptography P-256 private key, the texts as bytes."""
    flags = 2 if expires is not None else 0
    body = bytes([1, flags, len(identifier)]) + identifier
    body += hashlib.sha256(name).digest()[:4] + issued.to_bytes(2, "big")
    if expires is not None:
        body += expires.to_bytes(2, "big")
    body += bytes([len(features)]) + features
    r, s = utils.decode_dss_signature(vendor.sign(body + name, ec.ECDSA(hashes.SHA256())))
    body += r.to_bytes(32, "big") + s.to_bytes(32, "big")
    return text_of(body + hashlib.sha256(body).digest()[:2])


def read_code(text):
    data = from_base32(symbols_of(text))
    body, check = data[:-2], data[-2:]
    if hashlib.sha256(body).digest()[:2] != check:
        raise ValueError("check")
    version, flags, n = body[0], body[1], body[2]
    if version != 1 or flags & ~3 or n == 0:
        raise ValueError("fields")
    place = 3
    fields = {"secondary": flags & 1, "identifier": body[place:place + n]}
    place += n
    fields["name_hash"] = body[place:place + 4]
    place += 4
    fields["issued"] = int.from_bytes(body[place:place + 2], "big")
    place += 2
    fields["expires"] = None
    if flags & 2:
        fields["expires"] = int.from_bytes(body[place:place + 2], "big")
        place += 2
    m = body[place]
    fields["features"] = body[place + 1:place + 1 + m]
    place += 1 + m
    fields["signed"] = body[:place]
    fields["signature"] = body[place:]
    if len(fields["signature"]) != 64 or m > 64:
        raise ValueError("lengths")
    return fields


def verify(public_point, message, signature):
    key = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), public_point)
    der = utils.encode_dss_signature(int.from_bytes(signature[:32], "big"), int.from_bytes(signature[32:], "big"))
    try:
        key.verify(der, message, ec.ECDSA(hashes.SHA256()))
        return True
    except InvalidSignature:
        return False


def point_of(key):
    return key.public_key().public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)


class Vectors(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.key = ec.generate_private_key(ec.SECP256R1())
        self.key_file = os.path.join(self.folder.name, "key.pem")
        pem = self.key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                     serialization.NoEncryption())
        with open(os.open(self.key_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
            f.write(pem)

    def tearDown(self):
        self.folder.cleanup()

    def test_our_verifier_accepts_their_signature_and_nothing_changed(self):
        public = point_of(self.key).hex()
        for message in [b"", b"abc", bytes(range(256)) * 3]:
            der = self.key.sign(message, ec.ECDSA(hashes.SHA256()))
            r, s = utils.decode_dss_signature(der)
            signature = r.to_bytes(32, "big") + s.to_bytes(32, "big")
            self.assertEqual(run("verify", public, message.hex(), signature.hex()).stdout, "verified\n")
            changed = bytes([signature[0] ^ 1]) + signature[1:]
            self.assertEqual(run("verify", public, message.hex(), changed.hex()).stdout, "not verified\n")
            self.assertEqual(run("verify", public, (message + b"x").hex(), signature.hex()).stdout,
                             "not verified\n")

    def test_their_verifier_accepts_our_signature(self):
        self.assertEqual(run("public", self.key_file).stdout.strip(), point_of(self.key).hex())
        for message in [b"", b"abc", bytes(range(256))]:
            signature = bytes.fromhex(run("sign", self.key_file, message.hex()).stdout.strip())
            self.assertEqual(len(signature), 64)
            self.assertTrue(verify(point_of(self.key), message, signature))
            self.assertFalse(verify(point_of(self.key), message + b"x", signature))

    def test_their_reader_reads_our_codes(self):
        name = "张三".encode("gb18030")
        cases = [
            ("WD-WCC4N0123456".encode(), "20805", "-", "", "primary"),
            (bytes([0xB0]) * 255, "20805", "21170", "~" * 64, "secondary"),
            (b"X", "0", "65535", "pro;seats=5", "primary"),
        ]
        for identifier, issued, expires, features, kind in cases:
            text = run("issue", self.key_file, identifier.hex(), name.hex(), issued, expires, features, kind)
            text = text.stdout.strip()
            fields = read_code(text)
            self.assertEqual(fields["identifier"], identifier)
            self.assertEqual(fields["secondary"], kind == "secondary")
            self.assertEqual(fields["name_hash"], hashlib.sha256(name).digest()[:4])
            self.assertEqual(fields["issued"], int(issued))
            self.assertEqual(fields["expires"], None if expires == "-" else int(expires))
            self.assertEqual(fields["features"], features.encode())
            self.assertTrue(verify(point_of(self.key), fields["signed"] + name, fields["signature"]))
            self.assertFalse(verify(point_of(self.key), fields["signed"] + name + b"x", fields["signature"]))
            self.assertEqual(text_of(from_base32(symbols_of(text))), text, "the groups and the symbols")

    def test_our_reader_reads_their_codes(self):
        name = b"Alice Smith"
        signed = bytes([1, 3, 4]) + b"ABCD" + hashlib.sha256(name).digest()[:4] + (20000).to_bytes(2, "big") + \
            (20365).to_bytes(2, "big") + bytes([3]) + b"a=b"
        der = self.key.sign(signed + name, ec.ECDSA(hashes.SHA256()))
        r, s = utils.decode_dss_signature(der)
        signature = r.to_bytes(32, "big") + s.to_bytes(32, "big")
        body = signed + signature
        text = text_of(body + hashlib.sha256(body).digest()[:2])
        for arrival in [text, text.lower(), "\ufeff" + text.replace("-", "") + "\r\n", text.replace("0", "o")]:
            read = run("read", arrival).stdout
            self.assertEqual(read, f"identifier {b'ABCD'.hex()}\nsecondary 1\nname-hash "
                             f"{hashlib.sha256(name).digest()[:4].hex()}\nissued 20000\nexpires 20365\n"
                             f"features {b'a=b'.hex()}\nsignature {signature.hex()}\n")
        self.assertEqual(run("verify", point_of(self.key).hex(), (signed + name).hex(), signature.hex()).stdout,
                         "verified\n")

    def test_the_documents_example_reads_and_verifies(self):
        with open(DOCUMENT, encoding="utf-8") as f:
            document = f.read()
        example = re.search(r"^    (REG-[0-9A-Z-]+)$", document, re.M).group(1)
        public = re.search(r"^    ([0-9a-f]{130})$", document, re.M).group(1)
        name = re.search(r"^name: `(.*)`", document, re.M).group(1).encode("gb18030")
        fields = read_code(example)
        self.assertTrue(verify(bytes.fromhex(public), fields["signed"] + name, fields["signature"]))
        self.assertEqual(fields["name_hash"], hashlib.sha256(name).digest()[:4])
        self.assertEqual(run("read", example).stdout.splitlines()[0], f"identifier {fields['identifier'].hex()}")
        lengths = dict((kind, int(figure)) for figure, kind in
                       re.findall(r"(\d+) characters \((typical|longest)", document))
        typical = len(text_of(bytes(1 + 1 + 1 + 15 + 4 + 2 + 1 + 64 + 2)))
        longest = len(text_of(bytes(1 + 1 + 1 + 255 + 4 + 2 + 2 + 1 + 64 + 64 + 2)))
        self.assertEqual(lengths, {"typical": typical, "longest": longest})


if __name__ == "__main__":
    PROGRAM, DOCUMENT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)

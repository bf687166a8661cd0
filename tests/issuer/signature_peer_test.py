"""The Windows build's signatures (CNG, under Wine) against OpenSSL on this
machine: a key that `openssl genpkey` makes signs there and verifies here,
a signature made here verifies there, a key that the Windows build writes
is one that `openssl pkey` reads, and the keys that are no P-256 key are
refused with their reason.

Usage: signature_peer_test.py SIGNATURE_PEER_EXE"""
import base64
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

HERE = Path(__file__).resolve().parent
WINE_RUN = HERE.parent.parent / "cmake" / "wine-run"
PEER = sys.argv.pop(1) if __name__ == "__main__" else None

# Messages as a registration code's signed bytes may be: empty, short, with
# every byte value, and longer than one hash block.
MESSAGES = [b"", b"REG-1 \x00\xff", bytes(range(256)), "张三科技".encode("gb18030") * 100]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def peer(*args, check=True):
    """The Windows program's exit status, standard output and error."""
    done = subprocess.run([str(WINE_RUN), PEER, *args], capture_output=True)
    out = done.stdout.decode().replace("\r", "")
    err = done.stderr.decode("utf-8", "replace").replace("\r", "")
    if check and done.returncode != 0:
        raise AssertionError(f"signature_peer {args[0]}: exit {done.returncode}: {err}")
    return done.returncode, out, err


def openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, capture_output=True, check=True).stdout


def point_of(private_key):
    return private_key.public_key().public_bytes(serialization.Encoding.X962,
                                                 serialization.PublicFormat.UncompressedPoint)


def raw_signature(der):
    r, s = utils.decode_dss_signature(der)
    return r.to_bytes(32, "big") + s.to_bytes(32, "big")


class SignaturesAgreeWithOpenSsl(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="signature_peer_"))
        self.openssl_pem = self.write("openssl.pem", openssl(
            "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"))
        self.openssl_key = serialization.load_pem_private_key(self.openssl_pem.read_bytes(), None)

    def tearDown(self):
        for path in self.folder.iterdir():
            path.unlink()
        self.folder.rmdir()

    def write(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        # Its owner's alone, as a key file must be (Wine shows the mode as
        # the file's access list).
        path.chmod(0o600)
        return path

    def test_an_openssl_key_signs_under_windows_and_openssl_verifies(self):
        _, public, _ = peer("public", windows_path(self.openssl_pem))
        self.assertEqual(public.strip(), point_of(self.openssl_key).hex())
        for number, message in enumerate(MESSAGES):
            with self.subTest(message=number):
                message_file = self.write(f"message{number}", message)
                signature_file = self.folder / f"signature{number}"
                peer("sign", windows_path(self.openssl_pem), windows_path(message_file),
                     windows_path(signature_file))
                raw = signature_file.read_bytes()
                self.assertEqual(len(raw), 64)
                der = utils.encode_dss_signature(int.from_bytes(raw[:32], "big"),
                                                 int.from_bytes(raw[32:], "big"))
                self.openssl_key.public_key().verify(der, message, ec.ECDSA(hashes.SHA256()))
                # And the openssl command, from the PEM itself.
                self.write(f"signature{number}.der", der)
                openssl("dgst", "-sha256", "-verify", "/dev/stdin", "-signature",
                        str(self.folder / f"signature{number}.der"), str(message_file),
                        stdin=openssl("pkey", "-in", str(self.openssl_pem), "-pubout"))

    def test_an_openssl_signature_verifies_under_windows_and_a_changed_one_does_not(self):
        public = point_of(self.openssl_key).hex()
        for number, message in enumerate(MESSAGES):
            with self.subTest(message=number):
                raw = raw_signature(self.openssl_key.sign(message, ec.ECDSA(hashes.SHA256())))
                message_file = self.write(f"message{number}", message)
                signature_file = self.write(f"signature{number}", raw)
                args = (windows_path(message_file), windows_path(signature_file))
                self.assertEqual(peer("verify", public, *args, check=False)[0], 0)
                self.assertEqual(peer("verify", public.upper(), *args, check=False)[0], 0)
                # Another message, another signature, another key: no.
                self.write(f"message{number}", message + b"\x00")
                self.assertEqual(peer("verify", public, *args, check=False)[0], 1)
                self.write(f"message{number}", message)
                self.write(f"signature{number}", raw[:63] + bytes([raw[63] ^ 1]))
                self.assertEqual(peer("verify", public, *args, check=False)[0], 1)
                self.write(f"signature{number}", raw)
                other = point_of(ec.generate_private_key(ec.SECP256R1())).hex()
                self.assertEqual(peer("verify", other, *args, check=False)[0], 1)
                # r or s of zero, or of the group order and above, are refused
                # as signatures, never taken as an error.
                order = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551
                for r, s in ((0, 1), (1, 0), (order, 1), (1, order), (2**256 - 1, 2**256 - 1)):
                    self.write(f"signature{number}", r.to_bytes(32, "big") + s.to_bytes(32, "big"))
                    self.assertEqual(peer("verify", public, *args, check=False)[0], 1, (r, s))

    def test_a_key_written_under_windows_is_read_by_openssl_and_signs_alike(self):
        pem = self.folder / "windows.pem"
        _, public, _ = peer("keygen", windows_path(pem))
        text = pem.read_bytes()
        self.assertTrue(text.startswith(b"-----BEGIN PRIVATE KEY-----\n"), text[:40])
        openssl("pkey", "-in", str(pem), "-noout")
        # The same DER that OpenSSL writes of that key, byte for byte.
        self.assertEqual(openssl("pkey", "-in", str(pem)), text)
        key = serialization.load_pem_private_key(text, None)
        self.assertIsInstance(key.curve, ec.SECP256R1)
        self.assertEqual(public.strip(), point_of(key).hex())
        message = self.write("message", b"issued for this machine")
        signature = self.write("signature", raw_signature(
            key.sign(message.read_bytes(), ec.ECDSA(hashes.SHA256()))))
        self.assertEqual(peer("verify", public.strip(), windows_path(message),
                              windows_path(signature), check=False)[0], 0)

    def test_a_new_key_goes_through_no_link_that_points_nowhere(self):
        link = self.folder / "link.pem"
        target = self.folder / "target.pem"
        link.symlink_to(target)
        status, _, err = peer("keygen", windows_path(link), check=False)
        self.assertEqual(status, 2)
        self.assertIn("never replaced", err)
        self.assertFalse(target.exists())
        link.unlink()

    def test_an_openssl_key_written_anew_is_the_same_text(self):
        _, pem, _ = peer("topem", windows_path(self.openssl_pem))
        self.assertEqual(pem.encode(), self.openssl_pem.read_bytes())
        # CR LF lines, as a Windows editor may leave them, read alike.
        crlf = self.write("crlf.pem", self.openssl_pem.read_bytes().replace(b"\n", b"\r\n"))
        self.assertEqual(peer("topem", windows_path(crlf))[1].encode(), self.openssl_pem.read_bytes())

    def test_a_key_that_names_its_curve_inside_too_is_read(self):
        # RFC 5915 lets ECPrivateKey carry the curve again, as [0].
        p256 = bytes.fromhex("06082a8648ce3d030107")
        secp256k1 = bytes.fromhex("06052b8104000a")
        key = self.openssl_key
        scalar = key.private_numbers().private_value.to_bytes(32, "big")
        for name, curve, expected in (("P-256", p256, 0), ("secp256k1", secp256k1, 2)):
            with self.subTest(curve=name):
                path = self.write("inside.pem", pem_of(pkcs8_of(scalar, point_of(key), curve)))
                status, public, err = peer("public", windows_path(path), check=False)
                self.assertEqual(status, expected, err)
                if expected == 0:
                    self.assertEqual(public.strip(), point_of(key).hex())
                else:
                    self.assertIn("own curve parameters are not the curve P-256", err)

    def test_a_key_file_that_others_may_read_is_refused(self):
        self.openssl_pem.chmod(0o644)
        status, _, err = peer("public", windows_path(self.openssl_pem), check=False)
        self.assertEqual(status, 2)
        self.assertIn("may be read by Everyone (S-1-1-0)", err)
        self.assertIn("icacls", err)

    def test_sha256_is_that_of_openssl(self):
        for number, message in enumerate(MESSAGES):
            with self.subTest(message=number):
                path = self.write(f"message{number}", message)
                expected = openssl("dgst", "-sha256", "-r", str(path)).split()[0].decode()
                self.assertEqual(peer("sha256", windows_path(path))[1].strip(), expected)

    def test_keys_that_are_no_p256_key_are_refused_with_their_reason(self):
        other_point = point_of(ec.generate_private_key(ec.SECP256R1()))
        pkcs8 = self.openssl_key.private_bytes(serialization.Encoding.DER,
                                             serialization.PrivateFormat.PKCS8,
                                             serialization.NoEncryption())
        own_point = point_of(self.openssl_key)
        secret = self.openssl_key.private_numbers().private_value.to_bytes(32, "big")
        mismatched = pkcs8.replace(own_point, other_point)
        self.assertNotEqual(mismatched, pkcs8)
        cases = [
            ("P-384", openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384"),
             "curve 1.3.132.0.34"),
            ("explicit", openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                                 "-pkeyopt", "ec_param_enc:explicit"), "rather than its name"),
            ("Ed25519", openssl("genpkey", "-algorithm", "ED25519"), "algorithm 1.3.101.112"),
            ("SEC 1", openssl("ec", "-in", str(self.openssl_pem)), "BEGIN PRIVATE KEY"),
            ("encrypted", openssl("pkcs8", "-topk8", "-in", str(self.openssl_pem), "-passout",
                                  "pass:secret"), "BEGIN PRIVATE KEY"),
            ("mismatched", pem_of(mismatched), "do not belong together"),
            ("cut short", pem_of(pkcs8[:-20]), "no PKCS #8 private key"),
            ("a field longer than its key", pem_of(pkcs8_of(
                secret, own_point, bytes.fromhex("06082a8648ce3d030107"), public_length=0x50)),
             "no PKCS #8 private key"),
            ("no Base64", b"-----BEGIN PRIVATE KEY-----\n****\n-----END PRIVATE KEY-----\n",
             "no Base64"),
        ]
        for name, pem, reason in cases:
            with self.subTest(key=name):
                path = self.write("refused.pem", pem)
                status, _, err = peer("public", windows_path(path), check=False)
                self.assertEqual(status, 2)
                self.assertIn(reason, err)
                self.assertNotIn(secret.hex(), err.lower())

    def test_public_key_texts_that_are_no_p256_point_are_refused(self):
        public = point_of(self.openssl_key).hex()
        self.assertEqual(peer("readpublic", public, check=False)[0], 0)
        cases = [
            ("short", public[:-2], "130 hex digits, not 128"),
            ("not hex", public[:-1] + "g", "other characters"),
            ("compressed", "02" + public[2:], "starts with 04"),
            ("zero point", "04" + "00" * 64, "no point of the curve P-256"),
        ]
        for name, text, reason in cases:
            with self.subTest(text=name):
                status, _, err = peer("readpublic", text, check=False)
                self.assertEqual(status, 1)
                self.assertIn(reason, err)

    # Windows's CNG checks the point as BCryptImportKeyPair takes it in;
    # Wine's bcrypt (8.0, over GnuTLS) takes any X and Y below 2^256, so a
    # point off the curve is refused only where the signature is verified
    # (every verification under it fails).
    @unittest.expectedFailure
    def test_a_point_off_the_curve_is_refused_where_windows_checks_it(self):
        off_curve = point_of(self.openssl_key)[:-1] + bytes([point_of(self.openssl_key)[-1] ^ 1])
        status, _, err = peer("readpublic", off_curve.hex(), check=False)
        self.assertEqual(status, 1)
        self.assertIn("no point of the curve P-256", err)

    def test_no_signature_verifies_under_a_point_off_the_curve(self):
        point = point_of(self.openssl_key)
        off_curve = (point[:-1] + bytes([point[-1] ^ 1])).hex()
        message = self.write("message", b"issued")
        signature = self.write("signature", raw_signature(
            self.openssl_key.sign(b"issued", ec.ECDSA(hashes.SHA256()))))
        status, _, _ = peer("verify", off_curve, windows_path(message), windows_path(signature),
                            check=False)
        # Refused as a text (Windows) or as a signature (Wine), never taken.
        self.assertIn(status, (1, 2))


def der(tag, contents):
    assert len(contents) < 0x100
    length = bytes([len(contents)]) if len(contents) < 0x80 else bytes([0x81, len(contents)])
    return bytes([tag]) + length + contents


def pkcs8_of(scalar, point, curve_inside, public_length=None):
    """A P-256 key's PKCS #8 with ECPrivateKey's optional [0], the curve;
    `public_length` makes its [1] claim more bytes than it holds."""
    public = der(0xA1, der(0x03, b"\x00" + point))
    if public_length is not None:
        public = public[:1] + bytes([public_length]) + public[2:]
    ec_private_key = der(0x30, der(0x02, b"\x01") + der(0x04, scalar) + der(0xA0, curve_inside) +
                         public)
    algorithm = der(0x30, bytes.fromhex("06072a8648ce3d0201") + bytes.fromhex("06082a8648ce3d030107"))
    return der(0x30, der(0x02, b"\x00") + algorithm + der(0x04, ec_private_key))


def pem_of(pkcs8):
    """PKCS #8 DER as PEM's private-key lines, as OpenSSL writes them."""
    text = base64.b64encode(pkcs8)
    lines = b"".join(text[i:i + 64] + b"\n" for i in range(0, len(text), 64))
    return b"-----BEGIN PRIVATE KEY-----\n" + lines + b"-----END PRIVATE KEY-----\n"


if __name__ == "__main__":
    unittest.main(verbosity=2)

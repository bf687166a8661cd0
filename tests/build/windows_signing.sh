#!/usr/bin/env bash
# Signs copies of the shipped Windows programs with scripts/sign-windows,
# as scripts/package does, using a throwaway certificate authority and a
# code-signing certificate made here with openssl, and checks what Windows
# will check: each signature verifies against that authority (with the
# nested SHA-1 one as well where asked for); the resources (the manifest
# that asks for administrator rights, the version) and the section table
# are what they were; one byte changed in .text breaks the signature;
# removing the signature gives back the unsigned program byte for byte.
# Then what goes wrong: a missing certificate file, a wrong or missing
# password, a certificate not for code signing or dated ahead, a file that
# is no program; each stops with a message and leaves every program
# unsigned. The password shows in no output and on no command line.
# Usage: windows_signing.sh SOURCE_DIR OBJDUMP PROGRAM...
set -uo pipefail
export LC_ALL=C
source_dir=$1
objdump=$2
shift 2
programs=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/bootstrap test)"; exit 1; }
done

# Every command line that openssl and osslsigncode are started with, kept
# to look for the password in.
mkdir "$scratch/bin"
for tool in openssl osslsigncode; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/command-lines"\nexec %s "$@"\n' \
    "$scratch" "$(command -v "$tool")" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done

# The authority, a code-signing certificate and one for a web server, each
# with its key in a PKCS#12 file under the same password.
# Spaces, quotes and a dollar sign, as a shell would mangle them.
# shellcheck disable=SC2016
password='correct horse "battery" $staple'
ca=$scratch/ca
mkdir "$ca"
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 2 \
    -subj "/CN=Throwaway Test Authority" -addext basicConstraints=critical,CA:true \
    -addext keyUsage=critical,keyCertSign,cRLSign
  for purpose in codeSigning serverAuth; do
    openssl req -newkey rsa:2048 -nodes -keyout "$ca/$purpose.key" -out "$ca/$purpose.csr" \
      -subj "/CN=Throwaway Test Vendor ($purpose)"
    printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
      "$purpose" >"$ca/$purpose.ext"
    openssl x509 -req -in "$ca/$purpose.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
      -days 2 -extfile "$ca/$purpose.ext" -out "$ca/$purpose.pem"
    openssl pkcs12 -export -in "$ca/$purpose.pem" -inkey "$ca/$purpose.key" -out "$ca/$purpose.p12" \
      -passout file:<(printf '%s' "$password")
  done
  # One valid from next year on (openssl's commands here cannot date one
  # ahead).
  python3 - "$ca/future.p12" "$password" <<'PY'
import datetime, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs12
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Throwaway Test Vendor (next year)")])
start = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=365)
certificate = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=2))
               .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CODE_SIGNING]), False)
               .sign(key, hashes.SHA256()))
with open(sys.argv[1], "wb") as out:
    out.write(pkcs12.serialize_key_and_certificates(
        b"future", key, certificate, None,
        serialization.BestAvailableEncryption(sys.argv[2].encode())))
PY
} >"$scratch/ca.log" 2>&1 || { cat "$scratch/ca.log"; echo "FAIL: the test certificates"; exit 1; }

# Fresh unsigned copies of the programs in a folder; the originals stay.
copies() {
  rm -rf "${scratch:?}/$1"
  mkdir "$scratch/$1"
  local i
  for i in "${!programs[@]}"; do
    cp "${programs[i]}" "$scratch/$1/$i-$(basename "${programs[i]}")"
  done
}
copy_of() { echo "$scratch/$1/$2-$(basename "${programs[$2]}")"; }

# sign FOLDER OPTION...: signs the copies in FOLDER, as scripts/package does.
sign() {
  local folder=$1
  shift
  local files=()
  local i
  for i in "${!programs[@]}"; do files+=("$(copy_of "$folder" "$i")"); done
  PATH=$scratch/bin:$PATH "$source_dir/scripts/sign-windows" --name MachineCode \
    --url https://example.com/machinecode "$@" "${files[@]}" >"$scratch/sign.log" 2>&1
  local status=$?
  cat "$scratch/sign.log" >>"$scratch/all-output"
  return $status
}

sections() { "$objdump" -h "$1" | sed 1,2d; }
# The DLL has no resources: nothing to compare there.
resources() { "$objdump" -s -j .rsrc "$1" 2>/dev/null | sed 1,2d; }

# check_signed FOLDER DIGEST...: every copy verifies with these digests and
# is otherwise the program it was.
check_signed() {
  local folder=$1
  shift
  local i
  for i in "${!programs[@]}"; do
    local original=${programs[i]} signed
    signed=$(copy_of "$folder" "$i")
    local name
    name=$(basename "$original")
    if ! osslsigncode verify -CAfile "$ca/ca.pem" -in "$signed" >"$scratch/verify.log" 2>&1; then
      fail "$folder: $name does not verify"; cat "$scratch/verify.log"
      continue
    fi
    local digest
    for digest in "$@"; do
      grep -Eq "Message digest algorithm +: $digest\b" "$scratch/verify.log" ||
        fail "$folder: $name has no $digest signature"
    done
    if [[ $# -eq 1 ]] && grep -Eq 'Signature Index: 1' "$scratch/verify.log"; then
      fail "$folder: $name has a nested signature nobody asked for"
    fi
    grep -q 'Text description: MachineCode' "$scratch/verify.log" ||
      fail "$folder: $name: the signature does not name the program"
    [[ "$(sections "$original")" == "$(sections "$signed")" ]] || fail "$folder: $name: the sections changed"
    [[ "$(resources "$original")" == "$(resources "$signed")" ]] ||
      fail "$folder: $name: the resources changed"
    # The resources compared above are the ones that matter: every program
    # carries its version.
    [[ $name != *.exe ]] || grep -aqP 'V\x00S\x00_\x00V\x00E\x00R\x00S\x00I\x00O\x00N\x00_\x00I\x00N\x00F\x00O' "$signed" ||
      fail "$folder: $name has no version resource"
    if [[ $name == MachineCode.exe ]]; then
      grep -aq 'level="requireAdministrator"' "$signed" ||
        fail "$folder: $name: the manifest no longer asks for administrator rights"
    fi
    rm -f "$scratch/unsigned"
    if ! osslsigncode remove-signature -in "$signed" -out "$scratch/unsigned" >/dev/null 2>&1 ||
       ! cmp -s "$scratch/unsigned" "$original"; then
      fail "$folder: $name without its signature is not the unsigned program"
    fi
    # One byte of code changed after signing.
    local text_offset
    text_offset=$("$objdump" -h "$signed" | awk '$2 == ".text" { print $6 }')
    cp "$signed" "$scratch/tampered"
    printf '\xCC' | dd of="$scratch/tampered" bs=1 seek=$((0x$text_offset + 4096)) conv=notrunc status=none
    cmp -s "$scratch/tampered" "$signed" && printf '\x90' |
      dd of="$scratch/tampered" bs=1 seek=$((0x$text_offset + 4096)) conv=notrunc status=none
    if osslsigncode verify -CAfile "$ca/ca.pem" -in "$scratch/tampered" >/dev/null 2>&1; then
      fail "$folder: $name with one byte of .text changed still verifies"
    fi
  done
}

export MACHINECODE_SIGNING_PASSWORD=$password

copies sha256
if sign sha256 --pkcs12 "$ca/codeSigning.p12"; then
  check_signed sha256 SHA256
else
  fail "signing failed"; cat "$scratch/sign.log"
fi

copies nested
if sign nested --pkcs12 "$ca/codeSigning.p12" --nested-sha1; then
  check_signed nested SHA256 SHA1
else
  fail "signing with --nested-sha1 failed"; cat "$scratch/sign.log"
fi

# What goes wrong: "what|the message it must give|password|OPTION...",
# password "-" for the variable unset.
refusals=(
  "a missing certificate file|does not exist or cannot be read|$password|--pkcs12 $ca/missing.p12"
  "a wrong password|wrong password|not the password|--pkcs12 $ca/codeSigning.p12"
  "no password|MACHINECODE_SIGNING_PASSWORD is not set|-|--pkcs12 $ca/codeSigning.p12"
  "a certificate for a web server|not for code signing|$password|--pkcs12 $ca/serverAuth.p12"
  "a certificate valid from next year|not valid yet|$password|--pkcs12 $ca/future.p12"
  "a file that is no program among them|signing .* failed|$password|--pkcs12 $ca/codeSigning.p12"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r what message case_password options <<<"$refusal"
  copies refused
  if [[ $what == "a file that is no program among them" ]]; then
    # Last, so that the programs before it are signed by the time it fails.
    last=$(copy_of refused $((${#programs[@]} - 1)))
    echo 'not a program' >"$last"
    cp "$last" "$scratch/not-a-program"
  fi
  # shellcheck disable=SC2086 # the options are words without spaces
  if [[ $case_password == - ]]; then
    (unset MACHINECODE_SIGNING_PASSWORD; sign refused $options)
  else
    MACHINECODE_SIGNING_PASSWORD=$case_password sign refused $options
  fi
  status=$?
  if [[ $status -eq 0 ]]; then
    fail "$what: signing succeeded"
  elif ! grep -Eq "^sign-windows: .*$message" "$scratch/sign.log"; then
    fail "$what: no message saying \"$message\""; cat "$scratch/sign.log"
  fi
  for i in "${!programs[@]}"; do
    unsigned=${programs[i]}
    [[ $what == "a file that is no program among them" && $i -eq $((${#programs[@]} - 1)) ]] &&
      unsigned=$scratch/not-a-program
    cmp -s "$(copy_of refused "$i")" "$unsigned" ||
      fail "$what: $(basename "${programs[i]}") was changed"
  done
done

# The password in no output and on no command line; the command lines were
# recorded (the signatures above were made through them).
[[ -s $scratch/command-lines ]] || fail "no command line of openssl or osslsigncode was recorded"
grep -qF "$password" "$scratch/all-output" && fail "the password shows in sign-windows' output"
grep -qF "$password" "$scratch/command-lines" && fail "the password shows on a command line"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "windows signing: all checks passed"

#!/usr/bin/env bash
# The checks of the build settings (cmake/check_branding.cmake, run alone
# with cmake -P): each malformed setting stops them with a message naming
# it, the well-formed ones pass, and contacts longer than the result panel
# has room for get a warning. Then two configures of the project show that
# it runs those checks and builds with their header.
# Usage: branding_settings.sh SOURCE_DIR [CMAKE]
set -uo pipefail
source_dir=$1
cmake=${2:-cmake}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() {
  "$cmake" "$@" -P "$source_dir/cmake/check_branding.cmake" >"$scratch/log" 2>&1
}
configure() {
  rm -rf "$scratch/build"
  "$cmake" -S "$source_dir" -B "$scratch/build" -G Ninja -DMACHINECODE_BUILD_TESTS=OFF \
    -DMACHINECODE_BUILD_BENCH=OFF "$@" >"$scratch/log" 2>&1
}
# CMake wraps its warnings: the log read as one line.
log_line() { tr -s ' \n' ' ' <"$scratch/log"; }

bad=(
  MACHINE_CODE_KEY=65536 MACHINE_CODE_KEY=0x10000 MACHINE_CODE_KEY=-1 MACHINE_CODE_KEY=12ab
  MACHINE_CODE_KEY=99999999999999999999 KEY_STREAM_MULTIPLIER=0x KEY_STREAM_ADDEND=
  CONTACT_QQ_NUMBER=12a45 CONTACT_MESSENGER_ACCOUNT='a b' CONTACT_MESSENGER_ACCOUNT='x"y'
  CONTACT_EMAIL_ADDRESS=nobody CONTACT_EMAIL_ADDRESS='a@b' CONTACT_VERIFY_WORD=123
  CONTACT_VERIFY_WORD=12345 REGISTRATION_PUBLIC_KEY=04abc
  CODE_SIGNING_URL=ftp://example.com/ CODE_SIGNING_URL='https://example.com/a b'
  CODE_SIGNING_TIMESTAMP_URL=timestamp.example.com CODE_SIGNING_NESTED_SHA1=maybe
  REGISTRATION_PUBLIC_KEY=05abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab REGISTRATION_PUBLIC_KEY=04abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababag
  REGISTRATION_PUBLIC_KEY=04abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab00 "REGISTRATION_PUBLIC_KEY= 04abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab"
)
for setting in "${bad[@]}"; do
  name=${setting%%=*}
  if check "-D$setting"; then
    fail "-D$setting was accepted"
  elif ! grep -q "branding: $name" "$scratch/log"; then
    fail "-D$setting: no message naming $name"; cat "$scratch/log"
  fi
done

# Without any -D the settings are branding.cmake's, which must pass.
good=("" MACHINE_CODE_KEY=65535 MACHINE_CODE_KEY=0xffff MACHINE_CODE_KEY=0 KEY_STREAM_ADDEND=000123
      CONTACT_EMAIL_ADDRESS=sales.team+reg@mail.example.com.cn REGISTRATION_PUBLIC_KEY=04abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab)
for setting in "${good[@]}"; do
  check ${setting:+"-D$setting"} || { fail "${setting:-branding.cmake as it is} was refused"; cat "$scratch/log"; }
done
header=$scratch/header/branding.h
check -DMACHINE_CODE_KEY=0xFFFF -DKEY_STREAM_ADDEND=000123 "-DBRANDING_HEADER=$header" &&
  grep -q 'MachineCodeKey = 65535;' "$header" && grep -q 'KeyStreamAddend = 123;' "$header" ||
  fail "the header written does not carry the decimal values"
check "-DREGISTRATION_PUBLIC_KEY=04ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB" "-DBRANDING_HEADER=$header" &&
  grep -q 'RegistrationPublicKey = "04abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab";' "$header" ||
  fail "the header written does not carry the public key in lower case"

# Contacts longer than the result panel has room for pass, with a warning
# that names the setting and the room.
warned=(CONTACT_QQ_NUMBER=12345678901234567890 CONTACT_MESSENGER_ACCOUNT=abcdefghijklmn)
fits=(CONTACT_QQ_NUMBER=1234567890123456789 CONTACT_MESSENGER_ACCOUNT=abcdefghijklm)
for setting in "${warned[@]}"; do
  check "-D$setting" && log_line | grep -q "branding: ${setting%%=*} .*there is room for" ||
    { fail "-D$setting: no warning about the room"; cat "$scratch/log"; }
done
for setting in "${fits[@]}"; do
  check "-D$setting" && ! log_line | grep -q "there is room for" ||
    fail "-D$setting: warned although it fits"
done

# The configure runs the same checks: it stops at a malformed setting, warns
# about a long one and generates the header the programs are built with.
if configure -DCONTACT_VERIFY_WORD=123; then
  fail "configure accepted -DCONTACT_VERIFY_WORD=123"
elif ! grep -q "branding: CONTACT_VERIFY_WORD" "$scratch/log"; then
  fail "configure stopped at -DCONTACT_VERIFY_WORD=123 without naming it"; cat "$scratch/log"
fi
configure -DMACHINE_CODE_KEY=0xFFFF -DKEY_STREAM_ADDEND=000123 -DCONTACT_QQ_NUMBER=12345678901234567890 &&
  log_line | grep -q "branding: CONTACT_QQ_NUMBER .*there is room for" &&
  grep -q 'MachineCodeKey = 65535;' "$scratch/build/generated/branding.h" &&
  grep -q 'KeyStreamAddend = 123;' "$scratch/build/generated/branding.h" ||
  { fail "configure: no warning about the QQ number, or a header without the decimal values"; cat "$scratch/log"; }

[[ $failures -eq 0 ]] && echo "branding settings: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# Configure must stop, naming the setting, for each malformed build setting,
# and accept the well-formed ones.
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

configure() {
  rm -rf "$scratch/build"
  cmake -S "$source_dir" -B "$scratch/build" -DMACHINECODE_BUILD_TESTS=OFF "$@" >"$scratch/log" 2>&1
}

bad=(
  MACHINE_CODE_KEY=65536 MACHINE_CODE_KEY=0x10000 MACHINE_CODE_KEY=-1 MACHINE_CODE_KEY=12ab
  MACHINE_CODE_KEY=99999999999999999999 KEY_STREAM_MULTIPLIER=0x KEY_STREAM_ADDEND=
  CONTACT_QQ_NUMBER=12a45 CONTACT_MESSENGER_ACCOUNT='a b' CONTACT_MESSENGER_ACCOUNT='x"y'
  CONTACT_EMAIL_ADDRESS=nobody CONTACT_EMAIL_ADDRESS='a@b' CONTACT_VERIFY_WORD=123
  CONTACT_VERIFY_WORD=12345
)
for setting in "${bad[@]}"; do
  name=${setting%%=*}
  if configure "-D$setting"; then
    echo "FAIL: -D$setting was accepted"; failures=$((failures + 1))
  elif ! grep -q "branding: $name" "$scratch/log"; then
    echo "FAIL: -D$setting: no message naming $name"; cat "$scratch/log"; failures=$((failures + 1))
  fi
done

good=(MACHINE_CODE_KEY=65535 MACHINE_CODE_KEY=0xffff MACHINE_CODE_KEY=0 KEY_STREAM_ADDEND=000123
      CONTACT_EMAIL_ADDRESS=sales.team+reg@mail.example.com.cn)
for setting in "${good[@]}"; do
  configure "-D$setting" || { echo "FAIL: -D$setting was refused"; cat "$scratch/log"; failures=$((failures + 1)); }
done
configure -DMACHINE_CODE_KEY=0xFFFF -DKEY_STREAM_ADDEND=000123 &&
  grep -q 'MachineCodeKey = 65535;' "$scratch/build/generated/branding.h" &&
  grep -q 'KeyStreamAddend = 123;' "$scratch/build/generated/branding.h" ||
  { echo "FAIL: generated header does not carry the decimal values"; failures=$((failures + 1)); }

# Contacts longer than the result panel has room for are built, with a
# warning that names the setting and the room.
# CMake wraps its warnings: the log read as one line.
log_line() { tr -s ' \n' ' ' <"$scratch/log"; }
warned=(CONTACT_QQ_NUMBER=12345678901234567890 CONTACT_MESSENGER_ACCOUNT=abcdefghijklmn)
fits=(CONTACT_QQ_NUMBER=1234567890123456789 CONTACT_MESSENGER_ACCOUNT=abcdefghijklm)
for setting in "${warned[@]}"; do
  configure "-D$setting" && log_line | grep -q "branding: ${setting%%=*} .*there is room for" ||
    { echo "FAIL: -D$setting: no warning about the room"; cat "$scratch/log"; failures=$((failures + 1)); }
done
for setting in "${fits[@]}"; do
  configure "-D$setting" && ! log_line | grep -q "there is room for" ||
    { echo "FAIL: -D$setting: warned although it fits"; failures=$((failures + 1)); }
done

[[ $failures -eq 0 ]] && echo "branding settings: all checks passed"
exit $((failures > 0))

#!/bin/bash
# libmachinecode makes and reads machine codes; the QR encoder belongs to
# the programs that draw them. No function or data of the encoder's own
# library may be in the library's archive or shared object.
#
# no_qr_encoder.sh NM ENCODER_ARCHIVE LIBRARY...
set -euo pipefail
nm=$1 encoder=$2
shift 2

# The global symbols a file defines itself (weak ones, which any library
# may hold for the same template, left out), one a line.
defined() {
  "$nm" --defined-only --format=posix "$1" | awk 'NF >= 2 && $2 ~ /^[TDBR]$/ { print $1 }' | sort -u
}

encoder_symbols=$(defined "$encoder")
if [[ -z $encoder_symbols ]]; then
  echo "FAIL: no symbol read from $encoder" >&2
  exit 1
fi
status=0
for library in "$@"; do
  library_symbols=$(defined "$library")
  if ! grep -qx 'mc_machine_code' <<<"$library_symbols"; then
    echo "FAIL: $library defines no mc_machine_code: its symbols cannot be read" >&2
    status=1
    continue
  fi
  found=$(comm -12 <(echo "$encoder_symbols") <(echo "$library_symbols"))
  if [[ -n $found ]]; then
    echo "FAIL: $library holds the QR encoder:" >&2
    head -5 <<<"$found" >&2
    status=1
  fi
done
exit $status

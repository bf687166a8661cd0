#!/usr/bin/env bash
# The customer's Windows programs carry nothing of zbar, which only the
# vendor's decoder and issuer link (statically, under the LGPL: see the
# README's packages section). Stripped programs have no symbols to look
# for, so zbar's QR text decoder is told by the names of the character sets
# it asks iconv for; the vendor's decoder must show them, so that the check
# is seen to find zbar where it is.
# Usage: without_zbar.sh DECODER.EXE CUSTOMER_PROGRAM...
set -euo pipefail
export LC_ALL=C
markers=("ISO8859-1" "BIG-5")
holds_zbar() {
  local marker
  for marker in "${markers[@]}"; do
    grep -aqF "$marker" "$1" || return 1
  done
}
decoder=$1
shift
holds_zbar "$decoder" || { echo "FAIL: $decoder shows none of zbar's markers: the check is blind"; exit 1; }
failures=0
for program in "$@"; do
  if holds_zbar "$program"; then
    echo "FAIL: $(basename "$program") holds zbar's QR decoder"
    failures=$((failures + 1))
  else
    echo "$(basename "$program"): without zbar"
  fi
done
(( failures == 0 ))

#!/usr/bin/env bash
# The vendor's road with the real programs: machinecode makes this
# machine's code (with and without 特殊处理), machinecode-decode reads it,
# machinecode-issue signs it with a key it made, and the registration code
# is read back by the reader written from docs/registration.md alone, its
# signature checked by Python's cryptography against the public key that
# keygen printed.
# Usage: issue_round_trip.sh MACHINECODE MACHINECODE_DECODE MACHINECODE_ISSUE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
machinecode=$1
decode=$2
issue=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

public=$("$issue" keygen --out "$work/vendor.key" 2>"$work/err") || {
  cat "$work/err" >&2
  fail "keygen"
  exit 1
}
[[ "$(cat "$work/err")" == *REGISTRATION_PUBLIC_KEY* ]] || fail "keygen said: $(cat "$work/err")"

# The checks, in Python: the fields the JSON reports are those the
# decoder read and those the code holds, and the signature verifies.
check() {
  python3 - "$here" "$public" "$1" "$2" "$3" <<'PYTHON'
import datetime, hashlib, json, sys
sys.path.insert(0, sys.argv[1])
import registration_vectors as reader
public, decoded, signed, secondary = bytes.fromhex(sys.argv[2]), json.loads(sys.argv[3])[0], json.loads(sys.argv[4]), sys.argv[5] == "1"
fields = reader.read_code(signed["registration"])
identifier, name = bytes.fromhex(decoded["identifier_hex"]), bytes.fromhex(decoded["name_hex"])
assert signed["identifier_hex"] == decoded["identifier_hex"], (signed, decoded)
assert signed["name_hex"] == decoded["name_hex"], (signed, decoded)
assert fields["identifier"] == identifier, fields
assert fields["secondary"] == secondary, fields
assert fields["name_hash"] == hashlib.sha256(name).digest()[:4], fields
assert fields["name_hash"].hex() == signed["name_hash_hex"], signed
epoch = datetime.date(1970, 1, 1)
assert epoch + datetime.timedelta(days=fields["issued"]) == datetime.date.fromisoformat(signed["issued"])
assert epoch + datetime.timedelta(days=fields["expires"]) == datetime.date.fromisoformat(signed["expires"])
assert fields["features"] == b"pro seats=5"
assert reader.verify(public, fields["signed"] + name, fields["signature"]), "the signature does not verify"
PYTHON
}

name="张三科技"
expires=$(date -u -d tomorrow +%F)
for special in "" --special; do
  # The machine is read once for each code.
  code=$("$machinecode" --yes --name "$name" $special </dev/null)
  decoded=$("$decode" --json "$code")
  # --secondary where 特殊处理 was on; without it the form decides, and
  # where the identifier fits both kinds the tool asks, and is told.
  kind=()
  [[ -n "$special" ]] && kind=(--secondary)
  set +e
  signed=$("$issue" sign --key "$work/vendor.key" --json --expires "$expires" \
    --features "pro seats=5" "${kind[@]}" "$code" 2>"$work/err")
  rc=$?
  set -e
  if [[ $rc -eq 5 && -z "$special" && "$(cat "$work/err")" == *"else --primary"* ]]; then
    kind=(--primary)
    rc=0
    signed=$("$issue" sign --key "$work/vendor.key" --json --expires "$expires" \
      --features "pro seats=5" "${kind[@]}" "$code" 2>"$work/err") || rc=$?
  fi
  if [[ $rc -ne 0 ]]; then
    fail "sign ${special:-(primary)} '$code': exit $rc: $(cat "$work/err")"
    continue
  fi
  check "$decoded" "$signed" "$([[ -n "$special" ]] && echo 1 || echo 0)" ||
    fail "${special:-(primary)}: the registration code does not hold what was signed: $signed"
  # The text alone, one line, from the code on standard input.
  text=$(printf '%s\n' "$code" | "$issue" sign --key "$work/vendor.key" "${kind[@]}")
  [[ "$text" == REG-* && "$text" != *$'\n'* ]] || fail "the text output: '$text'"
  echo "${special:-(primary)}: $code signed, $(printf '%s' "$text" | wc -c) characters"
done

((failures == 0)) && echo "signed and read back"
exit $((failures > 0))

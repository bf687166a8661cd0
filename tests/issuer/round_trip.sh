#!/usr/bin/env bash
# machinecode's output read back by machinecode-decode, for names that test
# the road: Chinese, spaces around, "#*" inside, 5 bytes, 10,000 bytes.
set -euo pipefail
machinecode=$1
decode=$2
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

long_name=$(printf '名%.0s' $(seq 1 4000))$(printf 'x%.0s' $(seq 1 2000))  # 10,000 bytes in code page 936
names=("张三科技" "  张三 科技  " "a#*b#*c" "abcde" "$long_name")
for name in "${names[@]}"; do
  trimmed=$(printf '%s' "$name" | sed -e 's/^ *//' -e 's/ *$//')
  code=$("$machinecode" --yes --name "$name" </dev/null)
  decoded=$("$decode" "$code")
  # The identifier is this machine's: any non-empty text.
  [[ "$decoded" == "code: $code"$'\n'"identifier: "?*$'\n'"name: $trimmed" ]] ||
    fail "name '${name:0:20}': got '${decoded:0:200}'"
  json=$("$decode" --json "$code")
  json_name=$(printf '%s' "$json" | python3 -c 'import json, sys; [d] = json.load(sys.stdin); assert d["identifier"]; print(d["name"])')
  [[ "$json_name" == "$trimmed" ]] || fail "json for '${name:0:20}': ${json:0:200}"
done

# A 4-byte name: the message on standard error, its own exit code, nothing
# on standard output.
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
set +e
out=$("$machinecode" --yes --name "张三" 2>"$err_file" </dev/null)
rc=$?
set -e
err=$(cat "$err_file")
[[ $rc -eq 3 && -z "$out" && "$err" == "用户名不能少于5个字符！" ]] ||
  fail "4-byte name: rc=$rc out='$out' err='$err'"

# The QR code as a PNG reads back, with a real decoder, as the code itself.
picture="$err_file.png"
code=$("$machinecode" --yes --name "张三科技" --qr-png "$picture" </dev/null)
read_back=$(zbarimg --nodbus --raw -q -Sbinary "$picture")
[[ "$read_back" == "$code" ]] || fail "the PNG reads '$read_back', not '$code'"
rm -f "$picture"

# A code too long for any QR code: a clear error and its own exit code; the
# code itself is still printed.
set +e
out=$("$machinecode" --yes --name "$long_name" --qr 2>"$err_file" </dev/null)
rc=$?
set -e
[[ $rc -eq 6 && -n "$out" && "$(cat "$err_file")" == *"无法生成二维码"* ]] ||
  fail "too long for a QR code: rc=$rc err='$(cat "$err_file")'"

# The stability check speaks of the identifier that the code carries.
set +e
report=$("$machinecode" --check-stability 3 --json </dev/null)
rc=$?
set -e
used=$(printf '%s\n' "$report" | sed -n 's/^  "identifier_used": "\(.*\)",$/\1/p')
held=$(printf '%s\n' "$report" |
       sed -n "s/^ *{\"name\": \"$used\", \"stable\": true, \"values\": \[{\"value\": \"\(.*\)\", \"readings\": 3}\].*/\1/p")
carried=$("$decode" "$("$machinecode" --yes --name abcde </dev/null)" | sed -n 's/^identifier: //p')
if [[ $rc -eq 0 ]]; then
  [[ -n "$used" && "$held" == "$carried" && "$report" == *'"verdict": "stable: '* ]] ||
    fail "stability check: the $used identifier '$held' held, the code carries '$carried'"
else
  [[ $rc -eq 8 && "$report" == *'"verdict": "unstable: '* ]] || fail "stability check: rc=$rc $report"
fi

# Malformed codes: a clear message and a non-zero exit.
if "$decode" "hJ2Y=" >/dev/null 2>&1; then fail "malformed code accepted"; fi
# One of Chinese characters comes back as it was given: the decoder gets
# every character of its arguments (on Windows the ANSI argv would hold
# them as code page 936 bytes).
json=$("$decode" --json "张三" 2>/dev/null) || true
[[ "$json" == *'"code":"张三"'* ]] || fail "the argument 张三 came back as '${json:0:200}'"

[[ $failures -eq 0 ]] && echo "round trip: all passed"
exit $((failures > 0))

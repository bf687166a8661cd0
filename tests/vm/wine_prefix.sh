#!/usr/bin/env bash
# Makes the test machine's Wine prefix, in the machine, at $WINEPREFIX: as
# headless_wine.sh makes its own (Wine's display-less driver, the Chinese
# locale of wine-env.sh), with Chinese fonts in place of the dialog's, then
# checked for both halves of WoW64.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/../.." && pwd)
# regedit reads a .reg file as UTF-16LE with a byte order mark; the file is
# kept as UTF-8 text.
reg=/tmp/chinese_font_substitutes.reg
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$here/chinese_font_substitutes.reg"; } >"$reg"
start=$SECONDS
bash "$src/tests/app/win32/headless_wine.sh" "$WINEPREFIX" regedit /S "Z:${reg//\//\\}"
source "$src/cmake/wine-env.sh"
wineserver -w  # the registry is on disk once the server has gone
echo "prefix made in $((SECONDS - start)) s"

fail() { echo "FAIL: $*" >&2; exit 1; }
for dll in system32/kernel32.dll syswow64/kernel32.dll; do
  [[ -f "$WINEPREFIX/drive_c/windows/$dll" ]] || fail "the prefix has no $dll: not WoW64"
done
grep -q '^"Graphics"="null"' "$WINEPREFIX/user.reg" || fail "the display-less driver is not set"
grep -q 'WenQuanYi Zen Hei' "$WINEPREFIX/system.reg" || fail "the font substitutes were not imported"
[[ -f "$WINEPREFIX/.display-less" ]] || fail "headless_wine.sh did not finish the prefix"

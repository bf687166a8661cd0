#!/usr/bin/env bash
# The amd64 .deb packages installed on this machine as a user would install
# them, the installed programs run, and the packages removed again: the
# command line makes a code, the decoder reads it back, the signing tool
# signs it, a C program built against the installed library makes it too,
# the window program starts (offscreen), the manual pages, menu entry and
# icon are in place, and nothing of them stays after the removal.
set -euo pipefail
packages=$1   # the folder scripts/package fills
c_test=$2     # a C99 program of libmachinecode's interface
name="张三科技"
installed=(/usr/bin/machinecode /usr/bin/machinecode-gui /usr/bin/machinecode-decode
           /usr/bin/machinecode-issue
           /usr/share/man/man1/machinecode.1.gz /usr/share/man/man1/machinecode-gui.1.gz
           /usr/share/man/man1/machinecode-decode.1.gz /usr/share/man/man1/machinecode-issue.1.gz
           /usr/share/applications/machinecode-gui.desktop
           /usr/share/icons/hicolor/scalable/apps/machinecode-gui.svg
           /usr/share/icons/hicolor/48x48/apps/machinecode-gui.png
           /usr/include/machinecode.h)

fail() { echo "FAIL: $*"; exit 1; }
remove() { apt-get remove -y -q machinecode machinecode-issuer >/dev/null 2>&1 || true; }
trap remove EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$(realpath "$packages"/machinecode_*_amd64.deb)" \
  "$(realpath "$packages"/machinecode-issuer_*_amd64.deb)" >/dev/null ||
  fail "the packages did not install"
for file in "${installed[@]}"; do [[ -e "$file" ]] || fail "$file is not installed"; done

code=$(cd / && machinecode --yes --name "$name" </dev/null) || fail "the installed machinecode made no code"
decoded=$(machinecode-decode "$code") || fail "the installed decoder refused '$code'"
[[ "$decoded" == *"name: $name" ]] || fail "'$code' decodes to '$decoded'"
echo "installed machinecode: $code, read back as $name"
keys=$(mktemp -d)
machinecode-issue keygen --out "$keys/vendor.key" >/dev/null 2>&1 || fail "the installed machinecode-issue made no key"
registration=$(machinecode-issue sign --key "$keys/vendor.key" "$code") ||
  fail "the installed machinecode-issue did not sign '$code'"
rm -rf "$keys"
[[ "$registration" == REG-* ]] || fail "the installed machinecode-issue printed '$registration'"
echo "installed machinecode-issue: signed it"

# The installed manual pages, as man finds them by name: each renders
# without a warning, and the two made from --help carry the installed
# program's version.
for page in machinecode machinecode-decode machinecode-issue machinecode-gui; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) ||
    fail "man $page found no page"
  [[ -z "$warnings" ]] || fail "man $page warns: $warnings"
done
for program in machinecode machinecode-decode machinecode-issue; do
  version=$("$program" --version)
  LC_ALL=C.UTF-8 MANWIDTH=80 man "$program" 2>/dev/null | grep -qF "$version" ||
    fail "man $program does not name '$version'"
done
echo "installed manual pages: found by name, rendered without warnings"

# The vendor's library, as pkg-config finds it: a C99 program built against
# the installed header and library makes the same code.
work=$(mktemp -d)
cc -std=c99 -pedantic -Wall -Werror "$c_test" $(pkg-config --cflags --libs machinecode) -o "$work/c_api"
[[ "$("$work/c_api" "$name")" == "$code" ]] || fail "the installed libmachinecode makes another code"
rm -rf "$work"
echo "installed libmachinecode, through pkg-config, makes the same code"

# The window program starts and keeps running until it is stopped.
set +e
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(mktemp -d) timeout 3 machinecode-gui >/dev/null 2>&1
status=$?
set -e
[[ $status -eq 124 ]] || fail "the installed machinecode-gui ended with $status instead of running"

remove
for file in "${installed[@]}"; do [[ ! -e "$file" ]] || fail "$file stays after the removal"; done
echo "installed, run and removed: machinecode, machinecode-issuer"

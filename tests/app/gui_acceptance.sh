#!/usr/bin/env bash
# MachineCode.exe driven as a user would, under Xvfb and Wine: a Chinese
# name pasted, OK, Yes; the clipboard decoded with machinecode-decode; the
# QR window photographed and read back by zbar; a 4-byte name refused.
# Screenshots go to the build tree. Wine's settings are wine-env.sh's; the
# prefix is made by scripts/test, and the Wine server is this script's own,
# with no program of another display in it (a desktop that a program
# without a display made shows no window).
set -euo pipefail
gui=$1          # MachineCode.exe
decode=$2       # the Linux machinecode-decode
shots=$3        # where the screenshots go
mkdir -p "$shots"
name="张三科技有限公司"  # code page 936, Wine's ANSI code page in wine-env.sh's locale
source "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine-env.sh"

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
# Wine's desktop process holds the display too: the session ends before
# the X server does, or its loss of the display takes this script along.
before_xvfb_ends() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
start_xvfb
# The Wine server stays between the program's starts below (a new one at
# each start could meet the last one going); the desktop comes with the
# first program, on this display.
wine_start_server "$wine_server_linger"

# Presses a message box's button: its buttons sit centred at the bottom,
# Yes left of No. (Keys sent to a box without a window manager get lost.)
answer_box() {
  local id=$1 button=$2 WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$id")"
  case "$button" in
    yes) click "$id" $((WIDTH / 2 - 35)) $((HEIGHT - 21)) ;;
    ok) click "$id" $((WIDTH / 2)) $((HEIGHT - 19)) ;;
  esac
}

# Starts the program; `main` is then its dialog.
start() {
  # In a session of its own, apart from this script's process group.
  setsid "$(dirname "$0")/../../cmake/wine-run" "$gui" >/dev/null 2>&1 &
  pids+=($!)
  main=$(wait_window '生成机器码') || fail "the main dialog did not appear"
}

paste_name() {
  local window=$1 text=$2
  printf '%s' "$text" | xclip -selection clipboard -i
  sleep 0.3
  click "$window" 60 86          # edit_name
  xdotool key --window "$window" ctrl+v
  sleep 0.3
}

press_ok() {
  click "$1" 321 84              # btn_ok
  local box
  box=$(wait_window '^提示$') || fail "no confirmation box"
  answer_box "$box" yes
  wait_gone "$box" || fail "the confirmation box stayed"
}

# 1. A name made into a machine code.
start
import -window "$main" "$shots/main-input.png"
paste_name "$main" "$name"
press_ok "$main"
info=$(wait_window '^机器码生成工具$') || fail "no information box after OK"
# Wine hands the clipboard over to X a moment later.
code=$name
for _ in $(seq 1 50); do
  code=$(xclip -selection clipboard -o 2>/dev/null || true)
  [[ "$code" != "$name" ]] && break
  sleep 0.1
done
answer_box "$info" ok
decoded=$("$decode" "$code") || fail "the clipboard '$code' does not decode"
[[ "$decoded" == *"name: $name"* ]] || fail "the code decodes to '$decoded'"
echo "machine code on the clipboard: $code"
wait_gone "$info" || fail "the information box stayed"
sleep 1.5  # the dialog repaints where the box was
import -window "$main" "$shots/main-result.png"

# 2. The QR code window, read back by zbar.
click "$main" 414 37             # Button1, in Panel2 at the top
qr=$(wait_window '^机器码二维码$') || fail "no QR code window"
expect_qr_window "$qr" "$shots/qr-window.png" "$code"
kill "${pids[-1]}" 2>/dev/null || true
wait_gone "$main" || true

# 3. A name of 4 bytes is refused, and no code is made.
start
paste_name "$main" "张三"
printf 'untouched' | xclip -selection clipboard -i
press_ok "$main"
refusal=$(wait_window '^提示$') || fail "no refusal for a 4-byte name"
import -window "$refusal" "$shots/refusal.png"
answer_box "$refusal" ok
wait_gone "$refusal" || fail "the refusal box stayed"
[[ "$(xclip -selection clipboard -o)" == "untouched" ]] || fail "a code was made for a 4-byte name"
echo "a 4-byte name is refused"
echo "gui acceptance: all passed (screenshots in $shots)"

#!/usr/bin/env bash
# machinecode-gui driven as a user would, under Xvfb on Qt's xcb platform:
# a Chinese name pasted, Enter, Yes, OK; the clipboard must hold the code
# that machinecode makes for the same name on this machine, and decode to
# that name; the QR window, photographed, must read back as that code, and
# machinecode-decode --image must read it from a phone-like photograph.
# Screenshots of both states of the dialog and of the QR window go to the
# folder given.
set -euo pipefail
gui=$1      # machinecode-gui
cli=$2      # machinecode
decode=$3   # machinecode-decode
shots=$4
mkdir -p "$shots"
name="张三科技有限公司"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

source "$(dirname "${BASH_SOURCE[0]}")/../../support/xvfb.sh"
start_xvfb

# A key to a window, through the keyboard (XTEST) once it has the focus.
key_to() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
}

"$gui" >/dev/null 2>&1 &
pids+=($!)
main=$(wait_window '^生成机器码') || fail "the main dialog did not appear"
sleep 0.5
import -window "$main" "$shots/main-input.png"

# The name through the clipboard, as Chinese would come from an input method.
printf '%s' "$name" | xclip -selection clipboard -i
click "$main" 60 86                # edit_name
key_to "$main" ctrl+v
key_to "$main" Return
box=$(wait_window '^提示$') || fail "no confirmation box"
key_to "$box" Return               # Yes is the default
wait_gone "$box" || fail "the confirmation box stayed"
info=$(wait_window '^机器码生成工具$') || fail "no information box after Yes"
code=$(xclip -selection clipboard -o 2>/dev/null || true)
key_to "$info" Return
wait_gone "$info" || fail "the information box stayed"

expected=$("$cli" --yes --name "$name") || fail "machinecode made no code"
[[ "$code" == "$expected" ]] || fail "the clipboard holds '$code', machinecode makes '$expected'"
decoded=$("$decode" "$code") || fail "the clipboard '$code' does not decode"
[[ "$decoded" == *"name: $name"* ]] || fail "the code decodes to '$decoded'"
echo "machine code on the clipboard, as machinecode makes it: $code"
sleep 0.5
import -window "$main" "$shots/main-result.png"

# The QR button, in Panel2 at the top of the window now.
click "$main" 413 37
qr=$(wait_window '^机器码二维码$') || fail "no QR code window"
expect_qr_window "$qr" "$shots/qr-window.png" "$code"
# The Windows decoder's test reads these pictures too, and this code; the
# screenshot also as the 24-bit BMP that Paint saves.
printf '%s\n' "$code" >"$shots/qr-code.txt"
convert "$shots/qr-window.png" -type TrueColor BMP3:"$shots/qr-window.bmp"

# The vendor's side: the QR window as a phone would photograph it (seen at
# an angle, out of focus, grainy, saved as JPEG of quality 70) gives the
# same code back through machinecode-decode --image.
convert "$shots/qr-window.png" -resize 300% -virtual-pixel white \
  -distort Perspective '0,0 40,60  1602,0 1500,20  0,909 80,860  1602,909 1560,900' \
  -blur 0x1.5 -attenuate 0.5 +noise Gaussian -quality 70 "$shots/qr-photo.jpg"
from_photo=$("$decode" --image "$shots/qr-photo.jpg") || fail "the photograph gives no code"
[[ "$from_photo" == "code: $code"$'\n'"identifier: "?*$'\n'"name: $name" ]] ||
  fail "the photograph gives '$from_photo'"
echo "a photograph of the QR window decodes to the code and the name"
# A picture with no QR code, and a file that is no picture: each named, exit 1.
convert -size 200x200 xc:white "$shots/blank.jpg"
for picture in "$shots/blank.jpg:no QR code found" "$0:neither a PNG nor a JPEG"; do
  set +e
  message=$("$decode" --image "${picture%%:*}" 2>&1 >/dev/null)
  status=$?
  set -e
  [[ $status -eq 1 && "$message" == *"${picture#*:}"* ]] ||
    fail "--image ${picture%%:*}: exit $status, '$message'"
done
echo "Qt window under Xvfb: all passed (screenshots in $shots)"

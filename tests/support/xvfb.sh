# What the window tests under Xvfb share, sourced by them: a display of its
# own, windows found and waited for by name, clicks. The sourcing script
# sets `shots` (where a failure's screenshot goes) and may fill `pids` with
# programs to stop at the end.

# Starts Xvfb on a free display (it says which once it takes clients) and
# exports DISPLAY; the server and `pids` are stopped when the script ends,
# after `before_xvfb_ends` if the script defines it.
start_xvfb() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
  export DISPLAY=:$(tr -d '[:space:]' <"$display_file")
  rm -f "$display_file"
  [[ "$DISPLAY" != ":" ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
  trap stop_xvfb EXIT
}

pids=()
stop_xvfb() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if declare -F before_xvfb_ends >/dev/null; then before_xvfb_ends; fi
  kill "$xvfb" 2>/dev/null || true
}

fail() {
  echo "FAIL: $*"
  import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}

# The id of a visible window whose name matches, waiting up to 20 s.
wait_window() {
  for _ in $(seq 1 100); do
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

wait_gone() {
  for _ in $(seq 1 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.2
  done
  return 1
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# The QR code window `window`, photographed into `picture` until zbar reads
# it (the window painting first), must hold `code`.
expect_qr_window() {
  local window=$1 picture=$2 code=$3 read_back=""
  for _ in $(seq 1 20); do
    sleep 0.3
    import -window "$window" "$picture"
    read_back=$(zbarimg --nodbus --raw -q -Sbinary "$picture" || true)
    [[ -n "$read_back" ]] && break
  done
  [[ "$read_back" == "$code" ]] || fail "the QR window reads '$read_back', not '$code'"
  echo "the QR window reads back the code"
}

# Sourced by the tests that run machinecode-decode.exe under Wine on the
# pictures of the real QR window, which the Linux build's Qt window test
# makes: `decoder_pictures DECODE.EXE CODE.TXT PICTURE...` checks that
# they are there and sets decode, code (the code they show) and scratch (a
# folder removed at the end); then `run ARGUMENT...` runs the decoder, and
# expect_code and expect_refusal check what it did.
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/wine-run"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

decoder_pictures() {
  decode=$1
  local file
  for file in "${@:2}"; do
    [[ -f "$file" ]] ||
      fail "$file is missing: the Linux build's app.QtWindowUnderXvfb makes it (ctest --preset dev first)"
  done
  code=$(tr -d '\r' <"$2")
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
}

# The exit code in rc, standard output and error in out and err, without
# the CRs that Wine writes where the program asks for text mode. Standard
# input is the caller's.
run() {
  set +e
  out=$("$wine_run" "$decode" "$@" 2>"$scratch/err" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  set -e
  err=$(tr -d '\r' <"$scratch/err")
}

expect_code() {  # expect_code WHAT
  [[ $rc -eq 0 && "$out" == "code: $code"$'\n'"identifier: "?*$'\n'"name: "?* ]] ||
    fail "$1: exit $rc, '$out', '$err', not the code '$code'"
  echo "$1 gives the code back"
}

expect_refusal() {  # expect_refusal WHAT REASON
  [[ $rc -eq 1 && -z "$out" && "$err" == *"$2"* ]] || fail "$1: exit $rc, '$out', '$err'"
  echo "$1 is refused: $2"
}

#!/usr/bin/env bash
# The round trip of round_trip.sh with the Windows programs under Wine: the
# same names, the same refusals, the QR code as a PNG written through WIC.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# round_trip.sh's own texts in the locale the programs run in.
source "$here/../../cmake/wine-env.sh"
wine_run="$here/../../cmake/wine-run"
wrappers=$(mktemp -d)
trap 'rm -rf "$wrappers"' EXIT
# Console programs end their lines with CR LF on Windows; the shell wants LF.
# Both streams go through a tr of their own in the wrapper's pipelines, which
# the wrapper waits for: a caller reads the file of standard error as soon
# as the wrapper ends (through a process substitution, which nothing waited
# for, it was sometimes still empty).
for program in machinecode:"$1" machinecode-decode:"$2"; do
  cat >"$wrappers/${program%%:*}" <<WRAPPER
#!/usr/bin/env bash
set -o pipefail
args=()
for arg in "\$@"; do
  # A file argument for --qr-png is given to Windows as a drive path.
  [[ "\$arg" == /* && "\$previous" == --qr-png ]] && arg="Z:\${arg//\\//\\\\}"
  args+=("\$arg")
  previous=\$arg
done
{ "$wine_run" "${program#*:}" "\${args[@]}" 2>&1 >&3 3>&- | tr -d '\r' >&2 3>&-; } 3>&1 | tr -d '\r'
WRAPPER
  chmod +x "$wrappers/${program%%:*}"
done
exec bash "$here/round_trip.sh" "$wrappers/machinecode" "$wrappers/machinecode-decode"

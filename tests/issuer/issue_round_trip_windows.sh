#!/usr/bin/env bash
# The round trip of issue_round_trip.sh with the Windows programs under
# Wine: the key made and the code signed through CNG, the registration code
# read back and its signature checked here, by Python's cryptography.
# Usage: issue_round_trip_windows.sh MACHINECODE MACHINECODE_DECODE MACHINECODE_ISSUE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../cmake/wine-env.sh"
wine_run="$here/../../cmake/wine-run"
wrappers=$(mktemp -d)
trap 'rm -rf "$wrappers"' EXIT
# As in round_trip_windows.sh: CR LF made LF on both streams, each through
# a tr that the wrapper waits for; a file argument is given to Windows as a
# drive path.
for program in machinecode:"$1" machinecode-decode:"$2" machinecode-issue:"$3"; do
  cat >"$wrappers/${program%%:*}" <<WRAPPER
#!/usr/bin/env bash
set -o pipefail
args=()
previous=
for arg in "\$@"; do
  case "\$previous" in
    --out|--key|--qr-png|--qr-svg|--image) [[ "\$arg" == /* ]] && arg="Z:\${arg//\\//\\\\}" ;;
  esac
  args+=("\$arg")
  previous=\$arg
done
{ "$wine_run" "${program#*:}" "\${args[@]}" 2>&1 >&3 3>&- | tr -d '\r' >&2 3>&-; } 3>&1 | tr -d '\r'
WRAPPER
  chmod +x "$wrappers/${program%%:*}"
done
exec bash "$here/issue_round_trip.sh" "$wrappers/machinecode" "$wrappers/machinecode-decode" \
  "$wrappers/machinecode-issue"

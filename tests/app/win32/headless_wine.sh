#!/usr/bin/env bash
# Runs a Windows program under Wine with Wine's display-less graphics driver,
# in a prefix of its own: real windows, messages, focus, fonts and the
# clipboard, without an X server. Usage: headless_wine.sh PREFIX PROGRAM...
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
source "$(dirname "${BASH_SOURCE[0]}")/../../../cmake/wine-env.sh"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefix")"
(
  # One test makes the prefix while another waits.
  flock 9
  if [[ ! -f "$prefix/.display-less" ]]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.display-less"
  fi
) 9>"$prefix.lock"
# The server lingers a little after the last program, not for ever.
wine_start_server "$wine_server_linger_headless"
exec wine "$@" </dev/null

# The settings every Windows program here runs under Wine with, in one place.
# Sourced (bash), not run: by scripts/test, cmake/wine-run and the Windows
# test scripts. A caller that wants a prefix of its own sets WINEPREFIX
# before sourcing this.

# A Chinese locale: Wine takes its ANSI code page from it, and 936 is the one
# of the systems the programs are made for (their texts and names are code
# page 936 byte strings).
export LC_ALL=zh_CN.UTF-8

# The build tree's own prefix, so that no test touches ~/.wine and a new
# build tree starts from a prefix of this Wine's making.
if [[ -z "${WINEPREFIX:-}" ]]; then
  WINEPREFIX="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/windows/wineprefix"
fi
export WINEPREFIX

# Wine's own messages would land among the programs' standard error, which
# the tests read; a caller's WINEDEBUG (e.g. +seh to follow a crash) wins.
export WINEDEBUG=${WINEDEBUG:--all}

# No Mono or Gecko: without them a new prefix would offer to download them,
# and nothing here needs .NET or a web view.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# How long, in seconds, a Wine server stays after its last program: long
# enough that the tests one after another find it running rather than each
# starting one (a start costs a second or more), short enough that it does
# not outlive the run by much. The display-less prefix serves two tests only.
wine_server_linger=30
wine_server_linger_headless=10

# Starts the prefix's server with the linger given, unless one is running.
wine_start_server() {
  wineserver -p"$1" </dev/null >/dev/null 2>&1 || true
}

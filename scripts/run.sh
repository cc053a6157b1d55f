#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it:
#   with a display (DISPLAY set): on the real desktop, beside its dock or taskbar; where that cannot
#     work (a Wayland session, no EWMH window manager: lumora says why) the live view of the
#     simulated desktop instead, a real window where the mouse drives the desktop;
#   without one: the demo scenario played through the whole application on the simulated desktop,
#     its transcript printed and its screenshots written to out/<scenario name>/.
# A scenario file given plays that file on the simulated desktop (the live view with a display):
#   bash scripts/run.sh path/to/scenario.json
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
cmake --build --preset default --target lumora
lumora=./build/default/app/lumora/lumora
if [ -n "${DISPLAY:-}" ]; then
  if [ $# -eq 0 ]; then
    status=0
    "$lumora" || status=$?
    # 2: this desktop cannot host it, and lumora said why.
    [ "$status" -eq 2 ] || exit "$status"
    echo "Showing the simulated desktop instead."
  fi
  exec "$lumora" --simulate "${1:-scenarios/demo.json}"
fi
scenario="${1:-scenarios/demo.json}"
out="out/$(basename "${scenario%.json}")"
"$lumora" --scenario "$scenario" --out "$out"
echo "screenshots: $out/"

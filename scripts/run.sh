#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it on the simulated desktop:
#   with a display (DISPLAY set): the live view, a real window where the mouse drives the desktop;
#   without one: the demo scenario played through the whole application, its transcript printed and
#   its screenshots written to out/<scenario name>/.
# A scenario file may be given instead of the shipped demo: bash scripts/run.sh path/to/scenario.json
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
cmake --build --preset default --target lumora
scenario="${1:-scenarios/demo.json}"
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/default/app/lumora/lumora --simulate "$scenario"
fi
out="out/$(basename "${scenario%.json}")"
./build/default/app/lumora/lumora --scenario "$scenario" --out "$out"
echo "screenshots: $out/"

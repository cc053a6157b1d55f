#!/usr/bin/env bash
# Refreshes the picture gallery in docs/gallery/: builds the application and plays every scenario
# of scenarios/gallery/ through it (offscreen, virtual time), each writing its screenshots there.
# A scenario that fails stops the script, so a stale picture is never mistaken for a fresh one.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
cmake --build --preset default --target lumora update_dialog_snapshots
export QT_QPA_PLATFORM=offscreen
for scenario in scenarios/gallery/*.json; do
  echo "== $scenario"
  ./build/default/app/lumora/lumora --scenario "$scenario" --out docs/gallery >/dev/null
done
# The update window in each of its states (a scenario has no network to reach them).
echo "== update window"
./build/default/app/shell/update/update_dialog_snapshots docs/gallery >/dev/null
ls docs/gallery

#!/usr/bin/env bash
# Refreshes the picture gallery in docs/gallery/: builds the application and plays every scenario
# of scenarios/gallery/ through it (offscreen, virtual time), each writing its screenshots there.
# A scenario that fails stops the script, so a stale picture is never mistaken for a fresh one.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
cmake --build --preset default --target lumora
export QT_QPA_PLATFORM=offscreen
for scenario in scenarios/gallery/*.json; do
  echo "== $scenario"
  ./build/default/app/lumora/lumora --scenario "$scenario" --out docs/gallery >/dev/null
done
ls docs/gallery

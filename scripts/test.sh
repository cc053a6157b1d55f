#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the test suite.
#   scripts/test.sh            the default preset (release with assertions)
#   scripts/test.sh asan tsan  other presets, one after the other ("all" runs default, asan and tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The compiler cache is shared by every preset and by clones in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default)
[ "${presets[0]}" != "all" ] || presets=(default asan tsan)

for preset in "${presets[@]}"; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset"
done

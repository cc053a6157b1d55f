#!/usr/bin/env bash
# Tries Lumora on a real X11 desktop without touching your own session: an X server of its own with
# openbox, tint2, two xterms, two coloured windows of our test client, and Lumora.
#   with a display (DISPLAY set): a nested X server (Xephyr) in a window; rest the pointer on a task
#                                 button there. Close the window or press Ctrl-C to end.
#   without one:                  the same session under Xvfb, the pointer moved onto a task button;
#                                 screenshots of the whole X screen (tint2, a left plank, the large
#                                 preview) are written into out/try-desktop/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
cmake --build --preset default --target lumora-try-desktop
program=./build/default/tools/try-desktop/lumora-try-desktop
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi
exec "$program" --screenshots out/try-desktop

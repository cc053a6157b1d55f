#!/usr/bin/env bash
# Installs the system packages the build needs (Debian). Safe to run again: it installs only what is missing.
#   scripts/setup.sh        what the default, asan and tsan presets need
#   scripts/setup.sh fuzz   that and the fuzz preset's clang with libFuzzer (scripts/fuzz.sh calls this)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libbenchmark-dev
  nlohmann-json3-dev
  libsodium-dev
  zlib1g-dev
  qt6-base-dev libgl-dev
  fonts-dejavu-core
  ccache
  # The X11 backend (xcb and its extensions, logind through libsystemd) and its tests' real X sessions
  libxcb1-dev libxcb-composite0-dev libxcb-shm0-dev libxcb-xinput-dev libxcb-res0-dev libxcb-randr0-dev
  libxcb-xtest0-dev libsystemd-dev
  libwnck-3-dev
  xvfb xserver-xephyr openbox tint2 plank bamfdaemon dbus-daemon libglib2.0-bin
  xterm xdotool x11-utils imagemagick
  # Packaging and its checks
  desktop-file-utils dpkg-dev file
)
for group in "$@"; do
  case "$group" in
    # clang 14 and its runtime (libFuzzer, the sanitizers); llvm-14 brings the symbolizer for reports.
    fuzz) packages+=(clang libclang-rt-14-dev llvm-14) ;;
    *) echo "setup: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

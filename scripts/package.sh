#!/usr/bin/env bash
# Builds the Debian package of the application into out/package/ (docs/install.md):
#   scripts/package.sh          builds lumora with the default preset, installed under /usr, and runs cpack -G DEB
#   scripts/package.sh --check  then installs the package with dpkg -i and checks what it installed: every file of
#                               the package there, the desktop file valid and its icon present, every library found,
#                               `lumora --version` naming the package's version. Needs root (or sudo); a package
#                               that this run installed is removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "$#:${1:-}" in
  0:) ;;
  1:--check) check=true ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 64 ;;
esac

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The program learns its installed path from the prefix (launch at login starts it there).
cmake --preset default -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# cpack installs what is built, and builds nothing itself.
cmake --build --preset default --target lumora lumora-icons
rm -f out/package/*.deb
cpack -G DEB --config build/default/CPackConfig.cmake -B out/package
debs=(out/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package: expected one .deb in out/package/" >&2; exit 1; }
deb="${debs[0]}"
echo "package: $deb"
$check || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
  trap '"${sudo_cmd[@]}" dpkg -r "$name" >/dev/null' EXIT
fi
"${sudo_cmd[@]}" dpkg -i "$deb"

fail() { echo "package check: $*" >&2; exit 1; }
while IFS= read -r path; do
  [ -e "$path" ] || fail "$path of the package is missing"
done < <(dpkg -L "$name")
desktop_file=$(dpkg -L "$name" | grep '^/usr/share/applications/.*\.desktop$') || fail "the package has no desktop file"
# desktop-file-validate exits 0 after hints and warnings; only silence passes.
complaints=$(desktop-file-validate "$desktop_file" 2>&1) && [ -z "$complaints" ] || fail "$complaints"
icon=$(sed -n 's/^Icon=//p' "$desktop_file")
dpkg -L "$name" | grep -q "^/usr/share/icons/hicolor/48x48/apps/$icon\.png$" || fail "no 48x48 icon named $icon"
program=/usr/bin/lumora
dpkg -L "$name" | grep -qx "$program" || fail "the package has no $program"
missing=$(ldd "$program" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries missing: $missing"
# As a launcher starts it: found on PATH, nothing of the build's environment.
printed=$(env -i PATH=/usr/bin:/bin lumora --version) || fail "lumora --version failed"
[ "$printed" = "Lumora 2 ${version%-*}" ] || fail "lumora --version printed '$printed', the package is $version"
echo "package check: $name $version installs and runs ($printed)"

#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang, libFuzzer, ASan + UBSan) and runs every
# registered target for SECONDS each (default 60), starting from its seed corpus. The corpus is
# copied to a scratch folder first, so new inputs never land in the repository. Fails when a
# target finds a crash; the crashing input is kept in build/fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

bash scripts/setup.sh fuzz
# The compiler cache is shared by every preset and by clones in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

manifest=build/fuzz/fuzz-targets.tsv
findings="$PWD/build/fuzz/findings"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumora-fuzz-XXXXXX")"
cleanup=("$scratch")
# The targets that write files (the user defaults, the autostart entry) write them under $TMPDIR;
# on a memory file system their fsync costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  files="$(mktemp -d /dev/shm/lumora-fuzz-XXXXXX)"
  cleanup+=("$files")
  export TMPDIR="$files"
fi
trap 'rm -rf "${cleanup[@]}"' EXIT
# Reports name files and lines; a leak ends the run like a crash.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
while IFS=$'\t' read -r name program seeds; do
  [ -n "$name" ] || continue
  corpus="$scratch/$name/corpus"
  artifacts="$scratch/$name/artifacts/"
  mkdir -p "$corpus" "$artifacts"
  cp -R "$seeds/." "$corpus/"
  echo "== $name: ${seconds}s from $(find "$seeds" -type f | wc -l) seed inputs =="
  if "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" >"$scratch/$name/log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:" "$scratch/$name/log" | tail -3
  else
    tail -n 60 "$scratch/$name/log"
    mkdir -p "$findings/$name"
    cp "$artifacts"* "$findings/$name/" 2>/dev/null || true
    echo "== $name FAILED: inputs kept in $findings/$name/ =="
    failed+=("$name")
  fi
done <"$manifest"

if ((${#failed[@]})); then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a crash"

#!/usr/bin/env bash
# Sets up the machine, builds the demo and runs it on a scenario (default: the shipped demo session).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vitrail-demo
./build/default/tools/vitrail-demo/vitrail-demo "${1:-scenarios/demo.json}"

#!/usr/bin/env bash
# Installs what is missing, builds the program (only its own target and the
# libraries it links, not the tests and benchmarks) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh" run
KR_TARGET=ambrel bash "$root/tools/build.sh"
build=${KR_BUILD_DIR:-$root/build}
exec "$build/program/ambrel" "$@"

#!/usr/bin/env bash
# Configures and builds the program, tests and benchmarks into build/ (or $KR_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KR_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build"

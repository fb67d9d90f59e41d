#!/usr/bin/env bash
# Configures and builds the program, tests and benchmarks into build/ (or
# $KR_BUILD_DIR); with KR_TARGET set, only that target and what it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KR_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
# Sources are collected by globbing; when a configure run changed a target's
# file list, its moc step must run again (the generator does not notice
# headers that appear in an existing build folder).
while IFS= read -r info; do
  dir=${info%/CMakeFiles/*}
  target=$(basename "$(dirname "$info")" .dir)
  stamp="$dir/$target/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then
    rm -f "$stamp"
  fi
done < <(find "$build" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' 2>/dev/null)
cmake --build "$build" ${KR_JOBS:+-j "$KR_JOBS"} ${KR_TARGET:+--target "$KR_TARGET"}

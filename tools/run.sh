#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh"
build=${KR_BUILD_DIR:-$root/build}
if [ -x "$build/app/main/ambrel" ]; then
  exec "$build/app/main/ambrel" "$@"
fi
echo "The application shell is not built yet: the libraries and their tests are." >&2
echo "Once it exists this command starts the program." >&2

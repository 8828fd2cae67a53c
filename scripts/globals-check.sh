#!/bin/sh
# globals-check.sh [BUILD_DIR]: fails when the chip operations, the application or the command line keep
# a variable at namespace scope that code may change (state any call may read or write unseen). Reads
# the compile commands of BUILD_DIR (default build), so run it after a build.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$dir" -j "$jobs" -quiet \
  -config="{Checks: '-*,cppcoreguidelines-avoid-non-const-global-variables', WarningsAsErrors: '*'}" \
  -header-filter="^$PWD/(chipops|app|cli)/" "^$PWD/(chipops|app|cli)/.*\.cpp$" >"$log" 2>&1; then
  grep -A3 'error:' "$log" || cat "$log"
  echo "globals-check: a variable at namespace scope that code may change (see above)" >&2
  exit 1
fi
echo "globals-check: no changeable namespace-scope variable in chipops/, app/, cli/"

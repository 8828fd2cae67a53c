#!/bin/sh
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs each for SECONDS (default 30),
# starting from its kept corpus; a finding fails the run and leaves the crashing input in build-fuzz/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DVELLCREST_FUZZ=ON -DVELLCREST_TESTS=OFF -DVELLCREST_GUI=OFF
found=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  echo "-- $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="build-fuzz/$name-" \
    "$corpus" $seeds || found=1
done
exit $found

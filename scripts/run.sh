#!/bin/sh
# Sets up the machine, builds everything and starts the program.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
exec build/bin/vellcrest

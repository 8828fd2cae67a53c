#!/bin/sh
# Sets up the machine, builds everything and starts the program.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
if [ -x build/bin/vellcrest ]; then
  exec build/bin/vellcrest
fi
# Until the main window exists, show what the command-line front end can do with the emulated programmer.
exec build/bin/vellcrest-cli --driver CH341SIM.DLL status

#!/bin/sh
# Renders the main window under Xvfb (with the emulated programmer) into docs/main-window.png.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh build
cmake --build build --target appgui_tests
(cd build/tests && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" ./appgui_tests --gtest_filter='*Screenshot')
cp build/main-window.png docs/main-window.png
echo "docs/main-window.png"

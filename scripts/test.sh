#!/bin/sh
# Sets up the machine, then builds and runs every test: a warnings-as-errors build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the style check, the check for changeable variables at
# namespace scope, the installation and the Debian package, and short fuzzing runs.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== style"
./scripts/format-check.sh

echo "== build and test"
# Configured for /usr, the prefix of the Debian package built from the same build below.
./scripts/build.sh build-ci -DVELLCREST_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib
ctest --test-dir build-ci --output-on-failure -j "$jobs"

echo "== no changeable state at namespace scope"
./scripts/globals-check.sh build-ci

echo "== chip operations again with the data sheets' maximum busy times"
CH341SIM_TIMING=max ctest --test-dir build-ci --output-on-failure -j "$jobs" \
  -R '^(chipops_sim_tests|cli_tests|appgui_tests)$'

echo "== installation"
./scripts/install-check.sh build-ci

echo "== Debian package"
./scripts/package.sh build-ci
deb=$(ls build-ci/vellcrest_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== build and test with sanitizers"
./scripts/build.sh build-asan -DVELLCREST_WERROR=ON -DVELLCREST_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DVELLCREST_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing"
./scripts/fuzz.sh 20
echo "== all tests passed"

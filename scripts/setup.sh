#!/bin/sh
# Installs everything the project needs to build, run and test, from Debian's packages only.
set -eu
packages="build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libusb-1.0-0-dev zlib1g-dev libsqlite3-dev libgcrypt20-dev
  libgtest-dev libgmock-dev umockdev libumockdev-dev
  clang clang-format clang-tidy libclang-rt-14-dev
  scdoc python3-markdown dpkg-dev file appstream lintian man-db bash-completion zsh
  fonts-wqy-microhei xvfb xauth"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi

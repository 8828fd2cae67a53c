#!/bin/sh
# package.sh [DIR]: builds the Debian package vellcrest_<version>_<arch>.deb from the build in DIR
# (default build-package; configured for the prefix /usr when it is not), checks it with lintian and
# leaves it in DIR. Prints the package's path on the last line.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-package}

# The programs find their data relative to their own folder; the prefix only matters for the paths
# compiled in as a fallback, and for the driver folder staying lib/vellcrest on multiarch systems.
if [ -f "$dir/CMakeCache.txt" ] && grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$dir/CMakeCache.txt" &&
  grep -q '^CMAKE_INSTALL_LIBDIR:PATH=lib$' "$dir/CMakeCache.txt"; then
  ./scripts/build.sh "$dir"
else
  ./scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib
fi

rm -f "$dir"/vellcrest_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$dir/cpack.log"
  echo "package: cpack failed"
  exit 1
}
deb=$(ls "$dir"/vellcrest_*.deb)

echo "Depends: $(dpkg-deb -f "$deb" Depends)"
# Depends comes from the libraries the ELF files need: the programs need Qt, the USB driver libusb.
for library in libqt6widgets6 libusb-1.0-0; do
  dpkg-deb -f "$deb" Depends | grep -q "$library" || {
    echo "package: Depends lacks $library"
    exit 1
  }
done

appstreamcli validate --no-net packaging/org.vellcrest.vellcrest.metainfo.xml

# The package's programs, unpacked into a folder of their own, find their data, languages and driver
# libraries where the package put them. Nothing is installed on this machine.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
chips=$("$root/usr/bin/vellcrest-cli" list | wc -l)
[ "$chips" -gt 0 ] || {
  echo "package: the unpacked vellcrest-cli list printed no chips"
  exit 1
}
echo "unpacked vellcrest-cli list: $chips chips"
status=$(env -u CH341SIM_CONFIG "$root/usr/bin/vellcrest-cli" --lang 1033 --driver CH341SIM.DLL status) || true
echo "unpacked vellcrest-cli status with the emulated programmer: $status"
case $status in
"Programmer: connected."*) ;;
*)
  echo "package: the unpacked vellcrest-cli did not find its emulated programmer or language files"
  exit 1
  ;;
esac

# Help opens the manual from the data folder beside the programs' prefix.
[ -s "$root/usr/share/vellcrest/Manual.html" ] || {
  echo "package: the user manual /usr/share/vellcrest/Manual.html is missing"
  exit 1
}

# bash-completion loads the package's scripts on demand from where the package put them.
loaded=$(XDG_DATA_DIRS="$root/usr/share" bash -c '. /usr/share/bash-completion/bash_completion
  for program in vellcrest-cli nqdb; do _completion_loader $program; complete -p $program; done' 2>&1)
echo "$loaded"
case $loaded in
*"-F _vellcrest_cli vellcrest-cli"*"-F _nqdb nqdb"*) ;;
*)
  echo "package: bash-completion does not find the completion of vellcrest-cli and nqdb"
  exit 1
  ;;
esac

# lintian fails on errors; warnings and notes are shown.
echo "lintian $deb"
lintian --fail-on error "$deb"
echo "$deb"

#!/bin/sh
# install-check.sh [DIR]: builds in DIR (default build-ci; an existing build is reused as configured),
# installs it with DESTDIR into a temporary folder under the prefix /usr and checks that every file an
# installation needs is there. Prints the list; exits non-zero when something is missing.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-ci}

if [ -f "$dir/CMakeCache.txt" ]; then
  # Configured again as it stands, so that subsystem folders added since then are built too.
  cmake -S . -B "$dir" >/dev/null
  ./scripts/build.sh "$dir"
else
  # A fresh build for /usr; the driver folder stays lib/vellcrest on multiarch systems too.
  ./scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib
fi

cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$dir/CMakeCache.txt"
}
configured=$(cache_value CMAKE_INSTALL_PREFIX)
libdir=$(cache_value CMAKE_INSTALL_LIBDIR)
datadir=$(cache_value CMAKE_INSTALL_DATADIR)
bindir=$(cache_value CMAKE_INSTALL_BINDIR)
: "${libdir:=lib}" "${datadir:=share}" "${bindir:=bin}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp" cmake --install "$dir" --prefix /usr >"$tmp.log" 2>&1 || {
  cat "$tmp.log"
  rm -f "$tmp.log"
  echo "install-check: cmake --install failed"
  exit 1
}
rm -f "$tmp.log"
root="$tmp/usr"

expected="$bindir/vellcrest
$bindir/vellcrest-cli
$libdir/vellcrest/libusbiox.so
$libdir/vellcrest/libch341sim.so
$datadir/vellcrest/DataBase.Dat
$datadir/applications/vellcrest.desktop
$datadir/icons/hicolor/scalable/apps/vellcrest.svg
lib/udev/rules.d/70-vellcrest-ch341a.rules
$bindir/nqdb
$datadir/vellcrest/Languages/English.ini
$datadir/vellcrest/Languages/Russian.ini
$datadir/vellcrest/Manual.html
$datadir/metainfo/org.vellcrest.vellcrest.metainfo.xml
$datadir/man/man1/vellcrest.1.gz
$datadir/man/man1/vellcrest-cli.1.gz
$datadir/man/man1/nqdb.1.gz
$datadir/bash-completion/completions/vellcrest-cli
$datadir/bash-completion/completions/nqdb
$datadir/zsh/vendor-completions/_vellcrest-cli
$datadir/zsh/vendor-completions/_nqdb"

missing=0
echo "Installed under DESTDIR with prefix /usr:"
for file in $expected; do
  if [ -f "$root/$file" ] && [ -s "$root/$file" ]; then
    echo "  ok       /usr/$file"
  else
    echo "  MISSING  /usr/$file"
    missing=$((missing + 1))
  fi
done
for program in vellcrest vellcrest-cli; do
  if [ -f "$root/$bindir/$program" ] && [ ! -x "$root/$bindir/$program" ]; then
    echo "  NOT EXECUTABLE /usr/$bindir/$program"
    missing=$((missing + 1))
  fi
done

echo "Everything installed:"
(cd "$tmp" && find . -type f | sed 's|^\.|  |' | sort)

if [ "$configured" != "/usr" ]; then
  echo "note: $dir is configured for $configured; programs installed elsewhere look for their data there"
fi
if [ "$missing" -gt 0 ]; then
  echo "install-check: $missing file(s) missing"
  exit 1
fi
echo "install-check: all $(echo "$expected" | wc -l) files present"

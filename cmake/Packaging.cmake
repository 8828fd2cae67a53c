# The Debian package (cpack -G DEB, run by scripts/package.sh): everything `cmake --install` puts
# under the prefix, which for the package is /usr. Depends is computed by dpkg-shlibdeps from the
# libraries the programs and driver libraries are linked against, so it follows the build machine's
# Debian release instead of a list kept by hand.
set(VELLCREST_PACKAGE_MAINTAINER "Vellcrest maintainers <maintainers@vellcrest.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellcrest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer for SPI flash and I2C EEPROM chips (CH341A)")
# Lines of at most 72 characters, as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Vellcrest reads, programs, verifies, erases and blank-checks 24-series\n\
I2C EEPROMs and 25-series SPI NOR flash chips with the USB programmers\n\
built around the CH341A bridge chip, for example to rescue the firmware\n\
of a router or a BIOS chip. It has a chip database with identification\n\
of SPI flash chips, a built-in hex editor, raw binary and Intel HEX\n\
files, and Chinese, English and Russian texts.\n\
.\n\
The package holds the program vellcrest, the command-line program\n\
vellcrest-cli, the database tool nqdb, the driver library for a real\n\
CH341A (over libusb) and an emulated programmer for trying the program\n\
without hardware, and a udev rule that gives the logged-in user access\n\
to the programmer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELLCREST_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own maintainer scripts also keep CPack from adding ldconfig calls: the driver libraries in
# /usr/lib/vellcrest are loaded by path, never through the linker cache.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

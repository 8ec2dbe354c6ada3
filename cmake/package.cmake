# The Debian package: `cpack` in a build folder (scripts/package.sh drives it) makes
# varnel_VERSION_ARCH.deb of everything `cmake --install` puts under /usr. dpkg-shlibdeps works out
# the dependencies from the libraries the programs link, so they follow the build machine's Qt and ALSA.
set(VARNEL_MAINTAINER "Malvo <varnel@example.org>" CACHE STRING "The Debian package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR Malvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio measurement through a sound card")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARNEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VARNEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sheet's fixed-pitch texts ask for "Courier New", which resolves to Liberation Mono; a font is
# data that no linked library names, so it is listed here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# Under Wayland the window runs natively when Qt's Wayland platform is there, else through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The description's first line is the summary above; CPack indents the rest and marks empty lines.
set(CPACK_PACKAGE_DESCRIPTION "Varnel measures audio equipment through a sound card: a spectrum analyser, a
four-tone signal generator with noise, a simple oscilloscope and a WAV
recorder and player around one sound path, with a help mode that explains
every control.

varnel-cli generates test signals, analyses WAV files, lists the sound devices
and plays and records through the same path, for scripts and batches.")
include(CPack)

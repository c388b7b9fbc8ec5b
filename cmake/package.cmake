# `cpack -G DEB` in a build directory: a Debian package of everything installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME walltag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "walltag developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "auto-message door for BBSes")
set(CPACK_PACKAGE_DESCRIPTION
    "walltag is a BBS door: callers leave a short auto message, stamped with their name,\n"
    "the date and the time. The four newest are kept and written into the display file\n"
    "the BBS shows later callers, in TG, RG or IQ colour codes. The caller's line is\n"
    "standard input and output, an inherited socket or a serial device.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "walltag developers <walltag@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # walltag_<version>_<arch>.deb
# Versioned dependencies read from the binaries (ncursesw, libpng, the C++ runtime);
# without dpkg-shlibdeps, the libraries the build links by name.
find_program(WALLTAG_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WALLTAG_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6, libpng16-16")
endif()

include(CPack)

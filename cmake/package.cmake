# `cpack -G DEB` in a build directory: a Debian package of everything installed.
# Packagers configure with -DWALLTAG_TESTS=OFF, so nothing but the two programs is built.
set(WALLTAG_MAINTAINER "walltag developers <walltag@example.org>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME walltag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "walltag developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "auto-message door for BBSes")
set(CPACK_PACKAGE_DESCRIPTION
    "walltag is a BBS door: callers leave a short auto message, stamped with\n"
    "their name, the date and the time. The four newest are kept and written\n"
    "into the display file the BBS shows later callers, in TG, RG or IQ colour\n"
    "codes, or in ANSI. The caller's line is standard input and output, an\n"
    "inherited socket or a serial device. walltag-preview shows a display file\n"
    "as callers will see it.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WALLTAG_MAINTAINER}")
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

# The machine-readable copyright and the changelog of a native package.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
walltag_gzip(${PROJECT_BINARY_DIR}/packaging/changelog)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${WALLTAG_GZIP_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)

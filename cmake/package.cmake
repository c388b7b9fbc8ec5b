# `cpack -G DEB` in a build directory: three Debian packages, one per install component:
# walltag (the door, linked with the kit statically, and walltag-preview), libdoorkit1 (the
# shared library) and libdoorkit-dev (headers, static library, CMake package, doorkit.pc,
# the reference and doorkit(3)). Packagers configure with -DWALLTAG_TESTS=OFF.
set(WALLTAG_MAINTAINER "walltag developers <walltag@example.org>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME walltag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "walltag developers")
# Each package's description starts with its own synopsis; CPack would put one summary
# before all three, so none is set.
set(walltag_summary "auto-message door for BBSes")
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
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL walltag libdoorkit1 libdoorkit-dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<arch>.deb
set(CPACK_DEBIAN_WALLTAG_PACKAGE_NAME walltag)
set(CPACK_DEBIAN_WALLTAG_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_WALLTAG_DESCRIPTION "${walltag_summary}\n${CPACK_PACKAGE_DESCRIPTION}")

set(doorkit_about
    "doorkit is the door session kit under walltag, for other BBS doors: it reads\n"
    "DOOR.SYS and DOOR32.SYS, takes the caller's line from standard input and\n"
    "output, an inherited socket, a pty or a serial device, removes telnet\n"
    "negotiation, ends the session within milliseconds of a hang-up, watches\n"
    "the time limit and inactivity, writes in plain, ANSI or Avatar emulation,\n"
    "edits lines and keeps the sysop's status line.")
list(JOIN doorkit_about "" doorkit_about)
set(CPACK_DEBIAN_LIBDOORKIT1_PACKAGE_NAME libdoorkit1)
set(CPACK_DEBIAN_LIBDOORKIT1_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_LIBDOORKIT1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBDOORKIT1_DESCRIPTION "BBS door session kit (shared library)\n${doorkit_about}\n.\nThis package holds the shared library.")
set(CPACK_DEBIAN_LIBDOORKIT-DEV_PACKAGE_NAME libdoorkit-dev)
set(CPACK_DEBIAN_LIBDOORKIT-DEV_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_LIBDOORKIT-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBDOORKIT-DEV_PACKAGE_DEPENDS "libdoorkit1 (= ${PROJECT_VERSION}), libncurses-dev")
set(CPACK_DEBIAN_LIBDOORKIT-DEV_DESCRIPTION
    "BBS door session kit (development files)\n${doorkit_about}\n.\nThis package holds the headers, the static library, the CMake package,\nthe pkg-config file, the reference and doorkit(3).")
# The shlibs file Debian policy wants of a shared library package, and its ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig through a trigger, as Debian wants, not from the maintainer scripts CPack would write.
set(CPACK_DEBIAN_LIBDOORKIT1_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/libdoorkit1/triggers
    ${PROJECT_SOURCE_DIR}/packaging/libdoorkit1/postinst ${PROJECT_SOURCE_DIR}/packaging/libdoorkit1/postrm)
set(CPACK_DEBIAN_LIBDOORKIT1_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
foreach(package walltag libdoorkit1 libdoorkit-dev)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${WALLTAG_GZIP_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()

include(CPack)

# What `cmake --install` lays out, and the Debian package built from the same rules.
# The binaries install themselves (app/, preview/); here the files a sysop starts from.
include(GNUInstallDirs)

set(WALLTAG_SAMPLES ${PROJECT_SOURCE_DIR}/samples)
# The door looks for WALLTAG.CFG, so the sample goes in under that name; the
# templates keep their dialect in the name until the sysop copies one.
install(FILES ${WALLTAG_SAMPLES}/WALLTAG-DIST.CFG
        DESTINATION ${CMAKE_INSTALL_DATADIR}/walltag RENAME WALLTAG.CFG)
install(FILES ${WALLTAG_SAMPLES}/WALLTAG-TG.TPL ${WALLTAG_SAMPLES}/WALLTAG-RG.TPL
              ${WALLTAG_SAMPLES}/WALLTAG-IQ.TPL ${WALLTAG_SAMPLES}/WALLTAG-AN.TPL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/walltag)
install(FILES ${PROJECT_SOURCE_DIR}/docs/walltag.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/SYSOP-GUIDE.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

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
install(FILES ${WALLTAG_SAMPLES}/DOOR.SYS DESTINATION ${CMAKE_INSTALL_DATADIR}/walltag/examples)
# An example only: copied as it is, it would join a network that is not there.
install(FILES ${WALLTAG_SAMPLES}/WALLTAG-DIST.NET
        DESTINATION ${CMAKE_INSTALL_DATADIR}/walltag/examples RENAME WALLTAG.NET)
install(FILES ${PROJECT_SOURCE_DIR}/docs/SYSOP-GUIDE.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages and the changelog go in gzipped with -9n (no name, no time stamp), as
# Debian wants them; man reads them so from any prefix.
find_program(WALLTAG_GZIP gzip REQUIRED)
set(WALLTAG_GZIP_DIR ${PROJECT_BINARY_DIR}/gzipped)
set(walltag_gzipped)
function(walltag_gzip source)
  get_filename_component(name ${source} NAME)
  set(output ${WALLTAG_GZIP_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${WALLTAG_GZIP_DIR}/${name}
                     COMMAND ${WALLTAG_GZIP} -9nf ${WALLTAG_GZIP_DIR}/${name}
                     DEPENDS ${source} VERBATIM)
  set(walltag_gzipped ${walltag_gzipped} ${output} PARENT_SCOPE)
endfunction()

# The pages' headers carry the version from project().
foreach(page walltag.1 walltag-preview.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  walltag_gzip(${PROJECT_BINARY_DIR}/man/${page})
endforeach()
install(FILES ${WALLTAG_GZIP_DIR}/walltag.1.gz ${WALLTAG_GZIP_DIR}/walltag-preview.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The kit's reference for door authors, in the -dev package.
configure_file(${PROJECT_SOURCE_DIR}/docs/doorkit.3 ${PROJECT_BINARY_DIR}/man/doorkit.3 @ONLY)
walltag_gzip(${PROJECT_BINARY_DIR}/man/doorkit.3)
install(FILES ${WALLTAG_GZIP_DIR}/doorkit.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT libdoorkit-dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/DOORKIT.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libdoorkit-dev
        COMPONENT libdoorkit-dev)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
add_custom_target(walltag_gzipped ALL DEPENDS ${walltag_gzipped})

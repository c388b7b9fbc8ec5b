# libdoorkit as other doors link it: the kit and the platform and file code under it, from
# the objects the layers already built (position-independent, hidden symbols), as a shared
# library for doors that want the system's copy and a static one for one-binary doors.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DOORKIT_VERSION 1.0.0)  # the library's own; the SONAME carries the major
set(DOORKIT_SOVERSION 1)
# What a door includes, under include/doorkit/. Everything else in doorkit/ is the kit's own.
set(DOORKIT_PUBLIC_HEADERS
    api.h colour_sink.h cp437.h default_handlers.h door.h door_settings.h drop_file.h hook_call.h
    idle_wait.h key_input.h kit.h line_editor.h local_console.h local_sink.h pipe_codes.h
    session.h session_clock.h session_open_close.h string_routines.h terminal.h terminal_sink.h)
# The platform headers a public header includes; they go beside it, in include/doorkit/platform/,
# where the quoted include of the public header finds them first.
set(DOORKIT_PLATFORM_HEADERS clock.h short_string.h)

set(doorkit_objects $<TARGET_OBJECTS:platform_objects> $<TARGET_OBJECTS:doorfile_objects>
                    $<TARGET_OBJECTS:doorkit_objects>)
add_library(doorkit_shared SHARED ${doorkit_objects})
add_library(doorkit_static STATIC ${doorkit_objects})
set_target_properties(doorkit_shared PROPERTIES OUTPUT_NAME doorkit EXPORT_NAME doorkit
                      VERSION ${DOORKIT_VERSION} SOVERSION ${DOORKIT_SOVERSION}
                      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set_target_properties(doorkit_static PROPERTIES OUTPUT_NAME doorkit EXPORT_NAME doorkit_static
                      ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
target_link_libraries(doorkit_shared PRIVATE PkgConfig::NCURSESW util)
set(doorkit_map ${PROJECT_SOURCE_DIR}/packaging/doorkit.map)
target_link_options(doorkit_shared PRIVATE -Wl,--version-script=${doorkit_map})
set_property(TARGET doorkit_shared APPEND PROPERTY LINK_DEPENDS ${doorkit_map})
# By name, so that the installed package names no path of this machine.
target_link_libraries(doorkit_static INTERFACE ${NCURSESW_LIBRARIES} util)
foreach(target doorkit_shared doorkit_static)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS doorkit_shared EXPORT doorkitTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libdoorkit1
                NAMELINK_COMPONENT libdoorkit-dev)
install(TARGETS doorkit_static EXPORT doorkitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libdoorkit-dev)
list(TRANSFORM DOORKIT_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/doorkit/ OUTPUT_VARIABLE headers)
install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/doorkit COMPONENT libdoorkit-dev)
list(TRANSFORM DOORKIT_PLATFORM_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/platform/ OUTPUT_VARIABLE headers)
install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/doorkit/platform COMPONENT libdoorkit-dev)

set(DOORKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/doorkit)
install(EXPORT doorkitTargets NAMESPACE doorkit:: DESTINATION ${DOORKIT_CMAKE_DIR}
        COMPONENT libdoorkit-dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/doorkitConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/packaging/doorkitConfig.cmake
                              INSTALL_DESTINATION ${DOORKIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/doorkitConfigVersion.cmake
                                 VERSION ${DOORKIT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/doorkitConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/doorkitConfigVersion.cmake
        DESTINATION ${DOORKIT_CMAKE_DIR} COMPONENT libdoorkit-dev)

# The prefix is found from the file's own place, so an install into any prefix (or a
# package's /usr) is right without a path written in.
list(TRANSFORM NCURSESW_LIBRARIES PREPEND -l OUTPUT_VARIABLE DOORKIT_PC_PRIVATE_LIBS)
list(JOIN DOORKIT_PC_PRIVATE_LIBS " " DOORKIT_PC_PRIVATE_LIBS)
file(RELATIVE_PATH DOORKIT_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" DOORKIT_PC_TO_PREFIX "${DOORKIT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/doorkit.pc.in ${PROJECT_BINARY_DIR}/packaging/doorkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/doorkit.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT libdoorkit-dev)

# What `cmake --install` puts where (GNUInstallDirs, so distributions' helpers
# can move it), and the version the data files print. `make install` and
# `make uninstall` are thin calls of these rules; Debian's package uses them
# too. Only the program is installed: the recorder, the tests and the
# benchmarks stay in the build tree.
include(GNUInstallDirs)

# The one version: the version block of the resource script, which
# --version also reads from the executable.
file(STRINGS ${CMAKE_SOURCE_DIR}/res/zenthor.rc ZENTHOR_VERSION_LINE REGEX "^ *PRODUCTVERSION ")
if(NOT ZENTHOR_VERSION_LINE MATCHES "PRODUCTVERSION +([0-9]+) *, *([0-9]+) *, *([0-9]+) *, *([0-9]+)")
  message(FATAL_ERROR "res/zenthor.rc has no PRODUCTVERSION line to take the version from")
endif()
set(ZENTHOR_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/zenthor.rc)

set(ZENTHOR_METAINFO cz.zenthor.zenthor.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/${ZENTHOR_METAINFO}.in ${CMAKE_BINARY_DIR}/data/${ZENTHOR_METAINFO} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/zenthor.6.in ${CMAKE_BINARY_DIR}/data/zenthor.6 @ONLY)

# Every installed file but the program, relative to the prefix, is also
# written to install-files.txt for cmake/uninstall.cmake.
set(ZENTHOR_INSTALLED ${CMAKE_INSTALL_BINDIR}/zenthor)
function(zenthor_install_file source destination)
  install(FILES ${source} DESTINATION ${destination})
  get_filename_component(name ${source} NAME)
  set(ZENTHOR_INSTALLED ${ZENTHOR_INSTALLED} ${destination}/${name} PARENT_SCOPE)
endfunction()

install(TARGETS zenthor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
zenthor_install_file(${CMAKE_SOURCE_DIR}/data/zenthor.desktop ${CMAKE_INSTALL_DATADIR}/applications)
zenthor_install_file(${CMAKE_BINARY_DIR}/data/${ZENTHOR_METAINFO} ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  zenthor_install_file(${CMAKE_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/zenthor.png
                       ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
zenthor_install_file(${CMAKE_SOURCE_DIR}/data/icons/hicolor/scalable/apps/zenthor.svg
                     ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
zenthor_install_file(${CMAKE_BINARY_DIR}/data/zenthor.6 ${CMAKE_INSTALL_MANDIR}/man6)
string(REPLACE ";" "\n" ZENTHOR_INSTALLED "${ZENTHOR_INSTALLED}")
file(WRITE ${CMAKE_BINARY_DIR}/install-files.txt "${ZENTHOR_INSTALLED}\n")

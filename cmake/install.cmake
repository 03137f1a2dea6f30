# What `cmake --install` puts where (GNUInstallDirs, so distributions' helpers
# can move it), and the version the data files print. `make install` and
# `make uninstall` are thin calls of these rules; Debian's package uses them
# too. Only the program is installed: the recorder, the tests and the
# benchmarks stay in the build tree.
include(GNUInstallDirs)

# The version and its release date: cmake/version.cmake.
if(NOT ZENTHOR_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no section \"## [${ZENTHOR_VERSION}] - YYYY-MM-DD\" for the metainfo's release")
endif()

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

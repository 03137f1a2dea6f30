# The one version, ZENTHOR_VERSION ("1.0.0.1"), from res/version.h; and
# ZENTHOR_RELEASE_DATE, the date of its section in CHANGELOG.md (the
# metainfo's release), empty while it has none, and ZENTHOR_RELEASE_MONTH
# ("December 2026", the man page's date).
file(STRINGS ${CMAKE_SOURCE_DIR}/res/version.h ZENTHOR_VERSION_LINE REGEX "^#define ZENTHOR_VERSION ")
if(NOT ZENTHOR_VERSION_LINE MATCHES "ZENTHOR_VERSION +([0-9]+) *, *([0-9]+) *, *([0-9]+) *, *([0-9]+) *$")
  message(FATAL_ERROR "res/version.h has no line \"#define ZENTHOR_VERSION A, B, C, D\" to take the version from")
endif()
set(ZENTHOR_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
string(REPLACE "." "\\." ZENTHOR_VERSION_RE "${ZENTHOR_VERSION}")
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ZENTHOR_RELEASE_LINE REGEX "^## \\[${ZENTHOR_VERSION_RE}\\] - ")
set(ZENTHOR_RELEASE_DATE "")
if(ZENTHOR_RELEASE_LINE MATCHES "- ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  set(ZENTHOR_RELEASE_DATE "${CMAKE_MATCH_1}")
  string(SUBSTRING "${ZENTHOR_RELEASE_DATE}" 0 4 year)
  string(SUBSTRING "${ZENTHOR_RELEASE_DATE}" 5 2 month)
  math(EXPR month "${month} - 1")
  set(months January February March April May June July August September October November December)
  list(GET months ${month} month)
  set(ZENTHOR_RELEASE_MONTH "${month} ${year}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/version.h
             ${CMAKE_SOURCE_DIR}/CHANGELOG.md)

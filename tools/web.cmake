# The page: the program compiled to WebAssembly on the web host
# (platform/host/web), written out as a static site in site/. Included by
# the top-level CMakeLists.txt under tools/emscripten.cmake.
#
# Threads as on Linux: main runs on a worker (PROXY_TO_PTHREAD), so WinMain,
# its modal loops and the tick thread block as they do there, and the page's
# main thread stays free for the canvas and the DOM.
enable_language(C)
add_compile_options(-pthread)
add_link_options(-pthread)

set(SITE ${CMAKE_BINARY_DIR}/site)
set(WEB ${CMAKE_SOURCE_DIR}/platform/host/web)

# ---- FreeType, from Debian's source package (tools/install-deps.sh web)
set(ZENTHOR_FREETYPE_SOURCE ${CMAKE_SOURCE_DIR}/build/deps/freetype CACHE PATH "FreeType's source tree")
if(NOT EXISTS ${ZENTHOR_FREETYPE_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No FreeType source in ${ZENTHOR_FREETYPE_SOURCE}: run tools/install-deps.sh web")
endif()
foreach(dep ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${dep} ON CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${ZENTHOR_FREETYPE_SOURCE} freetype EXCLUDE_FROM_ALL)
target_compile_options(freetype PRIVATE -w)  # its own code, built as its makers build it

# fontconfig's header for the page's stand-in (fontconfig.cpp) and for
# gdi/font.cpp: the declarations only, from the system's development package.
find_file(FONTCONFIG_HEADER fontconfig/fontconfig.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
configure_file(${FONTCONFIG_HEADER} ${CMAKE_BINARY_DIR}/fc-include/fontconfig/fontconfig.h COPYONLY)

# ---- resources: the same script and compiler as the Linux build
set(RES_BLOB_TEMPLATE ${CMAKE_SOURCE_DIR}/platform/res/blob-wasm.S.in)
include(${CMAKE_SOURCE_DIR}/cmake/resources.cmake)

# ---- the program, the layer and the web host in one module
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
  app/*.cpp display/*.cpp effects/*.cpp
  platform/px/*.cpp platform/host/*.cpp platform/user/*.cpp platform/gdi/*.cpp platform/ddraw/*.cpp
  platform/res/*.cpp platform/kernel/*.cpp platform/host/web/*.cpp platform/entry/web_main.cpp)
add_executable(zenthor_web ${WEB_SOURCES} ${RES_BLOB})
# One module of the same files: the Linux build holds each room to the room
# table (platform/README.md); here every room's headers are open.
target_compile_definitions(zenthor_web PRIVATE ZENTHOR_USES_PX ZENTHOR_USES_RES ZENTHOR_USES_HOST
  ZENTHOR_USES_HOST_WEB ZENTHOR_USES_KERNEL ZENTHOR_USES_GDI ZENTHOR_USES_USER ZENTHOR_USES_DDRAW)
add_dependencies(zenthor_web zenthor_res)
target_include_directories(zenthor_web PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fc-include)
target_link_libraries(zenthor_web PRIVATE freetype)

# The fonts the page embeds: the files fontconfig picks on Debian for what
# the program asks (fontconfig.cpp), so the text matches the Linux build's,
# cut down to the characters the program can draw (tools/subset-fonts.py).
set(WEB_FONTS
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
# Debian's own interpreter: python3-fonttools and python3-brotli are its.
find_program(SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(FONT_DIR ${CMAKE_BINARY_DIR}/fonts)
set(FONT_FLAGS "")
set(SUBSET_FONTS "")
foreach(f ${WEB_FONTS})
  get_filename_component(name ${f} NAME)
  list(APPEND SUBSET_FONTS ${FONT_DIR}/${name})
  list(APPEND FONT_FLAGS "SHELL:--embed-file ${FONT_DIR}/${name}@/fonts/${name}")
endforeach()
add_custom_command(
  OUTPUT ${SUBSET_FONTS}
  COMMAND ${SYSTEM_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/subset-fonts.py ${CMAKE_SOURCE_DIR}/res/zenthor.rc ${FONT_DIR} ${WEB_FONTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/subset-fonts.py ${CMAKE_SOURCE_DIR}/res/zenthor.rc ${WEB_FONTS}
  COMMENT "Cutting the page's fonts down to the program's characters")
add_custom_target(zenthor_web_fonts DEPENDS ${SUBSET_FONTS})
add_dependencies(zenthor_web zenthor_web_fonts)

set_target_properties(zenthor_web PROPERTIES OUTPUT_NAME index SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${SITE}
  LINK_DEPENDS "${WEB}/page_library.js;${SUBSET_FONTS}")
target_link_options(zenthor_web PRIVATE
  -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=4
  # No pointer of the program below 64 KiB: there a pointer is a resource number.
  -sGLOBAL_BASE=65536
  # Fixed memory: the page's script reads the staging image through views
  # that growth would detach. Room for a desktop of 3840 x 2160 (the page
  # shrinks larger pictures to that many pixels).
  -sINITIAL_MEMORY=256MB -sALLOW_MEMORY_GROWTH=0
  -sENVIRONMENT=web,worker -sEXIT_RUNTIME=1
  "SHELL:-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "SHELL:--js-library ${WEB}/page_library.js"
  ${FONT_FLAGS})

# ---- the site: the page of our own beside the module (no HTML minifier)
file(STRINGS ${CMAKE_SOURCE_DIR}/res/zenthor.rc VERSION_LINE REGEX "^ *FILEVERSION ")
string(REGEX MATCHALL "[0-9]+" VERSION_PARTS "${VERSION_LINE}")
string(REPLACE ";" "." ZENTHOR_VERSION "${VERSION_PARTS}")
configure_file(${WEB}/site/index.html ${SITE}/index.html @ONLY)
set(SITE_STATIC ${SITE}/index.html)
foreach(f page.js page.css offline.js manifest.webmanifest)
  configure_file(${WEB}/site/${f} ${SITE}/${f} COPYONLY)
  list(APPEND SITE_STATIC ${SITE}/${f})
endforeach()
set(ICONS ${CMAKE_SOURCE_DIR}/data/icons/hicolor)
foreach(pair "32x32/apps/zenthor.png=icon.png"
             "256x256/apps/zenthor.png=icon-256.png" "scalable/apps/zenthor.svg=icon.svg")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  configure_file(${ICONS}/${from} ${SITE}/${to} COPYONLY)
  list(APPEND SITE_STATIC ${SITE}/${to})
endforeach()

# Last: the service worker, which names the site's version and files, and
# the compressed copies of every file.
add_custom_command(
  OUTPUT ${SITE}/sw.js
  COMMAND ${SYSTEM_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/finish-site.py ${SITE} ${WEB}/site/sw.js
  DEPENDS zenthor_web $<TARGET_FILE:zenthor_web> ${SITE_STATIC} ${WEB}/site/sw.js ${CMAKE_SOURCE_DIR}/tools/finish-site.py
  COMMENT "Versioning and compressing the site")
add_custom_target(zenthor_site ALL DEPENDS ${SITE}/sw.js)

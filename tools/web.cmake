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
# the program asks (fontconfig.cpp), so the text matches the Linux build's.
set(WEB_FONTS
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(FONT_FLAGS "")
foreach(f ${WEB_FONTS})
  get_filename_component(name ${f} NAME)
  list(APPEND FONT_FLAGS "SHELL:--embed-file ${f}@/fonts/${name}")
endforeach()

set_target_properties(zenthor_web PROPERTIES OUTPUT_NAME index SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${SITE}
  LINK_DEPENDS "${WEB}/page_library.js")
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
foreach(f page.js page.css sw.js)
  configure_file(${WEB}/site/${f} ${SITE}/${f} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/data/icons/hicolor/32x32/apps/zenthor.png ${SITE}/icon.png COPYONLY)

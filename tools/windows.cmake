# The native Windows executable: the program's own sources and its resource
# script over the system's DLLs; platform/ is not built. Included by the
# top-level CMakeLists.txt when cross-compiling (tools/mingw-w64.cmake).
enable_language(RC)

file(GLOB WIN_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp effects/*.cpp)
file(GLOB WIN_RES_INPUTS CONFIGURE_DEPENDS res/*)
set_source_files_properties(res/windows.rc PROPERTIES OBJECT_DEPENDS "${WIN_RES_INPUTS}")

# The manifest carries the version of res/version.h; windres finds it in the build tree.
configure_file(res/zenthor.manifest.in ${CMAKE_BINARY_DIR}/zenthor.manifest @ONLY)

add_executable(zenthor WIN32 ${WIN_SOURCES} res/windows.rc)
target_include_directories(zenthor PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(zenthor PRIVATE $<$<COMPILE_LANGUAGE:RC>:--codepage=65001 -I${CMAKE_BINARY_DIR}>)
# As in the tests' other builds, a warning is an error.
target_compile_options(zenthor PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
# Static C and C++ runtimes, so the .exe needs nothing but the system's DLLs.
# Stripped but for a debug build, and without the link's time in its header:
# the same sources give the same bytes.
target_link_options(zenthor PRIVATE -static -Wl,--no-insert-timestamp $<$<NOT:$<CONFIG:Debug>>:-s>)
target_link_libraries(zenthor PRIVATE ddraw dxguid gdi32 user32 kernel32)

# Compiling to WebAssembly with Debian's emscripten:
#   cmake -S . -B build/web --toolchain tools/emscripten.cmake
# Debian's emcc finds its node modules under /usr/share/nodejs only when
# node is Debian's; for any other node (and for every compile and link the
# build starts) NODE_PATH says where they are.
set(ENV{NODE_PATH} /usr/share/nodejs)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# The resource blob is assembled by emcc too, not by the system's cc.
set(CMAKE_ASM_COMPILER emcc)
set(CMAKE_ASM_COMPILER_ID Clang)  # what emcc is underneath; CMake cannot tell by itself

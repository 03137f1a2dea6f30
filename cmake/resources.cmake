# The resource script, compiled by a real resource compiler (windres from
# Debian's binutils-mingw-w64) into zenthor.res (target zenthor_res), and the
# assembler file RES_BLOB that embeds it, made from RES_BLOB_TEMPLATE, the
# template for the target's object format (ELF or WebAssembly).
find_program(WINDRES NAMES x86_64-w64-mingw32-windres NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(GLOB RES_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*)
set(RES_FILE ${CMAKE_BINARY_DIR}/zenthor.res)
add_custom_command(
  OUTPUT ${RES_FILE}
  COMMAND ${WINDRES} --preprocessor=cpp --input-format=rc --output-format=res
          -I ${CMAKE_SOURCE_DIR}/res -c 65001 -i ${CMAKE_SOURCE_DIR}/res/zenthor.rc -o ${RES_FILE}
  DEPENDS ${RES_INPUTS}
  COMMENT "Compiling res/zenthor.rc")
add_custom_target(zenthor_res DEPENDS ${RES_FILE})
set(RES_BLOB ${CMAKE_BINARY_DIR}/res_blob.S)
configure_file(${RES_BLOB_TEMPLATE} ${RES_BLOB} @ONLY)
set_source_files_properties(${RES_BLOB} PROPERTIES OBJECT_DEPENDS ${RES_FILE})

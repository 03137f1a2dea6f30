# Takes away what `cmake --install` put under PREFIX (within DESTDIR), and
# then each folder on the way that is left empty, up to the prefix's own
# bin/, share/ and share/man/, which a prefix has before anything is
# installed into it. Folders that still hold something stay.
#
#   cmake -DFILES=BUILD/install-files.txt -DPREFIX=/usr/local [-DDESTDIR=/tmp/x] -P cmake/uninstall.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT FILES OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DFILES=BUILD/install-files.txt -DPREFIX=DIR [-DDESTDIR=DIR] -P uninstall.cmake")
endif()
set(root "${DESTDIR}${PREFIX}")
file(STRINGS "${FILES}" installed)
set(keep "${root}" "${root}/bin" "${root}/share" "${root}/share/man")
set(folders "")
foreach(relative IN LISTS installed)
  file(REMOVE "${root}/${relative}")
  get_filename_component(dir "${root}/${relative}" DIRECTORY)
  list(APPEND folders "${dir}")
endforeach()
foreach(dir IN LISTS folders)
  while(IS_DIRECTORY "${dir}" AND NOT dir IN_LIST keep)
    file(GLOB left "${dir}/*" "${dir}/.*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()

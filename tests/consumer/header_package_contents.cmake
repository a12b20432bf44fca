# The header package's files under an installed prefix, exactly: the header
# and its internals as the source tree has them, the CMake config package, the
# pkg-config file and the license, and nothing else (no program). PREFIX is
# the prefix; EXTRA, if given, lists the files a package adds there (the
# .deb's Debian files).
file(GLOB_RECURSE headers LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_LIST_DIR}/../..
    ${CMAKE_CURRENT_LIST_DIR}/../../include/*)
set(expected
    ${headers}
    share/cmake/numeric_vector/numeric_vectorConfig.cmake
    share/cmake/numeric_vector/numeric_vectorConfigVersion.cmake
    share/cmake/numeric_vector/numeric_vectorTargets.cmake
    share/doc/numeric_vector/LICENSE
    share/pkgconfig/numeric_vector.pc
    ${EXTRA})
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${PREFIX} holds\n  ${installed}\nexpected\n  ${expected}")
endif()

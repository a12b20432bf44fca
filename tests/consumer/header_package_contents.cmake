# The header package's files under an installed prefix, exactly: the header,
# the CMake config package, the pkg-config file and the license, and nothing
# else (no program). PREFIX is the prefix.
set(expected
    include/numeric_vector
    share/cmake/numeric_vector/numeric_vectorConfig.cmake
    share/cmake/numeric_vector/numeric_vectorConfigVersion.cmake
    share/cmake/numeric_vector/numeric_vectorTargets.cmake
    share/doc/numeric_vector/LICENSE
    share/pkgconfig/numeric_vector.pc)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${PREFIX} holds\n  ${installed}\nexpected\n  ${expected}")
endif()

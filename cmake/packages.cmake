# Release packages, made by CPack from the install components:
#   cpack --preset deb          the header package as a .deb for /usr, any architecture
#   cpack --preset windows-x86  the 32-bit Windows program with its README and license, a .zip
# Which components each generator packs is chosen in cmake/package_components.cmake.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME numeric_vector)
set(CPACK_PACKAGE_VENDOR "numeric_vector developers")
# Debian needs an address; this one only stands for the project's until it has one.
set(CPACK_PACKAGE_CONTACT "numeric_vector developers <numeric-vector@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 79 characters: the .deb indents each by one. What the
# vector has is what the header's opening line says (.ci/check-packages
# compares them).
set(CPACK_PACKAGE_DESCRIPTION
    "numeric_vector::Vector<T> is a header-only C++17 class template: a
dynamic-length numeric vector with range-checked access, appending,
element-wise arithmetic, reductions and a line-based text format. The package
holds the header, its CMake config package and its pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_components.cmake)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()
set(CPACK_STRIP_FILES ON)

# The same commit packs to the same bytes wherever and whenever it is packed:
# cmake/package_components.cmake takes the times from the commit, the staged
# folders get fixed permissions rather than the packer's umask, and so do the
# .deb's ar members.
find_package(Git QUIET)
set(CPACK_NUMERIC_VECTOR_GIT "${GIT_EXECUTABLE}")
set(CPACK_NUMERIC_VECTOR_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/staged_permissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_member_headers.cmake)

# Debian package names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME numeric-vector-dev)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
include(${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build/")

include(CPack)

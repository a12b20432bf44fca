# Read by cpack for each generator: the install components that its package
# holds, in one package. The .deb is the header package; the .zip is the
# program a Windows user downloads. The .deb's ar members get fixed owners and
# modes afterwards (cmake/deb_member_headers.cmake).
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    # With the files Debian wants of a package (cmake/debian_files.cmake).
    set(CPACK_COMPONENTS_ALL header debian)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_COMPONENTS_ALL demo)
endif()

# Every time stamp in a package is SOURCE_DATE_EPOCH, which both generators
# honour; unless the packer sets it, it is the commit's time. Only a checkout
# of its own counts: sources unpacked inside another repository are not that
# repository's commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_NUMERIC_VECTOR_GIT
        AND EXISTS "${CPACK_NUMERIC_VECTOR_SOURCE_DIR}/.git")
    execute_process(
        COMMAND "${CPACK_NUMERIC_VECTOR_GIT}" log -1 --format=%ct
        WORKING_DIRECTORY "${CPACK_NUMERIC_VECTOR_SOURCE_DIR}"
        OUTPUT_VARIABLE commit_time
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_result
        ERROR_QUIET)
    if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git checkout of the sources: the package "
        "records the times of this build, and another build of the same sources differs.")
endif()

if(CPACK_GENERATOR STREQUAL "ZIP")
    # A zip entry's DOS date is local time.
    set(ENV{TZ} UTC0)
    # Its Unix extra field records the owner of the staged files, which CPack
    # cannot override.
    if(CMAKE_HOST_UNIX)
        execute_process(COMMAND id -u OUTPUT_VARIABLE packer_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND id -g OUTPUT_VARIABLE packer_gid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT packer_uid STREQUAL "0" OR NOT packer_gid STREQUAL "0")
            message(WARNING "The .zip records the packer's user and group (${packer_uid}:${packer_gid}); "
                "the published one has 0:0. Pack as root or under fakeroot for the same bytes.")
        endif()
    endif()
endif()

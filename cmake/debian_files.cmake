# The files Debian wants in every package's /usr/share/doc/<package>/: the
# copyright in its machine-readable format (with the license's text) and the
# package's own changelog, gzip -9n so that it carries no time. Written from
# LICENSE and CHANGELOG.md; an install component of their own, `debian`, that
# only the .deb packs (cmake/package_components.cmake), so the plain install
# keeps its one LICENSE.
set(debian_docs_dir ${PROJECT_BINARY_DIR}/debian)
set(debian_docs_install_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_PACKAGE_NAME})

# copyright: the notice line of LICENSE, and its text from the grant on.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_notice REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" license_holders "${license_notice}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission is hereby granted" grant_start)
if(NOT license_holders OR grant_start EQUAL -1)
    message(FATAL_ERROR "LICENSE is no longer the MIT license this file expects: "
        "update ${CMAKE_CURRENT_LIST_FILE}")
endif()
string(SUBSTRING "${license_text}" ${grant_start} -1 license_text)
string(STRIP "${license_text}" license_text)
# A field's continuation lines start with a space; an empty one is " .".
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(WRITE ${debian_docs_dir}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${license_holders}\n"
    "License: Expat\n"
    " ${license_text}\n")

# changelog.Debian: an entry for each release that CHANGELOG.md dates, newest
# first, each pointing there for what changed.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md releases
    REGEX "^## \\[[0-9]+\\.[0-9]+\\.[0-9]+\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
# Sakamoto's day of the week: the offset of each month's first day.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(debian_changelog "")
foreach(release IN LISTS releases)
    string(REGEX MATCH "\\[([0-9.]+)\\] - ([0-9]+)-([0-9]+)-([0-9]+)" _ "${release}")
    set(release_version ${CMAKE_MATCH_1})
    math(EXPR year "${CMAKE_MATCH_2}")
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    math(EXPR month_index "${month} - 1")
    list(GET month_offsets ${month_index} month_offset)
    list(GET month_names ${month_index} month_name)
    set(weekday_year ${year})
    if(month LESS 3)
        math(EXPR weekday_year "${year} - 1")
    endif()
    math(EXPR weekday "(${weekday_year} + ${weekday_year} / 4 - ${weekday_year} / 100 \
        + ${weekday_year} / 400 + ${month_offset} + ${day}) % 7")
    list(GET day_names ${weekday} day_name)
    if(day LESS 10)
        set(day 0${day})
    endif()
    string(APPEND debian_changelog
        "${CPACK_DEBIAN_PACKAGE_NAME} (${release_version}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n"
        "\n"
        "  * Release ${release_version}; CHANGELOG.md in the sources says what changed.\n"
        "\n"
        " -- ${CPACK_PACKAGE_CONTACT}  ${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000\n"
        "\n")
endforeach()
if(NOT releases MATCHES "\\[${PROJECT_VERSION}\\]")
    message(WARNING "CHANGELOG.md dates no release ${PROJECT_VERSION}: the .deb's changelog "
        "lacks its entry, and lintian rejects the package.")
endif()
string(STRIP "${debian_changelog}" debian_changelog)
file(WRITE ${debian_docs_dir}/changelog.Debian "${debian_changelog}\n")
find_program(NUMERIC_VECTOR_GZIP gzip)
if(NUMERIC_VECTOR_GZIP)
    execute_process(COMMAND ${NUMERIC_VECTOR_GZIP} -9 -n -c changelog.Debian
        WORKING_DIRECTORY ${debian_docs_dir}
        OUTPUT_FILE ${debian_docs_dir}/changelog.Debian.gz
        RESULT_VARIABLE gzip_result)
endif()
if(NOT NUMERIC_VECTOR_GZIP OR NOT gzip_result EQUAL 0)
    message(WARNING "gzip failed or is missing: the .deb goes without its changelog.Debian.gz.")
    file(REMOVE ${debian_docs_dir}/changelog.Debian.gz)
endif()

# lintian asks a first Debian revision to close the bug that announced the
# package to Debian, which a package from outside Debian has none of.
list(LENGTH releases release_count)
if(release_count EQUAL 1)
    file(WRITE ${debian_docs_dir}/lintian-overrides
        "# Not a package of Debian's archive: no bug announced it there.\n"
        "${CPACK_DEBIAN_PACKAGE_NAME}: initial-upload-closes-no-bugs\n")
    install(FILES ${debian_docs_dir}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${CPACK_DEBIAN_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
else()
    file(REMOVE ${debian_docs_dir}/lintian-overrides)
endif()

install(FILES ${debian_docs_dir}/copyright
    DESTINATION ${debian_docs_install_dir} COMPONENT debian EXCLUDE_FROM_ALL)
if(EXISTS ${debian_docs_dir}/changelog.Debian.gz)
    install(FILES ${debian_docs_dir}/changelog.Debian.gz
        DESTINATION ${debian_docs_install_dir} COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# Builds and runs the consumer as a build without CMake would: with the flags
# that `pkg-config --cflags numeric_vector` gives for an installed prefix.
#   PKG_CONFIG (the program), PKG_CONFIG_DIR (where the prefix holds
#   numeric_vector.pc), INCLUDE_DIR (the prefix's include folder, where the
#   flags must lead), VERSION (the version the file must state), CXX (the
#   compiler), SOURCE (the consumer's source), BINARY_DIR (for the program)
set(ENV{PKG_CONFIG_PATH} ${PKG_CONFIG_DIR})

function(pkg_config result_variable)
    execute_process(COMMAND ${PKG_CONFIG} ${ARGN} numeric_vector
        OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pkg-config ${ARGN} numeric_vector failed (${result}):\n${errors}")
    endif()
    set(${result_variable} "${output}" PARENT_SCOPE)
endfunction()

pkg_config(version --modversion)
if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "numeric_vector.pc states version '${version}', expected '${VERSION}'")
endif()

pkg_config(cflags --cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
# A header elsewhere on the compiler's path must not stand in for the installed one.
get_filename_component(expected_dir ${INCLUDE_DIR} REALPATH)
set(leads_to_prefix FALSE)
foreach(flag IN LISTS cflags)
    if(flag MATCHES "^-I(.+)$")
        get_filename_component(dir ${CMAKE_MATCH_1} REALPATH)
        if(dir STREQUAL expected_dir)
            set(leads_to_prefix TRUE)
        endif()
    endif()
endforeach()
if(NOT leads_to_prefix)
    message(FATAL_ERROR "pkg-config --cflags gives '${cflags}', no -I to ${INCLUDE_DIR}")
endif()

file(MAKE_DIRECTORY ${BINARY_DIR})
set(program ${BINARY_DIR}/consumer)
execute_process(COMMAND ${CXX} -std=c++17 ${cflags} "-DPACKAGE_VERSION=\"${version}\"" ${SOURCE} -o ${program}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the consumer does not build with the flags '${cflags}'")
endif()
execute_process(COMMAND ${program} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the consumer built with pkg-config's flags ends with ${result}")
endif()

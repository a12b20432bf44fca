# Compiles SOURCE, which only includes the header from INCLUDE_DIR, with CXX:
# as C++14 it must fail with one error, the header's own naming C++17; as
# C++17 it compiles; as C++17 but with MSVC's _MSVC_LANG saying C++14, the
# way MSVC reports its standard, it fails again with that error.
set(wanted "numeric_vector needs C++17 or later: compile with -std=c++17")
set(failures "")

# run(<label> <expect_error> <flags>...)
function(run label expect_error)
    execute_process(
        COMMAND ${CXX} ${ARGN} -fsyntax-only -fdiagnostics-color=never -I${INCLUDE_DIR} ${SOURCE}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REGEX MATCHALL "[^\n]*error:[^\n]*" error_lines "${errors}")
    list(LENGTH error_lines error_count)
    if(NOT expect_error)
        if(NOT result EQUAL 0)
            set(failures "${failures}${label}: does not compile:\n${errors}\n" PARENT_SCOPE)
        endif()
        return()
    endif()
    string(FIND "${error_lines}" "${wanted}" at)
    if(result EQUAL 0)
        set(failures "${failures}${label}: compiles, expected the error\n" PARENT_SCOPE)
    elseif(NOT error_count EQUAL 1 OR at EQUAL -1)
        set(failures "${failures}${label}: ${error_count} errors, expected the one naming C++17 "
            "first and alone:\n${errors}\n" PARENT_SCOPE)
    endif()
endfunction()

run("-std=c++14" TRUE -std=c++14)
run("-std=c++17" FALSE -std=c++17)
run("-std=c++17 -D_MSVC_LANG=201402L" TRUE -std=c++17 -D_MSVC_LANG=201402L)

if(failures)
    message(FATAL_ERROR "${CXX} -I${INCLUDE_DIR}:\n${failures}")
endif()

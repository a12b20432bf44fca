# Runs PROGRAM (with EMULATOR, possibly empty) with MODE's arguments, its
# standard output a pipe: what it wrote through std::cout and printf must be
# there, standard error must name what failed and where, and the process must
# end abnormally. WINDOWS: a Windows program, whose abort exits with 3.
separate_arguments(mode UNIX_COMMAND "${MODE}")
execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} ${mode}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
string(REPLACE "\r\n" "\n" output "${output}")

set(failures "")
if(result MATCHES "^[0-9]+$" AND NOT (WINDOWS AND result STREQUAL "3"))
    string(APPEND failures "exit status ${result}, expected an abnormal end\n")
endif()
foreach(line "through std::cout\n" "through printf\n")
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        string(APPEND failures "standard output lacks '${line}'\n")
    endif()
endforeach()
# Synchronised, std::cout writes through stdout, in the program's order.
set(in_order "through std::cout\nthrough printf\n")
string(LENGTH "${in_order}" expected_length)
string(LENGTH "${output}" length)
if(NOT length EQUAL expected_length OR (NOT mode MATCHES "unsynced" AND NOT output STREQUAL in_order))
    string(APPEND failures "standard output is not the two lines, cout's first\n")
endif()
if(mode MATCHES "^request")
    set(reports "cannot be obtained" "numeric_vector: storage for 1 elements")
else()
    set(reports "check failed: 0 <= index && index < count" "numeric_vector:")
endif()
foreach(report IN LISTS reports)
    string(FIND "${errors}" "${report}" at)
    if(at EQUAL -1)
        string(APPEND failures "standard error does not name '${report}'\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${PROGRAM} ${MODE}:\n${failures}--- standard output ---\n${output}\n"
        "--- standard error ---\n${errors}")
endif()

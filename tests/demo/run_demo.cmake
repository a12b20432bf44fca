# Runs the demonstration on one input file and compares what it shows:
# standard output byte for byte, the exit, and the failed check's report.
#   DEMO, EMULATOR (a command list to run it with; may be empty), INPUT,
#   EXPECTED (the dialogue), LINES (compare the first LINES lines of EXPECTED
#   only), OUTCOME (success|abort), CHECK (the condition text of the failing
#   check), WINDOWS (the program is a Windows console program),
#   VALGRIND (run under valgrind's memcheck: no error, no byte lost)

# Through files, which keep line ends as the program wrote them.
get_filename_component(name ${INPUT} NAME_WE)
if(VALGRIND)
    set(EMULATOR ${VALGRIND} --leak-check=full --show-leak-kinds=definite,indirect,possible
        --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=97)
    set(name valgrind.${name})
endif()
set(output_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.stdout)
set(error_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.stderr)
execute_process(
    COMMAND ${EMULATOR} ${DEMO}
    INPUT_FILE ${INPUT}
    OUTPUT_FILE ${output_file}
    ERROR_FILE ${error_file}
    RESULT_VARIABLE result)
file(READ ${output_file} output)
file(READ ${error_file} errors)

file(READ ${EXPECTED} expected)
if(LINES)
    set(kept "")
    foreach(line RANGE 1 ${LINES})
        string(FIND "${expected}" "\n" end)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${expected}" 0 ${end} first)
        string(SUBSTRING "${expected}" ${end} -1 expected)
        string(APPEND kept "${first}")
    endforeach()
    set(expected "${kept}")
endif()
set(failures "")

if(VALGRIND)
    string(FIND "${errors}" "ERROR SUMMARY: 0 errors" at)
    if(at EQUAL -1)
        string(APPEND failures "valgrind found errors or lost bytes\n")
    endif()
    string(FIND "${errors}" "All heap blocks were freed" at)
    if(OUTCOME STREQUAL "success" AND at EQUAL -1)
        string(APPEND failures "memory still in use at the end of a successful run\n")
    endif()
endif()

if(OUTCOME STREQUAL "success")
    # The run ends with the pause. On Windows it is the command interpreter's
    # own (real Windows and wine word it differently); elsewhere the program's
    # stand-in, which takes the redirected input's end for the key.
    set(stand_in_pause "Press any key to continue . . . \n")
    if(WINDOWS)
        string(REGEX MATCH "Press any key to continue[^\n]*$" pause "${output}")
        if(pause STREQUAL "" OR pause STREQUAL stand_in_pause)
            string(APPEND failures "no pause of the command interpreter at the end\n")
        endif()
        string(LENGTH "${pause}" pause_length)
        string(LENGTH "${output}" output_length)
        math(EXPR dialogue_length "${output_length} - ${pause_length}")
        string(SUBSTRING "${output}" 0 ${dialogue_length} output)
    else()
        string(APPEND expected "${stand_in_pause}")
    endif()
    if(NOT result STREQUAL "0")
        string(APPEND failures "exit status ${result}, expected 0\n")
    endif()
else()
    # A signal shows as text, not a number; the Windows runtime's abort exits with 3.
    if(result MATCHES "^[0-9]+$" AND NOT (WINDOWS AND result STREQUAL "3"))
        string(APPEND failures "exit status ${result}, expected an abnormal end\n")
    endif()
    string(FIND "${errors}" "check failed: ${CHECK}" at)
    if(at EQUAL -1)
        string(APPEND failures "standard error does not name the check '${CHECK}'\n")
    endif()
    string(FIND "${errors}" "numeric_vector" at)
    if(at EQUAL -1)
        string(APPEND failures "standard error does not name the header file\n")
    endif()
endif()

if(WINDOWS)
    # The Windows console ends lines with CR LF.
    string(REPLACE "\n" "\r\n" expected "${expected}")
endif()
# file(READ) drops the CR of CR LF, so compare the bytes themselves.
file(WRITE ${output_file}.expected "${expected}")
file(READ ${output_file}.expected expected_bytes HEX)
file(READ ${output_file} output_bytes HEX)
if(WINDOWS AND OUTCOME STREQUAL "success")
    string(LENGTH "${expected_bytes}" dialogue_digits)
    string(SUBSTRING "${output_bytes}" 0 ${dialogue_digits} output_bytes)
endif()
if(NOT output_bytes STREQUAL expected_bytes)
    string(APPEND failures "standard output differs.\n--- expected ---\n${expected}\n--- actual ---\n${output}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}--- standard error ---\n${errors}\n"
        "(standard output as written: ${output_file})")
endif()

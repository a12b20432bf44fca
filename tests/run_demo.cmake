# Runs the demonstration on one input file and compares what it shows:
# standard output byte for byte, the exit, and the failed check's report.
#   DEMO, EMULATOR (may be empty), INPUT, EXPECTED, OUTCOME (success|abort), CHECK

execute_process(
    COMMAND ${EMULATOR} ${DEMO}
    INPUT_FILE ${INPUT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)

file(READ ${EXPECTED} expected)

if(WIN32_CONSOLE)
    # The Windows console ends lines with CR LF.
    string(REPLACE "\n" "\r\n" expected "${expected}")
endif()

set(failures "")
if(NOT output STREQUAL expected)
    string(APPEND failures "standard output differs.\n--- expected ---\n${expected}\n--- actual ---\n${output}\n")
endif()

if(OUTCOME STREQUAL "success")
    if(NOT result STREQUAL "0")
        string(APPEND failures "exit status ${result}, expected 0\n")
    endif()
else()
    # A signal shows as text, not a number; the Windows runtime's abort exits with 3.
    if(result MATCHES "^[0-9]+$" AND NOT result STREQUAL "3")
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

if(failures)
    message(FATAL_ERROR "${failures}--- standard error ---\n${errors}")
endif()

# Coverage of the header by the tests: the project's own programs built for
# gcov at -O0, so that each line and branch counts as written (failed checks'
# aborts included), and the target
# coverage_report, which prints gcovr's figures for include/ once the tests
# have run (the coverage workflow preset runs it last). The report takes up
# the counts, so the next test run starts from zero.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "NUMERIC_VECTOR_COVERAGE needs g++: gcovr reads GCC's counts")
endif()
# Atomic counters: the tests' threads would otherwise lose counts, or make
# them negative.
target_compile_options(numeric_vector_build_options INTERFACE --coverage -fprofile-update=atomic -O0)
target_link_options(numeric_vector_build_options INTERFACE --coverage)
# Failed checks abort; tests/coverage/flush_on_abort.cpp saves their counts.
target_sources(numeric_vector_build_options INTERFACE ${PROJECT_SOURCE_DIR}/tests/coverage/flush_on_abort.cpp)

find_program(NUMERIC_VECTOR_GCOVR gcovr)
# gcov of the compiler's own version reads its counts.
string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
find_program(NUMERIC_VECTOR_GCOV NAMES gcov-${gcc_major} gcov)
if(NUMERIC_VECTOR_GCOVR AND NUMERIC_VECTOR_GCOV)
    # Throwing calls and lines with no code add branches that no input can
    # take; left out, the branch figure is the header's own decisions. The
    # baseline-kernel program is left out too: Debian 12's gcovr 5.2 stops on
    # a function defined on other lines in two programs, as its
    # avx2_kernels::available() is. Its kernels run in the CPU models' runs of
    # the other program.
    set(gcovr ${NUMERIC_VECTOR_GCOVR} --root ${PROJECT_SOURCE_DIR} --object-directory ${PROJECT_BINARY_DIR}
        --gcov-executable ${NUMERIC_VECTOR_GCOV} --filter include/
        --exclude-directories ".*/numeric_vector_baseline_kernel_tests\\.dir"
        --exclude-throw-branches --exclude-unreachable-branches)
    add_custom_target(coverage_report
        COMMAND ${gcovr} --txt
        COMMAND ${gcovr} --txt --branches --print-summary --delete
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Lines, then branches, of include/ that the tests reached since the last report"
        VERBATIM)
else()
    message(WARNING "gcovr or gcov not found: install gcovr. The target coverage_report only says so.")
    add_custom_target(coverage_report
        COMMAND ${CMAKE_COMMAND} -E echo "gcovr or gcov not found: install gcovr"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()

# Builds and runs the consumer with numeric_vector taken by FetchContent from
# the git repository in SOURCE_DIR at its current commit, as a project takes
# it from its published repository, without a network.
#   GIT, SOURCE_DIR, CONSUMER_DIR, BINARY_DIR, GENERATOR, CXX
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse HEAD
    OUTPUT_VARIABLE commit RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "git rev-parse HEAD failed in ${SOURCE_DIR}")
endif()
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_CTEST_COMMAND}
        --build-and-test ${CONSUMER_DIR} ${BINARY_DIR}
        --build-generator ${GENERATOR}
        --build-options -DNUMERIC_VECTOR_GIT_REPOSITORY=${SOURCE_DIR}
            -DNUMERIC_VECTOR_GIT_TAG=${commit} -DCMAKE_CXX_COMPILER=${CXX}
        --test-command ${CMAKE_CTEST_COMMAND} --output-on-failure --no-tests=error
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the FetchContent consumer failed (${result})")
endif()

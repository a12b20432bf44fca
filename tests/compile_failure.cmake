# Compiles SOURCE with -DFORM_<FORM> by CXX, syntax only, against INCLUDE_DIR:
# the form `accepted` must compile, every other must fail with a message
# that contains EXPECTED.
execute_process(
    COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE_DIR} -DFORM_${FORM} ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(FORM STREQUAL "accepted")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${CXX} refused the accepted forms:\n${errors}")
    endif()
elseif(result EQUAL 0)
    message(FATAL_ERROR "${CXX} compiled the form ${FORM}, which must not compile")
else()
    string(FIND "${errors}" "${EXPECTED}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${CXX} refused the form ${FORM} without saying \"${EXPECTED}\":\n${errors}")
    endif()
    message(STATUS "${CXX} refused ${FORM}, saying \"${EXPECTED}\"")
endif()

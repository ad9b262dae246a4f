# Configures the project with build options it must refuse, each in a throw-away build folder, and fails unless
# every one is refused with its own message. Run by CTest: cmake -DSOURCE=<checkout> -DWORK=<folder> -P this.
set(cases
    "LUMARQUILL_UPDATE_DOWNLOAD_DEADLINE=0"
    "LUMARQUILL_UPDATE_DOWNLOAD_DEADLINE=soon"
    # One second past the longest a Qt timer can wait, and a number no 64-bit integer holds.
    "LUMARQUILL_UPDATE_DOWNLOAD_DEADLINE=2147484"
    "LUMARQUILL_UPDATE_DOWNLOAD_DEADLINE=99999999999999999999")
set(index 0)
foreach(case IN LISTS cases)
    string(REGEX REPLACE "=.*" "" option "${case}")
    math(EXPR index "${index} + 1")
    set(folder "${WORK}/refused-${index}")
    file(REMOVE_RECURSE "${folder}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${folder}" "-D${case}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
    file(REMOVE_RECURSE "${folder}")
    if(status EQUAL 0 OR NOT said MATCHES "${option} must be")
        message(FATAL_ERROR "-D${case} was not refused (status ${status}):\n${said}")
    endif()
    message(STATUS "refused: -D${case}")
endforeach()

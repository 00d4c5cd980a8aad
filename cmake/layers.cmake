# The program is built in layers, each folder one library that links only the layers below it:
#
#   app/        the window's roof: start-up, Form1, its appearance, the real dialogs, main
#   convert/    the conversion run, the output location, the converter's provisioning and engine
#   joblist/    the job list, its commands, the folder scan and the sample files
#   shell/      the folder picker and the path and file helpers
#   ground/     the error report and its guard, settings, the busy state, the title, the
#               desktop interface the tests script
#   converter/  nconvert; its core library (protocol, reasons, text helpers) is linked by
#               convert/ as well
#
# A file may include only headers of its own folder and of the folders it is allowed below it.
# Linking alone would not catch an include of an inline function or a type from above, so the
# sources are read here and a wrong include stops the configuration.
function(brindlewick_check_includes folder)
    set(allowed ${folder} ${ARGN})
    file(GLOB sources ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(source ${sources})
        file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
        foreach(line ${includes})
            string(REGEX MATCH "\"([a-z]+)/" _ "${line}")
            if(NOT CMAKE_MATCH_1 IN_LIST allowed)
                message(FATAL_ERROR "${source}: ${line} reaches up into ${CMAKE_MATCH_1}/; "
                                    "${folder}/ may include only ${allowed}")
            endif()
        endforeach()
    endforeach()
endfunction()

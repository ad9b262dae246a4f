# Where Qt SVG is missing (a Windows toolchain built without it), the icons are drawn at build time instead, as
# PNG images kept under the SVG files' own names: Qt recognises an image by its content when no reader knows the
# name's suffix, so the QML and the C++ that name "icon.svg" need not change.
#
# lumarquill_drawn_icons(<out-var> ZOOM <factor> SOURCE_DIR <dir> FILES <relative svg paths...>)
# sets <out-var> to the drawn files, each with its resource alias set to its SVG path.
function(lumarquill_drawn_icons out_var)
    cmake_parse_arguments(ARG "" "ZOOM;SOURCE_DIR" "FILES" ${ARGN})
    find_program(RSVG_CONVERT rsvg-convert REQUIRED)
    # Drawn while configuring: the QML module copies its resources into place then. A changed drawing
    # configures again.
    set(drawn)
    foreach(file IN LISTS ARG_FILES)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/drawn/${file})
        get_filename_component(dir ${png} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        execute_process(COMMAND ${RSVG_CONVERT} --zoom=${ARG_ZOOM} --format=png --output=${png} ${ARG_SOURCE_DIR}/${file}
            COMMAND_ERROR_IS_FATAL ANY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/${file})
        set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${file})
        list(APPEND drawn ${png})
    endforeach()
    set(${out_var} ${drawn} PARENT_SCOPE)
endfunction()

# True where the icons must be drawn at build time.
set(LUMARQUILL_DRAW_ICONS OFF)
if(WIN32 AND NOT LUMARQUILL_CORE_ONLY)
    find_package(Qt6 QUIET COMPONENTS Svg)
    if(NOT Qt6Svg_FOUND)
        message(STATUS "Qt SVG is not available for this system: the icons are drawn at build time")
        set(LUMARQUILL_DRAW_ICONS ON)
    endif()
endif()

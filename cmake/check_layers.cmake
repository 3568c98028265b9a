# The layering check: every #include in the program's libraries (src/) must name a header of the
# library itself or of one it may see (what it links, and what those pass on publicly), however
# the include is spelled: "folder/x.h", "x.h" beside the file, "../folder/x.h" or <folder/x.h>.
# The compiler finds every header from the one src/ root, so this check is what keeps the
# layers apart; the build runs it before compiling (cmake/DemoLayers.cmake writes the manifest).
#
#   cmake -DMANIFEST=FILE -DSTAMP=FILE -P check_layers.cmake
# Tests add -DINJECT_FILE=SOURCE -DINJECT_INCLUDE=SPELLING: SOURCE is checked as if it also
# held the line "#include SPELLING".

cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST)
    message(FATAL_ERROR "check_layers.cmake: give -DMANIFEST=FILE")
endif()
include(${MANIFEST})

# Which library owns each header and source.
foreach(target IN LISTS DEMO_LAYER_TARGETS)
    foreach(file IN LISTS DEMO_LAYER_${target}_FILES)
        string(MAKE_C_IDENTIFIER "${file}" key)
        if(DEFINED owner_${key} AND NOT "${owner_${key}}" STREQUAL target)
            list(APPEND problems "${file} belongs to two libraries, ${owner_${key}} and ${target}")
        endif()
        set(owner_${key} ${target})
    endforeach()
endforeach()

# resolve(OUT FILE SPELLING QUOTED): the file an include names, or "" when it is not ours.
function(resolve out file spelling quoted)
    set(candidates "")
    if(quoted)
        get_filename_component(folder "${file}" DIRECTORY)
        list(APPEND candidates "${folder}/${spelling}")
    endif()
    foreach(root IN LISTS DEMO_LAYER_ROOTS)
        list(APPEND candidates "${root}/${spelling}")
    endforeach()
    foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
            get_filename_component(real "${candidate}" REALPATH)
            set(${out} "${real}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

foreach(target IN LISTS DEMO_LAYER_TARGETS)
    foreach(file IN LISTS DEMO_LAYER_${target}_FILES)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        if(INJECT_FILE AND file STREQUAL INJECT_FILE)
            list(APPEND lines "#include ${INJECT_INCLUDE}")
        endif()
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
                continue()
            endif()
            set(quoted OFF)
            if(CMAKE_MATCH_1 STREQUAL "\"")
                set(quoted ON)
            endif()
            set(spelling "${CMAKE_MATCH_2}")
            resolve(header "${file}" "${spelling}" ${quoted})
            if(NOT header)
                continue() # a system or library header
            endif()
            string(MAKE_C_IDENTIFIER "${header}" key)
            if(NOT DEFINED owner_${key})
                list(APPEND problems "${file}: ${line}: ${header} belongs to no library (give it a .cpp of the same name, or list it among its library's sources)")
            elseif(NOT "${owner_${key}}" IN_LIST DEMO_LAYER_${target}_SEES)
                list(APPEND problems "${file}: ${line}: ${header} belongs to ${owner_${key}}, which ${target} does not link")
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes across the libraries' boundaries (src/CMakeLists.txt lists who may use whom):\n  ${text}")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()

# The libraries' boundaries: the compiler finds every header of the program from one root
# (src/, and the project root for data/), and a check that runs before anything is compiled
# holds each library to the headers of what it links (cmake/check_layers.cmake).

# A library owns its sources, and the header of the same name beside each .cpp; a header
# without a .cpp is listed among its library's sources.

# demo_layer_targets(OUT DIR): the program's targets defined in DIR and the folders below it.
function(demo_layer_targets out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        demo_layer_targets(below ${subdirectory})
        list(APPEND targets ${below})
    endforeach()
    set(kept "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
            list(APPEND kept ${target})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# demo_layer_links(OUT TARGET PUBLIC_ONLY): the program's targets TARGET links (with
# PUBLIC_ONLY: those it passes on to whoever links it).
function(demo_layer_links out target public_only)
    get_target_property(type ${target} TYPE)
    set(links "")
    if(public_only OR type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    set(result "")
    foreach(link IN LISTS links)
        if(link MATCHES "^\\$<LINK_ONLY:" OR NOT link IN_LIST DEMO_LAYER_ALL)
            continue()
        endif()
        list(APPEND result ${link})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# demo_layer_exported(OUT TARGET): TARGET and what it passes on, transitively.
function(demo_layer_exported out target)
    set(result ${target})
    demo_layer_links(public ${target} ON)
    foreach(link IN LISTS public)
        demo_layer_exported(more ${link})
        list(APPEND result ${more})
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# demo_layer_check(): writes the manifest of the program's targets (their files and whom each
# may see) and makes every target of src/ wait for the check.
function(demo_layer_check)
    demo_layer_targets(targets ${CMAKE_SOURCE_DIR}/src)
    list(APPEND targets demo_media_list)
    set(DEMO_LAYER_ALL ${targets})

    set(manifest ${CMAKE_BINARY_DIR}/layers/manifest.cmake)
    set(text "# Written by cmake/DemoLayers.cmake: the program's targets, their files and whom each may see.\n")
    string(APPEND text "set(DEMO_LAYER_ROOTS \"${CMAKE_SOURCE_DIR}/src\" \"${CMAKE_SOURCE_DIR}\" \"${CMAKE_BINARY_DIR}/include/demo_media_list\")\n")
    string(APPEND text "set(DEMO_LAYER_TARGETS ${targets})\n")
    set(all_files "")
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(folder ${target} SOURCE_DIR)
        set(files "")
        foreach(source IN LISTS sources)
            if(source STREQUAL "sources-NOTFOUND")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR ${folder})
            get_filename_component(path "${path}" REALPATH)
            list(APPEND files ${path})
            if(path MATCHES "\\.cpp$")
                string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
                if(EXISTS ${header})
                    list(APPEND files ${header})
                endif()
            endif()
        endforeach()
        list(REMOVE_DUPLICATES files)
        list(APPEND all_files ${files})

        demo_layer_links(direct ${target} OFF)
        set(sees ${target})
        foreach(link IN LISTS direct)
            demo_layer_exported(exported ${link})
            list(APPEND sees ${exported})
        endforeach()
        list(REMOVE_DUPLICATES sees)
        string(APPEND text "set(DEMO_LAYER_${target}_FILES \"${files}\")\n")
        string(APPEND text "set(DEMO_LAYER_${target}_SEES ${sees})\n")
    endforeach()
    file(CONFIGURE OUTPUT ${manifest} CONTENT "${text}")

    set(stamp ${CMAKE_BINARY_DIR}/layers/checked.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
        DEPENDS ${manifest} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake ${all_files}
        COMMENT "Checking the includes against the libraries' boundaries"
        VERBATIM)
    add_custom_target(layer_check DEPENDS ${stamp})
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            add_dependencies(${target} layer_check)
        endif()
    endforeach()
    set(DEMO_LAYER_MANIFEST ${manifest} PARENT_SCOPE)
endfunction()

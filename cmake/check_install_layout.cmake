# The installed programs look for their data at ../share/vook-demo from their own directory
# (src/runtime/data_files.cpp), so the data directory must be the directory "share" beside the
# binary directory, however CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR are chosen.
#
#   demo_check_install_layout(FULL_BINDIR FULL_DATADIR)   stops the configuration otherwise
#   cmake -DBINDIR=DIR -DDATADIR=DIR -P check_install_layout.cmake   the same check alone (tests)

function(demo_check_install_layout bindir datadir)
    cmake_path(SET expected NORMALIZE "${bindir}/../share/")
    cmake_path(SET actual NORMALIZE "${datadir}/")
    if(NOT actual STREQUAL expected)
        string(REGEX REPLACE "/$" "" expected "${expected}")
        message(FATAL_ERROR "The data directory (CMAKE_INSTALL_DATADIR, here ${datadir}) must be ${expected}, "
                            "the directory \"share\" beside the binary directory (CMAKE_INSTALL_BINDIR, here "
                            "${bindir}): the programs look for their data at ../share/vook-demo from their own "
                            "directory.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    demo_check_install_layout("${BINDIR}" "${DATADIR}")
endif()

# Run by CPack on the files it has staged for the Debian package, before it packs them: the
# programs move to /usr/games, where Debian keeps games (they find their data at
# /usr/games/../share/vook-demo all the same), and lose the sections that strip leaves
# behind (.comment, .note), as Debian's own packages do.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(NOT IS_DIRECTORY "${root}/bin")
    message(FATAL_ERROR "package_layout: no ${root}/bin in CPack's staging directory")
endif()
file(MAKE_DIRECTORY "${root}/games")
foreach(program vook-demo vook-capture)
    file(RENAME "${root}/bin/${program}" "${root}/games/${program}")
    execute_process(
        COMMAND "${CPACK_DEMO_STRIP}" --remove-section=.comment --remove-section=.note
                --strip-unneeded "${root}/games/${program}"
        RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "package_layout: strip failed on ${program}")
    endif()
endforeach()
file(REMOVE_RECURSE "${root}/bin")

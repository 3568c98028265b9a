# The Windows build (the "windows" preset, cmake/mingw-w64-x86_64.cmake): vook-demo.exe on SDL2
# and vook-capture.exe, static, cross-compiled with mingw-w64 on Debian and tested under Wine.
# Their libraries are cross-built once from Debian's source packages by
# scripts/windows-deps.sh, kept in a cache outside the tree by their Debian versions.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "the Windows build expects mingw-w64's g++ (cmake --preset windows)")
endif()

execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps.sh
    OUTPUT_VARIABLE deps_output RESULT_VARIABLE deps_result)
if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps.sh could not provide the Windows libraries")
endif()
string(STRIP "${deps_output}" deps_output)
string(REGEX REPLACE ".*\n" "" DEMO_WINDOWS_PREFIXES "${deps_output}")
set(pc_dirs "")
foreach(prefix IN LISTS DEMO_WINDOWS_PREFIXES)
    list(APPEND pc_dirs ${prefix}/lib/pkgconfig)
endforeach()
list(APPEND pc_dirs /usr/${DEMO_MINGW_HOST}/lib/pkgconfig)
string(REPLACE ";" ":" pc_path "${pc_dirs}")
# Only the cross-built libraries: the native ones stay out of sight.
set(ENV{PKG_CONFIG_LIBDIR} "${pc_path}")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/run)

# demo_windows_library(NAME MODULE): the static library MODULE as the target PkgConfig::NAME,
# the name the native build gives its library, with what a static link of it needs.
function(demo_windows_library name module)
    pkg_check_modules(WIN_${name} REQUIRED ${module})
    add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
    set(flags ${WIN_${name}_STATIC_LDFLAGS})
    # The programs bring their own entry point; the subsystem is chosen per program.
    list(REMOVE_ITEM flags -lSDL2main -lmingw32 -mwindows)
    # A library built as a DLL is linked through its import library, named in full: -static
    # would look for an archive only.
    set(linked "")
    foreach(flag IN LISTS flags)
        string(REGEX REPLACE "^-l" "" library "${flag}")
        set(import ${WIN_${name}_LIBDIR}/lib${library}.dll.a)
        if(flag MATCHES "^-l" AND EXISTS ${import} AND NOT EXISTS ${WIN_${name}_LIBDIR}/lib${library}.a)
            list(APPEND linked ${import})
        else()
            list(APPEND linked ${flag})
        endif()
    endforeach()
    set(flags ${linked})
    set(definitions "")
    foreach(flag IN LISTS WIN_${name}_STATIC_CFLAGS_OTHER)
        if(flag MATCHES "^-D(.+)" AND NOT flag MATCHES "^-Dmain=")
            list(APPEND definitions ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set_target_properties(PkgConfig::${name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${WIN_${name}_STATIC_INCLUDE_DIRS}"
        INTERFACE_LINK_LIBRARIES "${flags}"
        INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()
demo_windows_library(SDL sdl2)
demo_windows_library(MPG123 libmpg123)
demo_windows_library(SAMPLERATE samplerate)
demo_windows_library(ZLIB zlib)
# The DLLs that go beside the programs: libmpg123 (LGPL, so replaceable).
file(GLOB DEMO_WINDOWS_DLLS ${WIN_MPG123_PREFIX}/bin/libmpg123-*.dll)
file(COPY ${DEMO_WINDOWS_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/run)

# SDL's own main stays out: our entry converts the command line to UTF-8 itself.
set_property(TARGET PkgConfig::SDL APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
find_package(Threads REQUIRED)
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)

set(DEMO_PLATFORM win32)
set(DEMO_RUN_DIR ${CMAKE_BINARY_DIR}/run)
# media/, demo.mp3 and the icon are made by the native build's generators (build/).
set(DEMO_NATIVE_TREE ${CMAKE_SOURCE_DIR}/build CACHE PATH "The native tree: its generators made media/, demo.mp3, the icon")
set(DEMO_MEDIA_RUN_DIR ${DEMO_NATIVE_TREE}/run CACHE PATH "Where media/ and demo.mp3 come from")
enable_language(RC)
set(DEMO_SPECTRUM_PROVIDER demo_audio)
set(DEMO_IMAGE_DECODER demo_web_image_decoder)

add_subdirectory(src)
demo_layer_check()
add_subdirectory(dist/windows)
if(DEMO_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()

# The warnings and the exact arithmetic (-ffp-contract=off, no fast-math) of demo_flags, and
# its include root, for every library and program of this build too.
demo_use_flags(${CMAKE_SOURCE_DIR} demo_flags)

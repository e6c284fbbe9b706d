# The kinds of target in this tree. All take the same source lists:
#   PORTABLE      sources of every build        LINK          libraries of every build
#   WINDOWS       sources of the product only   WINDOWS_LINK  libraries of the product only
#   NATIVE        sources of the Linux builds only
# A program with no sources in a build does not exist there.

add_custom_target(checks)      # everything that the tests run, beside the programs
add_custom_target(test_programs)  # of those, the stand-ins and drivers
add_custom_target(fuzzers)
add_custom_target(benchmarks)

# Sets `sources` and `libraries` for this build from the calling function's arguments.
macro(_velquin_parse flags values)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "${flags}" "${values}" "PORTABLE;WINDOWS;NATIVE;LINK;WINDOWS_LINK")
    if(WIN32)
        set(sources ${ARG_PORTABLE} ${ARG_WINDOWS})
        set(libraries ${ARG_LINK} ${ARG_WINDOWS_LINK})
    else()
        set(sources ${ARG_PORTABLE} ${ARG_NATIVE})
        set(libraries ${ARG_LINK})
    endif()
endmacro()

macro(_velquin_executable folder)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${libraries})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
endmacro()

# Adds each sub-folder that has a CMakeLists.txt.
function(velquin_add_subdirectories)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

function(velquin_library target)
    _velquin_parse("" "")
    if(sources)
        add_library(${target} STATIC ${sources})
        target_link_libraries(${target} PUBLIC ${libraries})
    else()
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${libraries})
    endif()
endfunction()

# One of the product's programs, in bin/. On Windows it starts at wmain (GUI: at wWinMain), is called
# INSTALLED_NAME and carries a version resource and a manifest (MANIFEST, or that of a console program).
function(velquin_program target)
    _velquin_parse("GUI" "INSTALLED_NAME;DESCRIPTION;MANIFEST")
    _velquin_executable(bin)
    if(NOT WIN32)
        return()
    endif()
    if(NOT ARG_MANIFEST)
        set(ARG_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/console.manifest)
    endif()
    cmake_path(ABSOLUTE_PATH ARG_MANIFEST)
    set(resources ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${resources} @ONLY)
    set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${ARG_MANIFEST})
    target_sources(${target} PRIVATE ${resources})
    target_link_options(${target} PRIVATE -municode)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_INSTALLED_NAME} WIN32_EXECUTABLE ${ARG_GUI})
endfunction()

# A GoogleTest program, in unit/. Its test sources are compiled without optimisation, which is much quicker.
function(velquin_unit_tests target)
    _velquin_parse("" "")
    _velquin_executable(unit)
    target_link_libraries(${target} PRIVATE gtest_main)
    target_compile_options(${target} PRIVATE -O0)
    add_dependencies(checks ${target})
endfunction()

# A program that the system tests use, in testing/; on Windows it starts at wmain. With DLL, a library in standins/,
# where no program picks it up unasked.
# OUTPUT_NAME is its file name without the extension.
# Each carries the mark by which ./dev package refuses it.
function(velquin_test_program target)
    _velquin_parse("DLL" "OUTPUT_NAME")
    if(sources)
        list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/standins/test_program_mark.cpp)
    endif()
    if(ARG_DLL AND sources)
        add_library(${target} MODULE ${sources})
        target_link_libraries(${target} PRIVATE ${libraries})
        set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/standins)
    else()
        _velquin_executable(testing)
        target_link_options(${target} PRIVATE $<$<PLATFORM_ID:Windows>:-municode>)
    endif()
    if(ARG_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    add_dependencies(test_programs ${target})
    add_dependencies(checks ${target})
endfunction()

# A libFuzzer entry, in fuzz/. In the sanitize build it replays tests/fuzz/corpus/TARGET/ instead.
function(velquin_fuzzer target)
    if(NOT VELQUIN_SANITIZE)
        return()
    endif()
    _velquin_parse("" "")
    _velquin_executable(fuzz)
    if(VELQUIN_FUZZ)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(${target} PRIVATE fuzz_replay)
    endif()
    add_dependencies(fuzzers ${target})
    add_dependencies(checks ${target})
endfunction()

# A program that a benchmark runs, in benchmarks/. It starts at main.
function(velquin_benchmark target)
    _velquin_parse("" "")
    _velquin_executable(benchmarks)
    add_dependencies(benchmarks ${target})
endfunction()

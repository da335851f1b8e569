# Shared build settings and helpers for every module of the tree.

add_compile_options(-Wall -Wextra -Wpedantic)
if(OMBRY_WERROR)
    add_compile_options(-Werror)
endif()
if(OMBRY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
option(OMBRY_TSAN "Build with ThreadSanitizer" OFF)

# mold links the large test programs in a fraction of the default linker's time; without it the
# default linker serves, said once when the build folder is first configured.
find_program(OMBRY_MOLD mold)
if(OMBRY_MOLD)
    add_link_options(-fuse-ld=mold)
elseif(NOT OMBRY_LINKER_NOTICE_SHOWN)
    message(NOTICE "mold not found: linking with the default linker (slower)")
    set(OMBRY_LINKER_NOTICE_SHOWN ON CACHE INTERNAL "")
endif()
# Debug information stays in a .dwo file beside each object instead of being copied through every
# archive and program: links read and write a fraction of the bytes, and the build folder shrinks.
# With mold the programs get an index for the debugger, made from the objects' name tables. The
# sanitizer and fuzzing builds keep it inline: their reports are symbolised from the program alone.
option(OMBRY_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
if(OMBRY_SPLIT_DWARF AND NOT OMBRY_SANITIZE AND NOT OMBRY_TSAN AND NOT OMBRY_FUZZ)
    add_compile_options(-gsplit-dwarf)
    if(OMBRY_MOLD)
        add_compile_options(-ggnu-pubnames)
        add_link_options(-Wl,--gdb-index)
    endif()
endif()
if(OMBRY_TSAN)
    # -Wno-tsan: Asio's fenced blocks use atomic_thread_fence, which the sanitizer cannot model;
    # its hand-offs between threads go through mutexes, which it does model. With the
    # sanitizer's instrumentation, g++ 12 reports std::optional's unset members as
    # maybe-uninitialized in batched files; the plain build keeps that warning.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan
                        -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=thread)
endif()

include(OmbryPrecompiledHeaders)
include(OmbryUnityBuild)

# ombry_qt_test_without_folders(): called after find_package(Qt6 ... Test). Qt's test library
# defines the linking target's source and build folders, as absolute paths, in every file of a
# program that links it (for QFINDTESTDATA, which no test uses): every checkout's test objects
# would differ, and no checkout but the one that filled the compiler cache would hit it.
function(ombry_qt_test_without_folders)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()

# ombry_module_sources(<out-var> <dir>): the C and C++ sources of a module folder and its
# sub-folders, leaving out its tests.
function(ombry_module_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/tests/")
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test programs of the threaded modules: `scripts/test --tsan` builds this target alone.
add_custom_target(threaded_tests)

# ombry_add_tests(<name> <dir> LIBS <libs...>): one GoogleTest executable from every source in
# <dir>, registered with CTest test by test. LABELS tags the tests (modules with threads of their
# own carry "threaded", which `scripts/test --tsan` runs); EXCLUDE leaves out the sources whose
# path matches the regular expression (those of another test program of the module).
function(ombry_add_tests name dir)
    cmake_parse_arguments(ARG "" "EXCLUDE" "LIBS;LABELS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    ombry_test_program(${name})
    # Tests named InChild… are bodies a test runs in a child process of its own; alone they
    # would only skip, so CTest does not list them.
    if("threaded" IN_LIST ARG_LABELS)
        add_dependencies(threaded_tests ${name})
    endif()
    ombry_discover_tests(${name} TEST_FILTER "-*.InChild*" LABEL ${ARG_LABELS})
endfunction()

# ombry_discover_tests(<target> [LABEL <label>] [gtest_discover_tests arguments...]): lists the
# program's tests in CTest, found when they run, each with one label (the script checks have
# none): "display" for a program run through the X-server wrapper (its CROSSCOMPILING_EMULATOR,
# set before this call), else LABEL, else "gtest". A display test has a server of its own and
# counts as two processors, for Mesa's renderer threads. Every test runs with HOME in the build's
# own test home, so the shells the tests start read no dotfiles of the person running them (a
# slow or stuck ~/.bashrc would fail every test that waits for a prompt) and write no history
# into their home.
set(OMBRY_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
set(OMBRY_WITHOUT_DESKTOP_SESSION "${PROJECT_SOURCE_DIR}/cmake/without-desktop-session")
file(MAKE_DIRECTORY "${OMBRY_TEST_HOME}")
function(ombry_discover_tests target)
    cmake_parse_arguments(ARG "" "LABEL" "PROPERTIES" ${ARGN})
    set(label gtest)
    if(ARG_LABEL)
        set(label ${ARG_LABEL})
    endif()
    set(properties ${ARG_PROPERTIES})
    get_target_property(wrapper ${target} CROSSCOMPILING_EMULATOR)
    if(wrapper)
        set(label display)
        list(APPEND properties PROCESSORS 2)
    else()
        # Nor do they meet the rest of the desktop session (the X-server wrapper leaves it the
        # same way).
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
                              ${OMBRY_WITHOUT_DESKTOP_SESSION})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         ${ARG_UNPARSED_ARGUMENTS}
                         PROPERTIES ENVIRONMENT "HOME=${OMBRY_TEST_HOME}" LABELS ${label}
                                    ${properties})
endfunction()

# The test programs the sanitizer stage builds (`scripts/test --sanitize-programs`): every test
# program but those that run on the X server, whose Mesa renderer the sanitizers cannot follow.
add_custom_target(sanitized_tests)

# ombry_collect_sanitized_tests(): called once, after every module: puts each test program that
# does not run through the X-server wrapper under sanitized_tests.
function(ombry_collect_sanitized_tests)
    set(folders "${CMAKE_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_directory_property(children DIRECTORY "${folder}" SUBDIRECTORIES)
        list(APPEND folders ${children})
        get_directory_property(targets DIRECTORY "${folder}" BUILDSYSTEM_TARGETS)
        list(FILTER targets INCLUDE REGEX "_tests$")
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            get_target_property(wrapper ${target} CROSSCOMPILING_EMULATOR)
            if(type STREQUAL "EXECUTABLE" AND
               (NOT wrapper OR wrapper STREQUAL OMBRY_WITHOUT_DESKTOP_SESSION))
                add_dependencies(sanitized_tests ${target})
            endif()
        endforeach()
    endwhile()
endfunction()

# ombry_public_folders(<folder>...): the folders of this module that other modules may include
# from ("." for the headers at the module's top); the rest is private to the module.
# scripts/check-module-includes reads these declarations and holds every include to them.
function(ombry_public_folders)
endfunction()

# ombry_test_paths(<target> <NAME> <path> [<NAME> <path>...]): the build- and source-tree paths a
# test or benchmark program reads, each NAME a call that returns its path as a C string. Only the
# one generated source of the call holds the paths (they may be generator expressions), so every
# other object of the target is the same in any checkout and the compiler cache shares it.
function(ombry_test_paths target)
    list(GET ARGN 0 first)
    set(stem "${CMAKE_CURRENT_BINARY_DIR}/test-paths/${target}-${first}")
    set(declarations "#ifdef __cplusplus\nextern \"C\" {\n#endif\n")
    set(definitions "#include \"${target}-${first}.h\"\n")
    while(ARGN)
        list(POP_FRONT ARGN name path)
        string(REPLACE "\\" "\\\\" path "${path}")
        string(REPLACE "\"" "\\\"" path "${path}")
        string(APPEND declarations "const char* ombryTestPath_${name}(void);\n")
        string(APPEND definitions
               "const char* ombryTestPath_${name}(void) { return \"${path}\"; }\n")
        target_compile_definitions(${target} PRIVATE "${name}=ombryTestPath_${name}()")
    endwhile()
    string(APPEND declarations "#ifdef __cplusplus\n}\n#endif\n")
    file(CONFIGURE OUTPUT "${stem}.h" CONTENT "${declarations}")
    file(GENERATE OUTPUT "${stem}.cpp" CONTENT "${definitions}")
    target_sources(${target} PRIVATE "${stem}.cpp")
    # (A deferred call reads its arguments when it runs: they are written into it now.)
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL ombry_include_test_paths [[${target}]] [[${target}-${first}.h]])")
endfunction()

# ombry_include_test_paths(<target> <header>): called once the folder's CMakeLists.txt is read:
# every file of the target sees the declarations first, through the target's precompiled header
# where it has one (a header given before it would keep the compiler from using the precompiled
# one, which would then only cost its build), by its name in the folder so that the precompiled
# header names no checkout's path; else, and for C files, given on the command line.
function(ombry_include_test_paths target header)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/test-paths")
    get_target_property(precompiled ${target} PRECOMPILE_HEADERS)
    if(precompiled)
        target_include_directories(${target} PRIVATE "${folder}")
        target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:\"${header}\">")
        target_compile_options(${target} PRIVATE
                               "$<$<COMPILE_LANGUAGE:C>:SHELL:-include ${folder}/${header}>")
    else()
        target_compile_options(${target} PRIVATE "SHELL:-include ${folder}/${header}")
    endif()
endfunction()

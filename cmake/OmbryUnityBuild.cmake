# Unity builds for the libraries and test programs with the most files: their files include the
# same standard, Qt, ICU, JSON and GoogleTest headers, so compiling a dozen of them as one source
# parses those headers once. Sources are batched in the target's (sorted) order. A file whose
# file-scope helpers clash with a neighbour's (the same name in two anonymous namespaces, a
# `using namespace`) is built on its own. The ThreadSanitizer build compiles every file alone
# (scripts/build turns the option off there), which keeps the threaded modules' files complete on
# their own includes; the targets it does not build are compiled alone in the sanitizer build.
option(OMBRY_UNITY_BUILD "Compile the largest libraries and test programs in batches of files" ON)
# The modules' ALONE lists are made for this size: another size puts other files side by side.
set(OMBRY_UNITY_BATCH_SIZE 12)

# ombry_unity_build(<target> [SANITIZER_ALONE] [ALONE <file>...]): the target's C++ files compiled
# in batches; the files under ALONE (paths relative to the current source folder) are compiled
# alone. SANITIZER_ALONE: a target the ThreadSanitizer build does not build, so the sanitizer
# build compiles its files alone, each on its own includes.
function(ombry_unity_build target)
    cmake_parse_arguments(ARG "SANITIZER_ALONE" "" "ALONE" ${ARGN})
    if(NOT OMBRY_UNITY_BUILD OR OMBRY_FUZZ OR (OMBRY_SANITIZE AND ARG_SANITIZER_ALONE))
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${OMBRY_UNITY_BATCH_SIZE})
    # In a batch every file is an included one, so a test whose fixture sits in the file's
    # anonymous namespace would be reported as a header's type using it; a test program's batch
    # is one translation unit that no other includes, where that breaks no one-definition rule.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    list(TRANSFORM ARG_ALONE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    foreach(file IN LISTS ARG_ALONE)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "ombry_unity_build(${target}): no file ${file} to compile alone")
        endif()
    endforeach()
    if(ARG_ALONE)
        set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

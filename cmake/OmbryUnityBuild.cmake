# Unity builds for the libraries with the most files: their files include the same standard, Qt,
# ICU and JSON headers, so compiling a dozen of them as one source parses those headers once.
# Sources are batched in the target's (sorted) order. A file whose file-scope helpers clash with a
# neighbour's (the same name in two anonymous namespaces, a `using namespace`) is built on its own.
# The sanitizer and ThreadSanitizer builds compile every file alone (scripts/build turns the option
# off there), which also keeps each file's includes complete on its own.
option(OMBRY_UNITY_BUILD "Compile the largest libraries in batches of files" ON)
# The modules' ALONE lists are made for this size: another size puts other files side by side.
set(OMBRY_UNITY_BATCH_SIZE 12)

# ombry_unity_build(<target> [ALONE <file>...]): the target's C++ files compiled in batches; the
# files under ALONE (paths relative to the current source folder) are compiled alone.
function(ombry_unity_build target)
    cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
    if(NOT OMBRY_UNITY_BUILD OR OMBRY_FUZZ)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${OMBRY_UNITY_BATCH_SIZE})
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

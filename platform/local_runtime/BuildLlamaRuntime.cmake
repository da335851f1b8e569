# Makes or refreshes one entry of the local model runtime's cache: `cmake -DPARAMETERS=<file> -P`,
# the file written by LlamaRuntime.cmake. The entry holds its own copy of the source (so it
# outlives the checkout that made it) and the build; a lock beside it keeps two builds at once from
# running its steps together. A step that fails leaves the entry to be finished by the next run.
include("${PARAMETERS}")

get_filename_component(cache "${entry}" DIRECTORY)
file(MAKE_DIRECTORY "${cache}")
file(LOCK "${entry}.lock" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE busy)
if(busy)
    message(STATUS "Waiting for another build of the local model runtime in ${entry}")
    file(LOCK "${entry}.lock" GUARD PROCESS)
endif()

if(NOT EXISTS "${entry}/source/.ombry-commit")
    message(STATUS "Building the local model runtime once for this machine, in ${entry}")
    file(REMOVE_RECURSE "${entry}/source" "${entry}/source.partial" "${entry}/build")
    # The runtime's build needs neither the history nor the documents and sample models.
    file(GLOB top LIST_DIRECTORIES true "${source}/*")
    list(FILTER top EXCLUDE REGEX "/(\\.git|docs|models)$")
    file(COPY ${top} DESTINATION "${entry}/source.partial")
    file(RENAME "${entry}/source.partial" "${entry}/source")
endif()

if(NOT EXISTS "${entry}/build/.ombry-configured")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${entry}/source" -B "${entry}/build" -G Ninja
                            ${options}
                            "-DCMAKE_C_COMPILER_LAUNCHER=${c_launcher}"
                            "-DCMAKE_CXX_COMPILER_LAUNCHER=${cxx_launcher}"
                            "-DCMAKE_MAKE_PROGRAM=${make_program}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(TOUCH "${entry}/build/.ombry-configured")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${entry}/build"
                        --target llama ggml ggml-cpu ggml-base
                COMMAND_ERROR_IS_FATAL ANY)

# The local language-model runtime: llama.cpp, CPU only, built from the source that
# scripts/fetch-llama-source puts into the build folder, as a step of the build (the target
# llama_source), so the fetch runs beside the compiling and a build that needs no runtime needs no
# fetch. It is built with its own flags (not the tree's warnings or sanitizers: it is not our code,
# and an uninstrumented runtime keeps the sanitizer build's cost down), the compiler cache as
# launcher, and only the library and the CPU backend, for any x86-64 machine with AVX2 (no
# -march=native).
#
# It changes only with its pinned commit, the compilers and the options below, so it is built once
# per machine, outside the build folder: every build folder of every checkout that asks for the same
# runtime links the one in the runtime cache (BuildLlamaRuntime.cmake makes it the first time).
find_package(OpenMP REQUIRED COMPONENTS C CXX)

set(OMBRY_LLAMA_SOURCE "${PROJECT_SOURCE_DIR}/build/third-party/llama.cpp"
    CACHE PATH "The pinned llama.cpp source (scripts/fetch-llama-source)")
# The fetch script pins the commit; the source may not be there yet.
set(llama_fetch "${PROJECT_SOURCE_DIR}/scripts/fetch-llama-source")
file(STRINGS "${llama_fetch}" llama_commit REGEX "^commit=\"[0-9a-f]+\"$" LIMIT_COUNT 1)
string(REGEX REPLACE "^commit=\"([0-9a-f]+)\"$" "\\1" llama_commit "${llama_commit}")
if(NOT llama_commit)
    message(FATAL_ERROR "No pinned commit (commit=\"...\") in ${llama_fetch}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${llama_fetch}")
add_custom_command(
    OUTPUT "${OMBRY_LLAMA_SOURCE}/.ombry-commit"
    COMMAND "${llama_fetch}" "${OMBRY_LLAMA_SOURCE}"
    DEPENDS "${llama_fetch}"
    COMMENT "Fetching the local model runtime's source"
    VERBATIM)
add_custom_target(llama_source DEPENDS "${OMBRY_LLAMA_SOURCE}/.ombry-commit")

if("$ENV{XDG_CACHE_HOME}" MATCHES "^/")
    set(llama_cache_default "$ENV{XDG_CACHE_HOME}/ombry-llama")
else()
    set(llama_cache_default "$ENV{HOME}/.cache/ombry-llama")
endif()
set(OMBRY_LLAMA_CACHE "${llama_cache_default}" CACHE PATH
    "Where the local model runtime is built once per commit, compilers and options")

# What the runtime's objects depend on. The launcher is left out: it changes no object.
set(llama_options
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DBUILD_SHARED_LIBS=OFF -DGGML_NATIVE=OFF -DLLAMA_BUILD_COMMON=OFF
    -DLLAMA_BUILD_TESTS=OFF -DLLAMA_BUILD_TOOLS=OFF -DLLAMA_BUILD_EXAMPLES=OFF
    -DLLAMA_BUILD_SERVER=OFF -DLLAMA_BUILD_APP=OFF -DLLAMA_OPENSSL=OFF)
string(SHA256 llama_key "${llama_options}|${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION}|${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
string(SUBSTRING "${llama_key}" 0 16 llama_key)
set(llama_entry "${OMBRY_LLAMA_CACHE}/${llama_commit}-${llama_key}")

# The build step's parameters, in a file of the build folder (the launcher holds list separators).
set(llama_parameters "${CMAKE_CURRENT_BINARY_DIR}/llama-runtime-parameters.cmake")
file(CONFIGURE OUTPUT "${llama_parameters}" CONTENT [[
set(source "@OMBRY_LLAMA_SOURCE@")
set(entry "@llama_entry@")
set(options "@llama_options@")
set(c_launcher "@CMAKE_C_COMPILER_LAUNCHER@")
set(cxx_launcher "@CMAKE_CXX_COMPILER_LAUNCHER@")
set(make_program "@CMAKE_MAKE_PROGRAM@")
]] @ONLY)

set(llama_build "${llama_entry}/build")
set(llama_libraries
    "${llama_build}/src/libllama.a" "${llama_build}/ggml/src/libggml.a"
    "${llama_build}/ggml/src/libggml-cpu.a" "${llama_build}/ggml/src/libggml-base.a")
# Always run: in a made runtime it is one lock and a Ninja run with nothing to do.
add_custom_target(llama_cpp_build
    COMMAND ${CMAKE_COMMAND} -DPARAMETERS=${llama_parameters}
            -P ${CMAKE_CURRENT_LIST_DIR}/BuildLlamaRuntime.cmake
    BYPRODUCTS ${llama_libraries}
    COMMENT "The local model runtime (${llama_entry})"
    VERBATIM)
add_dependencies(llama_cpp_build llama_source)

# One imported target the runtime layer links: llama with the ggml libraries under it.
add_library(ombry_llama INTERFACE)
add_dependencies(ombry_llama llama_cpp_build)
target_include_directories(ombry_llama SYSTEM INTERFACE "${OMBRY_LLAMA_SOURCE}/include"
                                                        "${OMBRY_LLAMA_SOURCE}/ggml/include")
target_link_libraries(ombry_llama INTERFACE ${llama_libraries} OpenMP::OpenMP_CXX OpenMP::OpenMP_C
                                            Threads::Threads m)
set(OMBRY_LLAMA_SOURCE "${OMBRY_LLAMA_SOURCE}" PARENT_SCOPE)

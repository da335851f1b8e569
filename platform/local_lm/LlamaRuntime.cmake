# The local language-model runtime: llama.cpp, CPU only, built from the source that
# scripts/fetch-llama-source puts into the build folder. It is an external project with its own
# flags (not the tree's warnings or sanitizers: it is not our code, and an uninstrumented runtime
# keeps the sanitizer build's cost down), the compiler cache as launcher, and only the library and
# the CPU backend, for any x86-64 machine with AVX2 (no -march=native).
include(ExternalProject)
find_package(OpenMP REQUIRED COMPONENTS C CXX)

set(OMBRY_LLAMA_SOURCE "${PROJECT_SOURCE_DIR}/build/third-party/llama.cpp"
    CACHE PATH "The pinned llama.cpp source (scripts/fetch-llama-source)")
if(NOT EXISTS "${OMBRY_LLAMA_SOURCE}/CMakeLists.txt" OR NOT EXISTS "${OMBRY_LLAMA_SOURCE}/.ombry-commit")
    message(FATAL_ERROR "The local model runtime's source is missing at ${OMBRY_LLAMA_SOURCE}. "
                        "Run scripts/install-deps (it needs npm and the npm registry) or set "
                        "OMBRY_LLAMA_SOURCE to a folder made by scripts/fetch-llama-source.")
endif()

# One runtime build serves the plain and the sanitizer build folders (it is built the same way for
# both); a lock keeps two of them from running its steps at once.
set(llama_build "${OMBRY_LLAMA_SOURCE}-build")
set(llama_lock "${OMBRY_LLAMA_SOURCE}-build.lock")
set(llama_libraries
    "${llama_build}/src/libllama.a" "${llama_build}/ggml/src/libggml.a"
    "${llama_build}/ggml/src/libggml-cpu.a" "${llama_build}/ggml/src/libggml-base.a")
string(REPLACE ";" "|" llama_c_launcher "${CMAKE_C_COMPILER_LAUNCHER}")
string(REPLACE ";" "|" llama_cxx_launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
ExternalProject_Add(llama_cpp_build
    SOURCE_DIR "${OMBRY_LLAMA_SOURCE}"
    BINARY_DIR "${llama_build}"
    LIST_SEPARATOR "|"
    CONFIGURE_COMMAND flock "${llama_lock}" ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DCMAKE_C_COMPILER_LAUNCHER=${llama_c_launcher}
        -DCMAKE_CXX_COMPILER_LAUNCHER=${llama_cxx_launcher}
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DBUILD_SHARED_LIBS=OFF -DGGML_NATIVE=OFF -DLLAMA_BUILD_COMMON=OFF
        -DLLAMA_BUILD_TESTS=OFF -DLLAMA_BUILD_TOOLS=OFF -DLLAMA_BUILD_EXAMPLES=OFF
        -DLLAMA_BUILD_SERVER=OFF -DLLAMA_BUILD_APP=OFF -DLLAMA_OPENSSL=OFF
    BUILD_COMMAND flock "${llama_lock}" ${CMAKE_COMMAND} --build <BINARY_DIR>
        --target llama ggml ggml-cpu ggml-base
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${llama_libraries}
    UPDATE_DISCONNECTED ON
    DOWNLOAD_COMMAND "")

# One imported target the runtime layer links: llama with the ggml libraries under it.
add_library(ombry_llama INTERFACE)
add_dependencies(ombry_llama llama_cpp_build)
target_include_directories(ombry_llama SYSTEM INTERFACE "${OMBRY_LLAMA_SOURCE}/include"
                                                        "${OMBRY_LLAMA_SOURCE}/ggml/include")
target_link_libraries(ombry_llama INTERFACE ${llama_libraries} OpenMP::OpenMP_CXX OpenMP::OpenMP_C
                                            Threads::Threads m)
set(OMBRY_LLAMA_SOURCE "${OMBRY_LLAMA_SOURCE}" PARENT_SCOPE)

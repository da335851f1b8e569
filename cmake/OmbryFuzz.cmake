# libFuzzer targets (clang only, with OMBRY_FUZZ): the fuzzed library's own sources built with
# coverage and the address and undefined-behaviour sanitizers, one program per fuzz target.
# scripts/fuzz-core builds and runs them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OMBRY_FUZZ needs clang (configure with CXX=clang++-14)")
endif()
set(OMBRY_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                          -fno-omit-frame-pointer)

# ombry_fuzz_instrument(<library>): coverage for the fuzzer and the sanitizers in the library.
function(ombry_fuzz_instrument library)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${OMBRY_FUZZ_SANITIZERS})
endfunction()

# ombry_fuzz_program(<name> FUZZER <ON|OFF> SOURCES <files...> LIBS <libs...> INCLUDES <dirs...>):
# a libFuzzer target (FUZZER ON), or a helper program linked with the sanitizers' runtime.
function(ombry_fuzz_program name)
    cmake_parse_arguments(ARG "" "FUZZER" "SOURCES;LIBS;INCLUDES" ${ARGN})
    set(flags ${OMBRY_FUZZ_SANITIZERS})
    if(ARG_FUZZER)
        list(PREPEND flags -fsanitize=fuzzer)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    target_compile_options(${name} PRIVATE ${flags})
    target_link_options(${name} PRIVATE ${flags})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

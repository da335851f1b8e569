# Precompiled headers for the targets whose files spend most of their compile time parsing the
# standard library, Qt and GoogleTest. Only third-party headers go in, so a change to our
# own code never invalidates a target's header; the compiler cache shares them across checkouts.

# Not <filesystem>, nlohmann-json or GoogleTest in library targets: they declare std::quoted, which
# argument-dependent lookup would prefer over a file's own quoted(std::string_view).
set(OMBRY_PCH_STD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
    <thread> <unordered_map> <utility> <variant> <vector>)
set(OMBRY_PCH_QT <QObject> <QString> <QTimer> <QPointer> <QPainter> <QKeyEvent> <QApplication>
    <QWidget> <QLabel> <QPushButton> <QLineEdit> <QBoxLayout> <QMessageBox> <QMenu>)

# ombry_precompile_headers(<target> [QT] [TESTS]): the standard headers, and Qt's widget headers
# or GoogleTest and GoogleMock where the target uses them, for its C++ files.
function(ombry_precompile_headers target)
    cmake_parse_arguments(ARG "QT;TESTS" "" "" ${ARGN})
    # The fuzz build (clang, the core and the engine instrumented) compiles without: its compiler
    # cache would not keep objects made with clang's precompiled headers.
    if(OMBRY_FUZZ)
        return()
    endif()
    set(headers ${OMBRY_PCH_STD})
    if(ARG_QT)
        list(APPEND headers ${OMBRY_PCH_QT})
    endif()
    if(ARG_TESTS)
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    # C++ files only (a generator expression needs the header's closing bracket escaped).
    list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
    # With the standard headers precompiled, g++ 12 no longer treats its late bounds findings
    # inside them (std::string copies inlined at -O2) as system-header noise, and these false
    # reports would fail the build. The sanitizer build catches real out-of-bounds accesses.
    set(quiet -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
    # A precompiled header the compiler cannot use (one the compiler cache once stored damaged)
    # costs the file its parsing time, with a warning, not the build.
    list(APPEND quiet -Wno-error=invalid-pch)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${quiet}>")
endfunction()

# ombry_test_program(<target> [QT]): what every test program shares: line tables only (without
# the variable tracking they do not use), no optimisation of the tests' own code (the code under
# test is the libraries', built with theirs; a test program at -O0 compiles in well under half the
# time of -O1, and under the sanitizers in a third), and the precompiled headers. Not in the
# sanitizer builds: there a batch's instrumented code takes nearly all of its time (27 CPU-seconds
# against 1.4 of parsing what the header holds), so a program's header of 100 to 200 MB saves
# about what it costs to make, and the thirty of them would take a third of the build's disk.
function(ombry_test_program target)
    cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1 -fno-var-tracking>)
    if(OMBRY_SANITIZE OR OMBRY_TSAN)
        return()
    endif()
    set(options TESTS)
    if(ARG_QT)
        list(APPEND options QT)
    endif()
    ombry_precompile_headers(${target} ${options})
endfunction()

# Writes the source that answers buildCommit() (app/entry/BuildIdentity.h) from the checkout's
# HEAD. Run on every build; the file is rewritten only when its text changes, so only a new
# commit (or a tree that became modified or clean) compiles it again.
# Arguments: -DSOURCE_DIR=<checkout> -DOUTPUT=<file>.
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(NOT failed AND head)
        set(commit "${head}")
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                                --untracked-files=no
                        OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND changes)
            set(commit "${commit}-modified")
        endif()
    endif()
endif()
set(text "// Written by cmake/WriteBuildCommit.cmake.\n#include \"app/entry/BuildIdentity.h\"\n\nconst char* Ombry::buildCommit() {\n    return \"${commit}\";\n}\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()

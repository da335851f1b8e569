// Runs the plain C11 checks of RenderStateCTest.c, which see the core only through its header.
#include <gtest/gtest.h>

// Wraps the C checks as GoogleTest cases: each calls an entry point, expects zero failures and
// prints the first failed check with its line.
extern "C" int zaririrovi_c_render_state_check(const char** first_failure, int* line,
                                               long* leaked_blocks);

TEST(RenderStateCTest, HostFrameLoopFromC) {
    const char* firstFailure = nullptr;
    int line = 0;
    // Starts at -1, so the zero expected below must come from the C side and cannot be left over
    // from here.
    long leaked = -1;
    EXPECT_EQ(zaririrovi_c_render_state_check(&firstFailure, &line, &leaked), 0)
        << "first failed check, line " << line << ": " << (firstFailure ? firstFailure : "");
    EXPECT_EQ(leaked, 0);
}

extern "C" int zaririrovi_c_placement_check(const char** first_failure, int* line);

TEST(RenderStateCTest, PlacementDrawLoopFromC) {
    const char* firstFailure = nullptr;
    int line = 0;
    EXPECT_EQ(zaririrovi_c_placement_check(&firstFailure, &line), 0)
        << "first failed check, line " << line << ": " << (firstFailure ? firstFailure : "");
}

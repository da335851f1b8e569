/*
 * Runs the C11 snapshot check as a GoogleTest case and reports its first failed check and line.
 */
#include <gtest/gtest.h>

extern "C" int zaririrovi_c_snapshot_check(const char** first_failure, int* line);

TEST(SnapshotCInterface, UsableFromC11) {
    const char* firstFailure = nullptr;
    int line = 0;
    EXPECT_EQ(zaririrovi_c_snapshot_check(&firstFailure, &line), 0)
        << "first failed check, line " << line << ": " << (firstFailure ? firstFailure : "");
}

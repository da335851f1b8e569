// Runs the plain C11 checks of KeyMouseFocusCTest.c, which see the core only through its header.
#include <gtest/gtest.h>

extern "C" int zaririrovi_c_input_encoders_check(const char** first_failure);

TEST(KeyMouseFocusCInterface, UsableFromC11) {
    const char* first = nullptr;
    EXPECT_EQ(zaririrovi_c_input_encoders_check(&first), 0) << "first failed check: " << first;
}

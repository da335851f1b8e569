// Runs the C11 formatter host.
#include <gtest/gtest.h>

extern "C" int formatter_c_test(void);

TEST(FormatterCTest, CHostFormatsThroughThePublicHeader) { EXPECT_EQ(formatter_c_test(), 0); }

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "OmbryLibrary/policy/NotificationAdmission.h"

using OmbryLibrary::NotificationAdmission;

TEST(NotificationAdmissionTest, ABurstAdmitsAtMostEightUntilAPermitIsReleased) {
    NotificationAdmission admission(8, 0.25, 8);
    std::vector<NotificationAdmission::Permit> held;
    for (int i = 0; i < 20; ++i)
        if (auto permit = admission.admit(100.0)) held.push_back(std::move(*permit));
    EXPECT_EQ(held.size(), 8u);
    EXPECT_EQ(admission.pending(), 8);
    EXPECT_FALSE(admission.admit(101.0));  // tokens are back, but eight are still held
    held.pop_back();
    EXPECT_EQ(admission.pending(), 7);
    EXPECT_TRUE(admission.admit(101.0));  // the temporary permit is released at once
    EXPECT_EQ(admission.pending(), 7);
}

TEST(NotificationAdmissionTest, TokensComeBackAtTheIntervalAndTimeNeverMovesBack) {
    NotificationAdmission admission(3, 5.0, 8);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(admission.admit(10.0));
    EXPECT_FALSE(admission.admit(10.0));
    EXPECT_FALSE(admission.admit(4.0));  // earlier: no tokens, and the recorded time stays 10
    EXPECT_FALSE(admission.admit(14.9));
    EXPECT_TRUE(admission.admit(15.0));
    EXPECT_FALSE(admission.admit(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(admission.admit(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(admission.pending(), 0);
}

TEST(NotificationAdmissionTest, APermitReleasesOnceWhenMovedAndOutlivesItsBucket) {
    std::optional<NotificationAdmission::Permit> kept;
    {
        NotificationAdmission admission(2, 1.0, 2);
        auto first = admission.admit(0);
        ASSERT_TRUE(first);
        NotificationAdmission::Permit moved(std::move(*first));
        first.reset();  // the moved-from permit releases nothing
        EXPECT_EQ(admission.pending(), 1);
        auto second = admission.admit(0);
        ASSERT_TRUE(second);
        moved = std::move(*second);  // the permit replaced by assignment is released
        EXPECT_EQ(admission.pending(), 1);
        kept.emplace(std::move(moved));
    }
    kept.reset();  // releases into the bucket's state, which the permit keeps alive
}

TEST(NotificationAdmissionDeathTest, InvalidParametersStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the test program runs other threads
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_DEATH(NotificationAdmission(0, 1.0, 1), "NotificationAdmission");
    EXPECT_DEATH(NotificationAdmission(1, 1.0, 0), "NotificationAdmission");
    EXPECT_DEATH(NotificationAdmission(1, 0.0, 1), "NotificationAdmission");
    EXPECT_DEATH(NotificationAdmission(1, -1.0, 1), "NotificationAdmission");
    EXPECT_DEATH(NotificationAdmission(1, infinity, 1), "NotificationAdmission");
}

// A time that is not a number is refused before it reaches the bucket: it neither refills the
// tokens nor moves the recorded time, so a burst right after it still gets three.
TEST(NotificationAdmissionTest, ANotANumberTimeRefillsNothing) {
    NotificationAdmission admission(3, 5.0, 8);
    EXPECT_FALSE(admission.admit(std::numeric_limits<double>::quiet_NaN()));
    std::vector<NotificationAdmission::Permit> held;
    for (int i = 0; i < 20; ++i)
        if (auto permit = admission.admit(1000.0 + i * 0.001)) held.push_back(std::move(*permit));
    EXPECT_EQ(held.size(), 3u);
}

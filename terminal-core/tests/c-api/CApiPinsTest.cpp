#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

class CApiPins : public CApiTerminalTest {
  protected:
    void TearDown() override {
        for (TesseltTrackedPin pin : pins) tesselt_tracked_pin_free(pin);
        CApiTerminalTest::TearDown();
    }

    TesseltTrackedPin pinAt(TesseltPointTag tag, uint16_t x, uint32_t y) {
        TesseltTrackedPin pin = nullptr;
        EXPECT_EQ(tesselt_tracked_pin_new(term, point(tag, x, y), &pin), TESSELT_SUCCESS);
        pins.push_back(pin);
        return pin;
    }

    // The pin's row in the screen space, or -1 when it reads as stale.
    int64_t screenRow(TesseltTrackedPin pin) {
        TesseltPointCoordinate at{};
        if (tesselt_tracked_pin_point(pin, TESSELT_POINT_SCREEN, &at) != TESSELT_SUCCESS) {
            return -1;
        }
        return at.y;
    }

    uint32_t markerOfScreenRow(int64_t row) {
        return row < 0 ? 0 : markerAt(TESSELT_POINT_SCREEN, static_cast<uint32_t>(row));
    }

    std::vector<TesseltTrackedPin> pins;
};

TEST_F(CApiPins, FollowTheirLineAsOutputScrolls) {
    make(10, 5);
    feedLines(0, 3);
    TesseltTrackedPin pin = pinAt(TESSELT_POINT_ACTIVE, 4, 1);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(pin));
    feedLines(3, 50);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(pin));
    EXPECT_EQ(markerOfScreenRow(screenRow(pin)), lineMarker + 1);
    TesseltPointCoordinate at{};
    EXPECT_EQ(tesselt_tracked_pin_point(pin, TESSELT_POINT_ACTIVE, &at), TESSELT_NO_VALUE);
    ASSERT_EQ(tesselt_tracked_pin_point(pin, TESSELT_POINT_HISTORY, &at), TESSELT_SUCCESS);
    EXPECT_EQ(at.x, 4);
    EXPECT_EQ(at.y, 1u);
    // Moved to another row of the active area.
    ASSERT_EQ(tesselt_tracked_pin_set(pin, term, point(TESSELT_POINT_ACTIVE, 0, 2)),
              TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_tracked_pin_point(pin, TESSELT_POINT_ACTIVE, &at), TESSELT_SUCCESS);
    EXPECT_EQ(at.y, 2u);
}

TEST_F(CApiPins, PinOnAPrunedRowTurnsStale) {
    make(10, 5);
    uint64_t limit = 0;
    feedLines(0, 10);
    TesseltTrackedPin pin = pinAt(TESSELT_POINT_SCREEN, 0, 0);
    TesseltTrackedPin kept = pinAt(TESSELT_POINT_ACTIVE, 0, 0);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &limit),
              TESSELT_SUCCESS);
    EXPECT_FALSE(tesselt_tracked_pin_is_valid(pin));
    EXPECT_EQ(screenRow(pin), -1);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(kept));
    EXPECT_EQ(screenRow(kept), 0);
    // A stale pin comes back to life when set again.
    ASSERT_EQ(tesselt_tracked_pin_set(pin, term, point(TESSELT_POINT_ACTIVE, 1, 3)),
              TESSELT_SUCCESS);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(pin));
}

TEST_F(CApiPins, BelongToTheScreenTheyWerePlacedOn) {
    make(10, 5);
    feedLines(0, 20);
    ASSERT_TRUE(core().enterAlternateScreen());
    TesseltTrackedPin onAlternate = pinAt(TESSELT_POINT_ACTIVE, 0, 3);
    core().leaveAlternateScreen();
    // Converted against the alternate screen, which has no scrollback.
    EXPECT_EQ(screenRow(onAlternate), 3);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(onAlternate));
    // A full reset throws the alternate screen away: the pin is stale, not dangling.
    core().fullReset();
    EXPECT_FALSE(tesselt_tracked_pin_is_valid(onAlternate));
    EXPECT_EQ(screenRow(onAlternate), -1);
    ASSERT_EQ(tesselt_tracked_pin_set(onAlternate, term, point(TESSELT_POINT_ACTIVE, 0, 0)),
              TESSELT_SUCCESS);
    EXPECT_TRUE(tesselt_tracked_pin_is_valid(onAlternate));
}

TEST_F(CApiPins, ArgumentChecks) {
    make(10, 5);
    TesseltTerminal other = nullptr;
    ASSERT_EQ(tesselt_terminal_new(nullptr, &other, 4, 4), TESSELT_SUCCESS);
    TesseltTrackedPin pin = pinAt(TESSELT_POINT_ACTIVE, 2, 2);
    TesseltTrackedPin none = reinterpret_cast<TesseltTrackedPin>(0x1);
    struct Case {
        TesseltPoint at;
        TesseltResult expected;
    };
    for (const Case c : {Case{point(4, 0, 0), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_ACTIVE, 10, 0), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_ACTIVE, 0, 5), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_VIEWPORT, 9, 4), TESSELT_SUCCESS}}) {
        TesseltTrackedPin made = none;
        EXPECT_EQ(tesselt_tracked_pin_new(term, c.at, &made), c.expected);
        if (c.expected == TESSELT_SUCCESS) {
            tesselt_tracked_pin_free(made);
        } else {
            EXPECT_EQ(made, nullptr);
        }
    }
    EXPECT_EQ(tesselt_tracked_pin_new(nullptr, point(0, 0, 0), &none), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_tracked_pin_new(term, point(0, 0, 0), nullptr), TESSELT_INVALID_VALUE);
    // Another terminal is refused and the pin stays where it was.
    EXPECT_EQ(tesselt_tracked_pin_set(pin, other, point(0, 0, 0)), TESSELT_INVALID_VALUE);
    EXPECT_EQ(screenRow(pin), 2);
    EXPECT_EQ(tesselt_tracked_pin_point(pin, 4, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_tracked_pin_point(pin, TESSELT_POINT_SCREEN, nullptr), TESSELT_SUCCESS);
    EXPECT_FALSE(tesselt_tracked_pin_is_valid(nullptr));
    tesselt_tracked_pin_free(nullptr);
    tesselt_terminal_free(other);
}

TEST_F(CApiPins, FreeingTheTerminalDetachesItsPins) {
    make(10, 5);
    std::vector<TesseltTrackedPin> detached;
    // More than the linear-search threshold of the handle set, then some freed out of order.
    for (uint16_t i = 0; i < 40; ++i) {
        TesseltTrackedPin pin = nullptr;
        ASSERT_EQ(tesselt_tracked_pin_new(term, point(TESSELT_POINT_ACTIVE, i % 10, i % 5), &pin),
                  TESSELT_SUCCESS);
        detached.push_back(pin);
    }
    for (size_t i = 0; i < detached.size(); i += 3) {
        tesselt_tracked_pin_free(detached[i]);
        detached[i] = nullptr;
    }
    EXPECT_EQ(term->pins.size(), 26u);
    tesselt_terminal_free(term);
    term = nullptr;
    for (TesseltTrackedPin pin : detached) {
        if (pin == nullptr) continue;
        EXPECT_FALSE(tesselt_tracked_pin_is_valid(pin));
        EXPECT_EQ(tesselt_tracked_pin_point(pin, TESSELT_POINT_ACTIVE, nullptr), TESSELT_NO_VALUE);
        tesselt_tracked_pin_free(pin);  // only its memory: no double free under the sanitizers
    }
}

}  // namespace
}  // namespace zaririrovi::testing

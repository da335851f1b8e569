// Random and hostile events through the C entries: never a crash or a read out of bounds (run
// under the sanitizers), and the size query always equals the written length.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "zaririrovi.h"

namespace {

// Source of all random input in the tests below. The seed is fixed, so a failure repeats from run
// to run, but uniform_int_distribution may give other numbers with another standard library. All
// draws share one engine: adding or removing a draw changes every later value.
class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // Returns 0 to n - 1, both included. n must be at least 1, since for 0 the upper bound wraps
    // to 0xFFFFFFFF.
    uint32_t below(uint32_t n) {
        return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_);
    }
    uint32_t bits32() { return static_cast<uint32_t>(engine_()); }
    // True on average once in oneIn calls: chance(3) draws 0, 1 or 2 and succeeds on 0. An
    // argument of 1 is always true.
    bool chance(uint32_t oneIn) { return below(oneIn) == 0; }

    // Short texts: valid UTF-8, control bytes, truncated and overlong sequences, surrogates.
    std::vector<uint8_t> keyText() {
        // Built on the first call and then shared. The first entry is empty, so the event also
        // receives text of length zero, for which data() may be null.
        static const std::vector<std::vector<uint8_t>> samples = {{},
                                                                  {'a'},
                                                                  {'A'},
                                                                  {0x01},
                                                                  {0x1b},
                                                                  {0x7f},
                                                                  {0x0d},
                                                                  {0xc3, 0xa9},
                                                                  {0xe2, 0x88, 0xab},
                                                                  {0xf0, 0x9f, 0x98, 0x80},
                                                                  {0xc3},
                                                                  {0xe2, 0x88},
                                                                  {0xed, 0xa0, 0x80},
                                                                  {0xc0, 0xaf},
                                                                  {0xf4, 0x90, 0x80, 0x80},
                                                                  {0xff},
                                                                  {'a', 0x01, 'b'},
                                                                  {0x80, 0x80}};
        // One draw in three ignores the table and makes 0 to 11 arbitrary bytes.
        if (chance(3)) {
            std::vector<uint8_t> bytes(below(12));
            for (auto& b : bytes) b = static_cast<uint8_t>(below(256));
            return bytes;
        }
        return samples[below(static_cast<uint32_t>(samples.size()))];
    }

    // Half of the draws (4 to 7 of 8) give ordinary positions from 0 to 4999.99. The other half is
    // split evenly between NaN, infinities, the largest finite floats, and values from -999 to
    // negative zero, which are hard to convert to a cell number.
    float coordinate() {
        switch (below(8)) {
            case 0:
                return std::numeric_limits<float>::quiet_NaN();
            case 1:
                return std::numeric_limits<float>::infinity() * (chance(2) ? 1.0f : -1.0f);
            case 2:
                return std::numeric_limits<float>::max() * (chance(2) ? 1.0f : -1.0f);
            case 3:
                return -static_cast<float>(below(1000));
            default:
                return static_cast<float>(below(5000)) + static_cast<float>(below(100)) / 100.0f;
        }
    }

  private:
    std::mt19937 engine_;
};

// Each round sets up a random event and encodes it three ways: with no buffer to learn the size,
// with exactly that size, and with one byte less. All three must agree on the length, so encoding
// a key must not change what the next call produces. Encoder and event are kept for all rounds.
TEST(KeyMouseHostileInput, RandomKeyEventsKeepTheSizeQueryExact) {
    Random random(0x5eed);
    TesseltKeyEncoder encoder = nullptr;
    TesseltKeyEvent event = nullptr;
    ASSERT_EQ(tesselt_key_encoder_new(nullptr, &encoder), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_key_event_new(nullptr, &event), TESSELT_SUCCESS);
    for (int i = 0; i < 30000; ++i) {
        for (uint32_t option = 1; option <= 8; ++option) {
            // Option 7 takes an int32_t from 0 to 3, while the others take a single byte of any
            // value. The setter gets only an address, so the variable passed must have the width
            // that the option reads.
            const int32_t value = static_cast<int32_t>(random.below(option == 7 ? 4 : 256));
            if (option == 7) {
                ASSERT_EQ(tesselt_key_encoder_set(encoder, option, &value), TESSELT_SUCCESS);
            } else {
                const uint8_t byte = static_cast<uint8_t>(value);
                // Half the time legacy: clear the kitty flags.
                const uint8_t set = option == 6 && random.chance(2) ? 0 : byte;
                ASSERT_EQ(tesselt_key_encoder_set(encoder, option, &set), TESSELT_SUCCESS);
            }
        }
        const auto text = random.keyText();
        // The + 1 makes TESSELT_KEY_LAST itself a possible draw. Anything higher would be refused
        // and end the test.
        ASSERT_EQ(tesselt_key_event_set_key(event, random.below(TESSELT_KEY_LAST + 1)), 0);
        ASSERT_EQ(tesselt_key_event_set_action(event, random.below(3)), 0);
        ASSERT_EQ(tesselt_key_event_set_mods(event, static_cast<uint16_t>(random.bits32())), 0);
        ASSERT_EQ(tesselt_key_event_set_consumed_mods(
                      event, random.chance(2) ? 0 : static_cast<uint16_t>(random.bits32())),
                  0);
        // Half of the values are ASCII and half are any 32 bits, including numbers beyond the
        // Unicode range. The setter has to accept them all, leaving the encoder to cope.
        ASSERT_EQ(tesselt_key_event_set_unshifted_codepoint(
                      event, random.chance(2) ? random.below(128) : random.bits32()),
                  0);
        ASSERT_EQ(tesselt_key_event_set_composing(event, random.chance(8)), 0);
        // text belongs to the loop body, so its bytes stay alive through every encode of this
        // round.
        ASSERT_EQ(tesselt_key_event_set_utf8(event, text.data(), text.size()), 0);

        size_t needed = 0;
        const TesseltResult query = tesselt_key_encoder_encode(encoder, event, nullptr, 0, &needed);
        // Some events produce no bytes. A capacity of 0 is then enough and the query succeeds.
        ASSERT_EQ(query, needed == 0 ? TESSELT_SUCCESS : TESSELT_OUT_OF_SPACE);
        // One guard byte follows the space the encoder is told about. If 6 bytes are needed, 7 are
        // allocated and index 6 must still hold 0xAA afterwards. The extra byte also keeps the
        // vector from being empty when nothing is needed.
        std::vector<uint8_t> exact(needed + 1, 0xAA);
        size_t written = 0;
        ASSERT_EQ(tesselt_key_encoder_encode(encoder, event, exact.data(), needed, &written),
                  TESSELT_SUCCESS);
        ASSERT_EQ(written, needed);
        EXPECT_EQ(exact[needed], 0xAA) << "wrote past the given capacity";
        // Without this test, needed - 1 would wrap around for an event without output. The vector
        // has exactly the stated capacity, so the address sanitizer can notice a write beyond it.
        if (needed > 0) {
            std::vector<uint8_t> shorter(needed - 1);
            size_t reported = 0;
            ASSERT_EQ(tesselt_key_encoder_encode(encoder, event, shorter.data(), shorter.size(),
                                                 &reported),
                      TESSELT_OUT_OF_SPACE);
            ASSERT_EQ(reported, needed);
        }
    }
    tesselt_key_event_free(event);
    tesselt_key_encoder_free(encoder);
}

// Unlike the key test, this one encodes into a roomy buffer first and then repeats the event with
// too little space. Motion may be reported once and dropped the second time, so a size query
// followed by a write could not be expected to agree.
TEST(KeyMouseHostileInput, RandomMouseEventsKeepTheSizeQueryExact) {
    Random random(0xfeed);
    TesseltMouseEncoder encoder = nullptr;
    TesseltMouseEvent event = nullptr;
    ASSERT_EQ(tesselt_mouse_encoder_new(nullptr, &encoder), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_mouse_event_new(nullptr, &event), TESSELT_SUCCESS);
    for (int i = 0; i < 30000; ++i) {
        // The size changes in about one round of twenty, so many events meet the same geometry.
        // Rounds before the first change encode without any size having been set here, and must
        // succeed too.
        if (random.chance(20)) {
            TesseltMouseEncoderSize size = {};
            size.size = sizeof size;
            // The divisor picks the scale of each value: 1 always gives 0, 100 gives 0 to 99, and
            // the last covers almost the whole 32-bit range. Padding is drawn independently and
            // can exceed the screen.
            const uint32_t limits[] = {1u, 100u, 5000u, 0xFFFFFFFFu};
            size.screen_width = random.bits32() % limits[random.below(4)];
            size.screen_height = random.bits32() % limits[random.below(4)];
            size.cell_width = random.below(30);
            size.cell_height = random.below(30);
            size.padding_left = random.bits32() % limits[random.below(4)];
            size.padding_right = random.bits32() % limits[random.below(4)];
            size.padding_top = random.bits32() % limits[random.below(4)];
            size.padding_bottom = random.bits32() % limits[random.below(4)];
            const TesseltResult result =
                tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, &size);
            // Only a cell width or height of 0 makes the size invalid. A zero screen or oversized
            // padding has to be accepted.
            ASSERT_EQ(result, size.cell_width && size.cell_height ? TESSELT_SUCCESS
                                                                  : TESSELT_INVALID_VALUE);
        }
        const int32_t mode = static_cast<int32_t>(random.below(5));
        const int32_t format = static_cast<int32_t>(random.below(5));
        const uint8_t held = static_cast<uint8_t>(random.below(2));
        const uint8_t track = static_cast<uint8_t>(random.below(2));
        // Options 1 and 2 are given an int32_t, options 4 and 5 a single byte.
        ASSERT_EQ(tesselt_mouse_encoder_set(encoder, 1, &mode), 0);
        ASSERT_EQ(tesselt_mouse_encoder_set(encoder, 2, &format), 0);
        ASSERT_EQ(tesselt_mouse_encoder_set(encoder, 4, &held), 0);
        ASSERT_EQ(tesselt_mouse_encoder_set(encoder, 5, &track), 0);
        ASSERT_EQ(tesselt_mouse_event_set_action(event, random.below(3)), 0);
        if (random.chance(4)) {
            ASSERT_EQ(tesselt_mouse_event_clear_button(event), 0);
        } else {
            ASSERT_EQ(tesselt_mouse_event_set_button(event, random.below(12)), 0);
        }
        ASSERT_EQ(tesselt_mouse_event_set_mods(event, static_cast<uint16_t>(random.bits32())), 0);
        // Elements of a braced list are evaluated from left to right, so the two draws happen in a
        // fixed order. Plain function arguments would not guarantee that.
        ASSERT_EQ(
            tesselt_mouse_event_set_position(event, {random.coordinate(), random.coordinate()}), 0);

        uint8_t buffer[64];
        size_t written = 0;
        // Success is required every time, so no report may be longer than 64 bytes. A length of 0
        // means that the event is not reported, and the round ends there.
        ASSERT_EQ(tesselt_mouse_encoder_encode(encoder, event, buffer, sizeof buffer, &written),
                  TESSELT_SUCCESS);
        if (written > 0) {
            ASSERT_EQ(buffer[0], 0x1b);
            // The same event again is either the same report or dropped as repeated motion.
            size_t needed = 0;
            // One byte too few forces an answer without a full write: a report of 9 bytes is
            // retried with 8 and must ask for 9 again. The subtraction relies on written being
            // above 0.
            const TesseltResult query =
                tesselt_mouse_encoder_encode(encoder, event, buffer, written - 1, &needed);
            if (query == TESSELT_OUT_OF_SPACE)
                ASSERT_EQ(needed, written);
            else
                ASSERT_EQ(needed, 0u);
        }
    }
    tesselt_mouse_event_free(event);
    tesselt_mouse_encoder_free(encoder);
}

}  // namespace

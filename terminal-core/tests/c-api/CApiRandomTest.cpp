#include <random>
#include <string>
#include <vector>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

// Random output (plain text, control sequences, alternate-screen switches, resets, resizes)
// interleaved with viewport scrolls, pins, grid-ref reads and selections: every entry answers
// with a defined result, pins either read back or report stale, and the pages stay consistent.
TEST(CApiRandom, MixedTrafficKeepsEveryHandleUsable) {
    std::mt19937_64 random(20261216);
    const std::vector<std::string> pieces = {
        "hello world ", "\r\n", "\x1b[?1049h", "\x1b[?1049l", "\x1b[2J", "\x1b[5;3H", "\x1b" "c",
        "\x1b[?47h", "\x1b[?47l", "\xe4\xb8\xad\xe6\x96\x87", "\x1b]9;note\x07", "\x1b[3S",
        "\x1b[2T", "\x1b[L", "\x1b[M", "\t", "\x1b[?2026h", "\x1b[38;2;1;2;3mX", "\xff\xfe",
    };
    TesseltTerminal term = nullptr;
    ASSERT_EQ(tesselt_terminal_new(nullptr, &term, 12, 6), TESSELT_SUCCESS);
    std::vector<TesseltTrackedPin> pins;
    auto randomPoint = [&] {
        TesseltPoint p{};
        p.tag = static_cast<TesseltPointTag>(random() % 5);
        p.value.coordinate.x = static_cast<uint16_t>(random() % 16);
        p.value.coordinate.y = static_cast<uint32_t>(random() % 60);
        return p;
    };
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 9) {
            case 0:
            case 1: {
                std::string bytes;
                for (int i = random() % 8; i >= 0; --i) bytes += pieces[random() % pieces.size()];
                tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size());
                break;
            }
            case 2: {
                TesseltViewportScroll scroll{};
                scroll.tag = static_cast<TesseltViewportScrollTag>(random() % 6);
                scroll.value.delta = static_cast<int64_t>(random() % 41) - 20;
                const TesseltResult result = tesselt_terminal_scroll_viewport(term, scroll);
                EXPECT_EQ(result, scroll.tag > 4 ? TESSELT_INVALID_VALUE : TESSELT_SUCCESS);
                break;
            }
            case 3: {
                TesseltTrackedPin pin = nullptr;
                const TesseltResult result = tesselt_tracked_pin_new(term, randomPoint(), &pin);
                ASSERT_TRUE(result == TESSELT_SUCCESS || result == TESSELT_INVALID_VALUE);
                if (pin != nullptr) pins.push_back(pin);
                break;
            }
            case 4:
                if (!pins.empty()) {
                    const size_t i = random() % pins.size();
                    if (random() % 2 == 0) {
                        tesselt_tracked_pin_free(pins[i]);
                        pins.erase(pins.begin() + static_cast<long>(i));
                    } else {
                        (void)tesselt_tracked_pin_set(pins[i], term, randomPoint());
                    }
                }
                break;
            case 5: {
                TesseltGridRef ref{};
                if (tesselt_terminal_grid_ref(term, randomPoint(), &ref) == TESSELT_SUCCESS) {
                    uint64_t words[2];
                    uint32_t cps[4];
                    size_t n = 0;
                    EXPECT_EQ(tesselt_grid_ref_cell(&ref, words), TESSELT_SUCCESS);
                    EXPECT_EQ(tesselt_grid_ref_style(&ref, words), TESSELT_SUCCESS);
                    const TesseltResult g = tesselt_grid_ref_graphemes(&ref, cps, 4, &n);
                    EXPECT_TRUE(g == TESSELT_SUCCESS || g == TESSELT_OUT_OF_SPACE);
                    ref.x = static_cast<uint16_t>(ref.x + random() % 300);
                    ref.y = static_cast<uint16_t>(ref.y + random() % 70000);
                    const TesseltResult r = tesselt_grid_ref_row(&ref, words);
                    EXPECT_TRUE(r == TESSELT_SUCCESS || r == TESSELT_INVALID_VALUE);
                }
                break;
            }
            case 6:
                for (TesseltTrackedPin pin : pins) {
                    TesseltPointCoordinate at{};
                    const TesseltResult r = tesselt_tracked_pin_point(
                        pin, static_cast<TesseltPointTag>(random() % 4), &at);
                    EXPECT_TRUE(r == TESSELT_SUCCESS || r == TESSELT_NO_VALUE);
                }
                break;
            case 7: {
                const uint16_t cols = static_cast<uint16_t>(1 + random() % 20);
                const uint16_t rows = static_cast<uint16_t>(1 + random() % 10);
                EXPECT_EQ(tesselt_terminal_resize(term, cols, rows, 8, 16), TESSELT_SUCCESS);
                break;
            }
            default: {
                TesseltSelection selection{};
                if (tesselt_terminal_grid_ref(term, randomPoint(), &selection.start) == 0 &&
                    tesselt_terminal_grid_ref(term, randomPoint(), &selection.end) == 0) {
                    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &selection),
                              TESSELT_SUCCESS);
                } else {
                    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, nullptr),
                              TESSELT_SUCCESS);
                }
                break;
            }
        }
        ASSERT_TRUE(term->terminal.primary().pages().verifyStructure()) << step;
    }
    tesselt_terminal_free(term);
    for (TesseltTrackedPin pin : pins) {
        EXPECT_FALSE(tesselt_tracked_pin_is_valid(pin));
        tesselt_tracked_pin_free(pin);
    }
}

}  // namespace
}  // namespace zaririrovi::testing

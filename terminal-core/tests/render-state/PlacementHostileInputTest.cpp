// Random kitty placements, placeholder cells and screen motion, with hostile numbers: every
// update succeeds, and every record the host reads stays inside its image and its row.
#include <gtest/gtest.h>

#include <limits>

#include "support/PlacementTestSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

// Drives a terminal with random but repeatable steps and checks the render state's records after
// many of them. step() picks one action, such as a placement, a row of placeholders, a scroll, a
// resize or a new image, and number() supplies values that are often at the limits of 32 bits.
// checkRecords() then compares draws and runs with the images stored at that moment, so it has to
// follow an update directly. Two counters add up over all seeds and show in the end that there
// were records to check.
class PlacementHostileInputTest : public testing::PlacementFixture {
  protected:
    std::string number(testsupport::TestRandom& random) {
        static const std::array<int64_t, 10> edges = {
            0, 1, 2, 3, 9, 70'000, 2'147'483'647, 4'294'967'295, -1, -2'147'483'648};
        return std::to_string(random.chance(50) ? edges[random.below(edges.size())]
                                                : static_cast<int64_t>(random.below(40)));
    }
    // Drops the sign but keeps the size: -2147483648 becomes 2147483648, one more than a signed
    // 32-bit value can hold.
    std::string unsignedNumber(testsupport::TestRandom& random) {
        const std::string n = number(random);
        return n[0] == '-' ? n.substr(1) : n;
    }

    void step(testsupport::TestRandom& random) {
        // Ids 1 to 4 are the images sent at the start of a session, though an earlier step may
        // have deleted this one.
        const uint32_t image = 1 + static_cast<uint32_t>(random.below(4));
        const std::string id = std::to_string(image);
        switch (random.below(7)) {
            case 0:  // ordinary, virtual or relative placement with random numbers
            case 1: {
                std::string keys = "a=p,q=2,i=" + id + ",p=" + std::to_string(1 + random.below(3));
                const char* names[] = {"x", "y", "w", "h", "c", "r", "X", "Y"};
                for (const char* name : names) {
                    if (random.chance(40))
                        keys += std::string(",") + name + "=" + unsignedNumber(random);
                }
                if (random.chance(30)) keys += ",z=" + number(random);
                // A placement is made virtual or relative here, not both; with neither key it is
                // an ordinary one.
                if (random.chance(30)) {
                    keys += ",U=1";
                } else if (random.chance(40)) {
                    // The parent is drawn from the same four ids, so it may be the image itself or
                    // one that has no placement.
                    keys += ",P=" + std::to_string(1 + random.below(4)) + ",H=" + number(random) +
                            ",V=" + number(random);
                }
                send(keys + (random.chance(50) ? ",C=1" : ""));
                break;
            }
            case 2: {  // placeholders with random colours and marks, some not in the list
                std::string out = "\x1b[" + std::to_string(1 + random.below(24)) + ";" +
                                  std::to_string(1 + random.below(80)) + "H";
                // Palette indexes serve as ids: 0 and 5 match none of the images 1 to 4, so some
                // runs find nothing.
                out += "\x1b[38;5;" + std::to_string(random.below(6)) + "m";
                if (random.chance(50)) out += "\x1b[58;5;" + std::to_string(random.below(4)) + "m";
                const size_t cells = 1 + random.below(12);
                for (size_t i = 0; i < cells; ++i) {
                    testing::appendCodepoint(out, 0x10EEEE);
                    // Up to 4 marks, one more than the three that have a meaning.
                    const size_t marks = random.below(5);
                    for (size_t m = 0; m < marks; ++m) {
                        // Values 0 to 296 cover the whole list. The other branch takes 0x0300 to
                        // 0x036F, a range that holds listed marks such as 0x0305 as well as
                        // unlisted ones.
                        testing::appendCodepoint(
                            out, random.chance(80)
                                     ? PlaceholderDiacritics::mark(
                                           static_cast<uint32_t>(random.below(297)))
                                     : 0x0300 + static_cast<uint32_t>(random.below(0x70)));
                    }
                }
                t.write(out + "\x1b[m");
                break;
            }
            case 3:
                // After a resize the screen may have fewer than 24 rows; the cursor then stops at
                // the last one, so the line feeds still scroll.
                t.write("\x1b[24;1H" + std::string(random.below(5), '\n'));
                break;
            case 4: {
                TesseltViewportScroll scroll{};
                scroll.tag = TESSELT_SCROLL_DELTA_ROW;
                // From -20 to 20 rows, so the viewport moves both ways and may be asked to pass
                // either end.
                scroll.value.delta = static_cast<int64_t>(random.below(41)) - 20;
                EXPECT_EQ(tesselt_terminal_scroll_viewport(t.term, scroll), TESSELT_SUCCESS);
                break;
            }
            case 5:
                if (random.chance(20)) {
                    send("a=d,q=2,d=" + std::string(random.chance(50) ? "i" : "I") + ",i=" + id);
                } else if (random.chance(30)) {
                    // The last two arguments are 0, 7 or 14 and 0, 9 or 18, so sizes of zero come
                    // up as well.
                    EXPECT_EQ(tesselt_terminal_resize(t.term,
                                                      static_cast<uint16_t>(20 + random.below(80)),
                                                      static_cast<uint16_t>(5 + random.below(30)),
                                                      static_cast<uint32_t>(random.below(3) * 7),
                                                      static_cast<uint32_t>(random.below(3) * 9)),
                              TESSELT_SUCCESS);
                } else {
                    // Sends an id again with another size, so records must fit the image as it is
                    // now, not as it was when first placed.
                    transmit(image, 1 + static_cast<uint32_t>(random.below(64)),
                             1 + static_cast<uint32_t>(random.below(64)));
                }
                break;
            default:
                // Deleting and inserting lines moves rows within the screen, along with what is
                // anchored to them.
                t.write("\x1b[" + std::to_string(1 + random.below(24)) + "Mtext\x1b[2L");
                break;
        }
    }

    void checkRecords() {
        const RenderPlacements& placements = state->placements();
        drawsSeen += placements.draws().size();
        for (const PlacementDraw& draw : placements.draws()) {
            const KittyImage* stored = image(draw.imageId);
            ASSERT_NE(stored, nullptr);
            // A draw must refer to the image now stored under its id, not to one it replaced.
            EXPECT_EQ(draw.imageReference, reference(draw.imageId));
            // Added in 64 bits, since in 32 bits a sum such as 4294967295 + 1 would wrap to 0 and
            // pass.
            EXPECT_LE(uint64_t{draw.sourceX} + draw.sourceWidth, stored->width);
            EXPECT_LE(uint64_t{draw.sourceY} + draw.sourceHeight, stored->height);
            // Compared as signed numbers, because an image that starts above or left of the screen
            // has a negative position.
            EXPECT_LT(draw.viewportRow, static_cast<int32_t>(state->rows()));
            EXPECT_LT(draw.viewportColumn, static_cast<int32_t>(state->columns()));
        }
        // One run list per row of the table, empty or not.
        ASSERT_EQ(placements.runLists().size(), state->table().size());
        for (const PlacementRunList& list : placements.runLists()) {
            ASSERT_LE(list.count, list.capacity);
            for (uint64_t i = 0; i < list.count; ++i) {
                const VirtualPlacementRun& run = list.runs[i];
                EXPECT_LE(uint32_t{run.column} + run.cells, state->columns());
                if (run.state != VirtualPlacementRun::State::resolved) continue;
                ++slicesSeen;
                const KittyImage* stored = image(run.imageId);
                ASSERT_NE(stored, nullptr);
                EXPECT_LE(uint64_t{run.sourceX} + run.sourceWidth, stored->width);
                EXPECT_LE(uint64_t{run.sourceY} + run.sourceHeight, stored->height);
                // A resolved run has something to draw; one that covers nothing but padding counts
                // as unresolved.
                EXPECT_GT(run.destinationWidth, 0);
                EXPECT_GT(run.destinationHeight, 0);
            }
        }
    }

    size_t drawsSeen = 0;
    size_t slicesSeen = 0;
};

TEST_F(PlacementHostileInputTest, RandomSessionsKeepRecordsInBounds) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        // Names the seed in a failure message.
        SCOPED_TRACE(seed);
        testsupport::TestRandom random(seed);
        for (uint32_t image = 1; image <= 4; ++image) transmit(image, 8 * image, 30);
        for (int i = 0; i < 150; ++i) {
            step(random);
            // Updates are left out at random, so that several changes can pile up before the state
            // has to take them in together.
            if (random.chance(60)) {
                ASSERT_EQ(state->update(t.core()), Status::success());
                checkRecords();
            }
        }
        // Removes the placements, the screen's text and the scrollback before the next seed. The
        // terminal's size and the render state carry over.
        send("a=d,d=A,q=2");
        t.write("\x1b[2J\x1b[3J");
    }
    // The sessions did reach the records they check.
    EXPECT_GT(drawsSeen, 100u);
    EXPECT_GT(slicesSeen, 20u);
}

}  // namespace
}  // namespace zaririrovi

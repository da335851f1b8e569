/*
 * Feeds random, over-long and byte-by-byte DCS requests through a harness and checks the answers
 * by form, since the exact ones cannot be predicted. Random bodies are built from fragments,
 * wrapped in hooks and endings, and fed in pieces; a shared checker then accepts a write if it has
 * the shape of a DECRQSS or terminal-name answer or equals a capability table entry. After each
 * random request the collector must be idle and hold no memory, even when an allocation was made
 * to fail. The last test gives random text to the drag-and-drop metadata parser directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "reply/XtgettcapTable.h"
#include "support/DcsTestSupport.h"
#include "support/FailingAllocator.h"
#include "support/TestRandom.h"
#include "terminal/DndMetadata.h"

namespace zaririrovi {
namespace {

using testing::DcsHarness;
using testing::FailingAllocator;
using testsupport::TestRandom;

// Every answer a DCS request may produce is a table entry, the TN answer, the unknown-name
// answer or a DECRQSS answer.
void expectOnlyValidAnswers(const DcsHarness& h) {
    for (const std::string& w : h.replies.writes) {
        const bool decrqss = w.starts_with("\x1bP1$r") || w == "\x1bP0$r\x1b\\";
        const bool tn = w.starts_with("\x1bP1+r544E=") || w == "\x1bP0+r\x1b\\";
        bool table = false;
        if (w.starts_with("\x1bP1+r") && w.ends_with("\x1b\\")) {
            // The prefix ESC P 1 + r is five bytes, so the name starts at offset 5 and runs to the
            // equals sign or, for a capability without a value, to the two-byte terminator. An
            // answer for 616D without a value is 11 bytes long, and 11 - 2 - 5 gives the four
            // digits.
            const size_t end = w.find('=', 5);
            const std::string name =
                w.substr(5, (end == std::string::npos ? w.size() - 2 : end) - 5);
            // Looking the name up again and comparing the entire write checks the value and
            // framing too, not just the name.
            table = XtgettcapTable::find(name) == w;
        }
        EXPECT_TRUE(decrqss || tn || table) << ::testing::PrintToString(w);
        EXPECT_TRUE(w.ends_with("\x1b\\"));
    }
}

// Hex-ish request bodies: known names, odd lengths, bad digits, stray separators, high bytes.
std::string randomXtgettcapBody(TestRandom& random) {
    // The NUL piece is built with a count because the literal "\0" would convert to an empty
    // string.
    static const std::array<std::string, 12> pieces = {"436F",
                                                       "436f",
                                                       "544E",
                                                       "636F6C6F7273",
                                                       "6B663132",
                                                       "436",
                                                       "4G6F",
                                                       ";",
                                                       ";;",
                                                       "\x80\xff",
                                                       std::string(1, '\0'),
                                                       "7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A"};
    std::string body;
    const size_t count = random.below(40);
    for (size_t i = 0; i < count; ++i) {
        // A raw byte may be ESC, CAN or SUB, which ends the DCS string in the middle of the body
        // and leaves the later pieces to be read as ordinary input.
        if (random.chance(20)) {
            body += static_cast<char>(random.byte());
        } else {
            body += random.pick(pieces);
        }
    }
    return body;
}

TEST(DcsHostileInput, RandomRequestsInRandomSplits) {
    TestRandom random(0xDC5);
    FailingAllocator allocator(heapAllocator());
    static const std::array<std::string, 6> hooks = {"+q", "$q", "1;2+q", "$", "+", "q"};
    // The last two endings are incomplete: a lone ESC is completed by whatever follows it, and ESC
    // P opens another DCS string.
    static const std::array<std::string, 5> ends = {"\x1b\\", "\x18", "\x1A", "\x1b", "\x1bP"};
    for (int round = 0; round < 300; ++round) {
        DcsHarness h(allocator, 64 + random.below(512));
        h.terminalName = random.chance(50) ? "name" : "";
        // Arbitrary words give the style bit patterns that its setters might not produce, and the
        // report still has to be well formed.
        h.settings.cursorStyle.words[0] = random.next();
        h.settings.cursorStyle.words[1] = random.next();
        h.settings.topMargin = static_cast<uint16_t>(random.next());
        h.settings.bottomMargin = static_cast<uint16_t>(random.next());
        h.settings.leftRightMarginMode = random.chance(50);
        h.settings.cursorShape = static_cast<uint8_t>(random.below(4));
        std::string input;
        const size_t strings = 1 + random.below(6);
        for (size_t s = 0; s < strings; ++s) {
            input += "\x1bP" + random.pick(hooks) + randomXtgettcapBody(random) + random.pick(ends);
        }
        // With 0 the very next allocation fails, with 1 the one after it. Answers may then be
        // missing, but those written are held to the same check.
        if (random.chance(10)) allocator.failAfter(random.below(4));
        h.feedSplit(input, 1 + random.below(64));
        h.feed("\x1b\\");  // end anything left open
        expectOnlyValidAnswers(h);
        EXPECT_EQ(h.dcs.kind(), DcsState::Kind::none);
        // The harness is still alive here, so a zero count shows that ending the string released
        // the memory, not the harness destructor.
        EXPECT_EQ(allocator.liveBlocks(), 0u);
    }
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(DcsHostileInput, OverLongRequestsAreDroppedWhole) {
    FailingAllocator allocator(heapAllocator());
    DcsHarness h(allocator);
    std::string input = "\x1bP+q";
    // Known names all the way, past the limit: nothing is answered, not even the early ones.
    // (The limit is the collection's: a request cut there is not read at all.)
    while (input.size() < DcsState::defaultLimit + 64) input += "436F;";
    input += "\x1b\\";
    // The loop leaves at least 60 body bytes beyond the limit once the four-byte introducer is
    // taken off.
    h.feedSplit(input, 4096);
    EXPECT_TRUE(h.replies.writes.empty());
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    // A segment as long as the whole request, without separators: one name, unknown.
    h.feedSplit("\x1bP+q" + std::string(DcsState::defaultLimit, '4') + "\x1b\\", 4096);
    // This body is exactly as long as the limit, so it is accepted. The write list still being
    // empty from the first request, the single answer belongs to this one.
    EXPECT_EQ(h.replies.writes, std::vector<std::string>{"\x1bP0+r\x1b\\"});
}

TEST(DcsHostileInput, EveryByteAfterAHook) {
    // The third hook already carries a valid setting name, so the extra byte tests what may follow
    // a complete name.
    for (const char* hook : {"\x1bP+q", "\x1bP$q", "\x1bP$qm"}) {
        for (unsigned b = 0; b < 256; ++b) {
            DcsHarness h;
            h.feed(std::string(hook) + static_cast<char>(b) + "\x1b\\");
            expectOnlyValidAnswers(h);
            EXPECT_EQ(h.dcs.kind(), DcsState::Kind::none);
        }
    }
}

TEST(DcsHostileInput, RandomDragAndDropMetadata) {
    TestRandom random(0x72);
    static const std::array<std::string, 10> pieces = {"t=", "i=", "x=", "-", "4294967295",
                                                       "9",  ":",  "q",  "=", "99999999999"};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t count = random.below(12);
        for (size_t i = 0; i < count; ++i) {
            text += random.chance(15) ? std::string(1, static_cast<char>(random.byte()))
                                      : random.pick(pieces);
        }
        // The check runs one way: a rejected text proves nothing here. Pieces such as "t="
        // followed by "=" produce the doubled sign that an accepted text must not contain.
        if (auto parsed = parseDndMetadata(text)) {
            // Accepted metadata is single-letter keys with values, so it never contains "==".
            EXPECT_EQ(text.find("=="), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace zaririrovi

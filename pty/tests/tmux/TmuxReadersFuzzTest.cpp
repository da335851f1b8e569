// Randomised hostile input for the four readers of tmux's bytes: the control-stream parser, the
// layout strings, the inventory rows and the snapshot reply. Mutations of real tmux output and
// of valid texts, plus raw noise; seeds are fixed so a failure reproduces. Run under the
// sanitizers, this checks for crashes, overruns and unbounded growth as well as the contracts.
#include <gtest/gtest.h>

#include <random>

#include "pty/tests/support/TmuxTestSupport.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxInventory.h"
#include "pty/tmux/TmuxLayout.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::Testing::Tmux;

constexpr int iterations = 20000;

// A few byte-level edits: flips, insertions of bytes tmux's grammar cares about, deletions and
// repeats of a slice.
std::string mutate(std::string text, std::mt19937& random) {
    static const std::string interesting = "%\\ \n\r\x1b,x{}[]0123456789@$*Z:-";
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int edit = 0; edit < edits; ++edit) {
        // An empty text gets position 0, since a remainder by zero is undefined. Insertions still
        // work there, so a text that was erased completely can grow again, while the edits that
        // need a byte check for one first.
        const std::size_t at = text.empty() ? 0 : random() % text.size();
        switch (random() % 5) {
            case 0:
                if (!text.empty()) text[at] = static_cast<char>(random());
                break;
            case 1:
                text.insert(at, 1, interesting[random() % interesting.size()]);
                break;
            case 2:
                if (!text.empty()) text.erase(at, 1 + random() % 8);
                break;
            case 3: {
                // The slice is cut to what is left after the position and then put in front of
                // itself: "abcd" with position 1 and length 2 becomes "abcbcd".
                const std::size_t length = std::min<std::size_t>(text.size() - at, 1 + random() % 32);
                text.insert(at, text.substr(at, length));
                break;
            }
            default:
                if (!text.empty()) text[at] = interesting[random() % interesting.size()];
                break;
        }
    }
    return text;
}

// The length runs from 0 to the maximum inclusive, and the bytes may take any value, NUL included.
std::string noise(std::mt19937& random, std::size_t maximum) {
    std::string text(random() % (maximum + 1), '\0');
    for (auto& byte : text) byte = static_cast<char>(random());
    return text;
}

TEST(TmuxReadersFuzz, ParserStaysWithinItsContract) {
    std::mt19937 random(101);
    const std::string seeds[] = {readFixture("lines-session.bin"), readFixture("terminal-session.bin")};
    // Both limits are small on purpose: noise of up to 2048 bytes can exceed either, so the limit
    // paths are reached as well as the grammar.
    constexpr std::size_t lineLimit = 256;
    constexpr std::size_t responseLimit = 1024;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // One flag picks both the framing and the seed, so the order of the seeds matters: index 0
        // is the lines session and index 1 the terminal one.
        const bool terminal = random() % 2;
        const std::string stream =
            random() % 8 == 0 ? noise(random, 2048) : mutate(seeds[terminal], random);
        TmuxControlParser parser(terminal ? TmuxControlParser::Framing::terminal
                                          : TmuxControlParser::Framing::lines,
                                 lineLimit, responseLimit);
        std::optional<TmuxControlParserFailureCase> failure;
        // The same callback serves the input offered after a failure. By then the failure is set,
        // so any event the dead parser still delivers fails the test.
        const auto check = [&](const TmuxControlParser::Event& event) {
            ASSERT_FALSE(failure);
            if (const auto* response = std::get_if<TmuxControlParser::Response>(&event)) {
                EXPECT_LE(response->body.size(), responseLimit);
            } else if (const auto* output = std::get_if<TmuxControlParser::PaneOutput>(&event)) {
                EXPECT_LE(output->bytes.size(), lineLimit);
            }
        };
        try {
            // Pieces of 1 to 96 bytes cut lines and escapes at random places, so the parser has to
            // carry its state from one feed to the next.
            for (std::size_t position = 0; position < stream.size();) {
                const std::size_t take = std::min<std::size_t>(1 + random() % 96, stream.size() - position);
                parser.feed(bytes(stream.substr(position, take)), check);
                position += take;
            }
            // Stays inside the try so that a failure raised at the end of the stream is held to
            // the same rule as one raised by feed().
            parser.finish();
        } catch (const TmuxControlParser::Failure& thrown) {
            failure = thrown.failureCase();
        }
        if (failure) {
            // Permanent: the same failure for any later input.
            try {
                parser.feed(bytes("%pause\n"), check);
                ADD_FAILURE() << "a failed parser took input";
            } catch (const TmuxControlParser::Failure& again) {
                EXPECT_EQ(again.failureCase(), *failure);
            }
        }
    }
}

// Walks the tree from the root at depth 0. A frame must have a positive size and its far edges
// must stay below the extent limit: a pane 39 wide at x 41 ends at 80. A split needs at least two
// children, since one child would divide nothing.
void checkLayout(const TmuxLayout& layout, std::size_t depth = 0) {
    const auto& frame = layout.frame();
    EXPECT_GE(frame.width, 1);
    EXPECT_GE(frame.height, 1);
    EXPECT_LT(frame.x + frame.width, TmuxLayout::extentLimit);
    EXPECT_LT(frame.y + frame.height, TmuxLayout::extentLimit);
    EXPECT_LE(depth, TmuxLayout::maximumDepth);
    if (const auto* split = layout.split()) {
        EXPECT_GE(split->children.size(), 2u);
        for (const auto& child : split->children) checkLayout(child, depth + 1);
    }
}

TEST(TmuxReadersFuzz, LayoutsParseOnlyIntoSoundTrees) {
    std::mt19937 random(105);
    const std::string trees[] = {
        "80x24,0,0{40x24,0,0,0,39x24,41,0[39x12,41,0,1,39x11,41,13,2]}",
        "80x24,0,0[80x12,0,0,3,80x11,0,13,4]", "80x24,0,0,0",
        "160x50,0,0{80x50,0,0[80x25,0,0,1,80x24,0,26{40x24,0,26,2,39x24,41,26,3}],79x50,81,0,4}"};
    int parsed = 0;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Mutate the tree and fix the checksum, so the parse reaches the grammar most times.
        const std::string tree = mutate(trees[random() % std::size(trees)], random);
        // About three texts in four keep a matching checksum. The rest are mutated once more after
        // it was added, which mostly tests the checksum's own refusal.
        const std::string text = random() % 4 == 0 ? mutate(withChecksum(tree), random) : withChecksum(tree);
        try {
            checkLayout(TmuxLayout::parse(bytes(text)));
            ++parsed;
        } catch (const TmuxLayout::Failure&) {
        }
    }
    // Guards the test itself: if every text were refused, checkLayout would never run and the loop
    // would pass without checking anything.
    EXPECT_GT(parsed, 0);
}

TEST(TmuxReadersFuzz, InventoryIsCompleteOrNothing) {
    std::mt19937 random(104);
    const std::string windows =
        "@0 d67e,80x24,0,0{40x24,0,0,0,39x24,41,0[39x12,41,0,1,39x11,41,13,2]} b25d,80x24,0,0,0 -Z\n"
        "@1 41a3,80x24,0,0[80x12,0,0,3,80x11,0,13,4] 41a3,80x24,0,0[80x12,0,0,3,80x11,0,13,4] *\n";
    const std::string panes = "@0 %0 80 23 1\n@0 %1 39 11 0\n@0 %2 39 11 0\n@1 %3 80 11 0\n@1 %4 80 11 1\n";
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Only one of the two replies is changed in a round. The other stays valid, so rows that
        // parse well alone but no longer agree with each other are tried too.
        const bool mutateWindows = random() % 2;
        const std::string w = mutateWindows ? mutate(windows, random) : windows;
        const std::string p = mutateWindows ? panes : mutate(panes, random);
        try {
            const auto inventory = TmuxInventory::make(bytes(w), bytes(p));
            std::size_t active = 0;
            for (const auto& window : inventory.windows) {
                // Adds 1 for each window that carries the active id. The sum must be exactly 1, so
                // an accepted inventory neither names an absent window nor holds the active one
                // twice.
                active += window.id == inventory.activeWindowID;
                EXPECT_TRUE(window.grids.contains(window.activePaneID));
            }
            EXPECT_EQ(active, 1u);
        } catch (const TmuxInventory::Failure&) {
        }
    }
}

TEST(TmuxReadersFuzz, SnapshotRepliesAreTextOrRefused) {
    std::mt19937 random(106);
    // Asks for four rows, and the seed reply has four lines. The last one looks like a protocol
    // line but is plain pane text here.
    const auto request = TmuxPaneSnapshotRequest::make(1, 2, 3, 4);
    const std::string reply = "zero\n\tcaf\xc3\xa9\n\n%end 1 2 1\n";
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const std::string body = random() % 8 == 0 ? noise(random, 64) : mutate(reply, random);
        try {
            const std::string text = request.text(bytes(body));
            // Four rows are separated by three newlines, however many the body had; the seed
            // itself carries four, one after each row.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
            for (const char c : text) {
                // char may be signed, and then a UTF-8 byte such as 0xC3 would be negative and
                // fail the test against 0x20. As unsigned it passes, while ESC, carriage return
                // and DEL do not.
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F));
            }
        } catch (const TmuxPaneSnapshotRequest::Failure&) {
        }
        // Any bytes offered as a command are recognised only when they are rendered exactly.
        if (auto recognised = TmuxPaneSnapshotRequest::recognise(bytes(body))) {
            // Here text is the support function; the string of that name ended with the try block.
            EXPECT_EQ(text(recognised->commandText()), body);
        }
    }
}

}  // namespace

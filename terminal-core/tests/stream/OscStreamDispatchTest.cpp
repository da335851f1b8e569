// OSC byte streams through the stream front end to typed commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FailingAllocator.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Feeds OSC byte sequences through a TerminalStream and compares the handler's events, as lines of
// text, with expected lists. feedTyped builds a new handler and stream for each call, cuts the
// input into writes of a chosen size and returns the events; OSC lines come from TypedOscHandler,
// the others from the RecordingHandler it extends. The tests vary write size, allocator and
// unknown-payload limit, since these decide whether a sequence becomes a command or vanishes.
const std::string ESC = "\x1b";

// Ends the sequence with BEL; a test that wants the ESC backslash terminator has to spell it out.
std::string osc(std::string_view body) { return ESC + "]" + std::string(body) + "\x07"; }

// Records every action as RecordingHandler does, but OSCs as their typed commands.
struct TypedOscHandler : RecordingHandler {
    void oscDispatch(const OscCommand& command) {
        std::string line;
        if (const auto* title = command.get<osc::ChangeWindowTitle>()) {
            line = "title '" + std::string(title->title) + "'";
            // The title is followed by a NUL in the collector's buffer.
            if (title->title.data()[title->title.size()] != '\0') line += " without NUL";
        } else if (const auto* link = command.get<osc::HyperlinkStart>()) {
            line = "link '" + std::string(link->uri) + "'";
            if (link->id) line += " id=" + std::string(*link->id);
        } else if (command.get<osc::HyperlinkEnd>()) {
            line = "link end";
        } else if (const auto* mark = command.get<osc::SemanticPrompt>()) {
            line = "prompt " + std::to_string(static_cast<int>(mark->action)) + " '" +
                   std::string(mark->options) + "'";
        } else if (const auto* color = command.get<osc::ColorOperation>()) {
            // For example "color 4 1@1 0@2 bel": the OSC number, then tag@index for each operation
            // in request order, then the terminator. In "4;1;?;2;rgb:ff/00/00" the query gets tag
            // 1 and the set gets tag 0.
            line = "color " + std::to_string(oscNumberOf(color->source));
            for (size_t i = 0; i < color->operations.size(); ++i) {
                const ColorOperation& operation = color->operations[i];
                line += " " + std::to_string(static_cast<int>(operation.tag)) + "@" +
                        std::to_string(operation.targetIndex);
            }
            line += color->terminatedByBel ? " bel" : " st";
        } else if (const auto* sizing = command.get<osc::KittyTextSizing>()) {
            line = "sizing " + std::to_string(sizing->text.size()) + " bytes";
            // Reads one byte past the view, which is valid only while the buffer behind the view
            // holds a terminator there.
            if (sizing->text.data()[sizing->text.size()] != '\0') line += " without NUL";
        } else if (const auto* unknown = command.get<osc::Unknown>()) {
            line = "unknown '" + std::string(unknown->data) + "'";
        } else {
            line = "kind " + std::to_string(static_cast<int>(command.kind()));
        }
        events.push_back("osc " + line);
    }
};

// writeSize must be above zero, or the loop would never advance. With the default limit of 0 an
// unknown OSC number leaves no event.
std::vector<std::string> feedTyped(std::string_view input, size_t writeSize,
                                   Allocator* allocator = &heapAllocator(),
                                   uint64_t unknownLimit = 0) {
    TypedOscHandler handler;
    TerminalStream<TypedOscHandler> stream(handler, allocator);
    stream.parser().osc.setUnknownPayloadLimit(unknownLimit);
    for (size_t i = 0; i < input.size(); i += writeSize) {
        stream.write(bytesOf(input) + i, std::min(writeSize, input.size() - i));
    }
    return handler.events;
}

TEST(OscStreamDispatch, HandsTheHandlerTypedCommands) {
    // The ESC of the two-byte terminator already ends "133;D;0", so its backslash arrives as an
    // escape of its own and gives the "esc \\" line. "1234;x" has no line in the list because the
    // unknown limit is 0 here.
    const std::string input = osc("2;hello") + "a" + osc("8;id=x1;http://e.example/") + "b" +
                              osc("8;;") + osc("133;A") + ESC + "]133;D;0" + ESC + "\\" +
                              osc("10;?") + osc("4;1;?;2;rgb:ff/00/00") + osc("1234;x") + "c";
    const std::vector<std::string> expected = {
        "osc title 'hello'",
        "print a",
        "osc link 'http://e.example/' id=x1",
        "print b",
        "osc link end",
        "osc prompt 1 ''",
        "osc prompt 7 '0'",
        "esc \\",
        "osc color 10 1@10 bel",
        "osc color 4 1@1 0@2 bel",
        "print c",
    };
    // Whole, byte by byte (the parser's steps) and in 5-byte writes (the slice path).
    for (size_t writeSize : {input.size(), size_t{1}, size_t{5}}) {
        EXPECT_EQ(feedTyped(input, writeSize), expected) << writeSize;
    }
}

TEST(OscStreamDispatch, UnknownNumbersUnderACaptureLimit) {
    // The same "1234;x" that is silent in the test above is reported here, because its 6 bytes fit
    // the limit of 100.
    EXPECT_THAT(feedTyped(osc("1234;x") + "c", 3, &heapAllocator(), 100),
                ElementsAre("osc unknown '1234;x'", "print c"));
}

TEST(OscStreamDispatch, NulAfterTheWholePayload) {
    // A hyperlink that fills the fixed 2,048-byte buffer has no room for its NUL: dropped.
    const std::string uri(2048 - 1, 'u');
    // The second ';' and 2,047 URI bytes make 2,048. The next check drops one byte, so 2,047 and
    // the NUL fit. The "z" shows that the stream carries on after the dropped link.
    EXPECT_THAT(feedTyped(osc("8;;" + uri) + "z", 7), ElementsAre("print z"));
    EXPECT_THAT(feedTyped(osc("8;;" + uri.substr(1)), 7),
                ElementsAre("osc link '" + uri.substr(1) + "'"));
    // Text sizing collects into the growable buffer, which grows for the NUL.
    const std::string text(2048 - 4, 'x');
    // "w=1;" and 2,044 bytes of text again make 2,048, yet the command arrives, because this
    // buffer can grow. The null allocator below takes that away and the command is lost.
    EXPECT_THAT(feedTyped(osc("66;w=1;" + text), 7), ElementsAre("osc sizing 2044 bytes"));
    EXPECT_THAT(feedTyped(osc("66;w=1;" + text), 7, nullptr), IsEmpty());
}

TEST(OscStreamDispatch, ColourListsComeFromTheStreamsAllocator) {
    FailingAllocator memory(heapAllocator());
    {
        const std::string request = osc("4;1;?;2;?;3;?;4;?");
        EXPECT_THAT(feedTyped(request, request.size(), &memory),
                    ElementsAre("osc color 4 1@1 1@2 1@3 1@4 bel"));
    }
    // A count above zero proves that the colour list used this allocator. feedTyped has destroyed
    // its stream by now, so a block still live would be a leak.
    EXPECT_GT(memory.allocations(), 0u);
    EXPECT_EQ(memory.liveBlocks(), 0u);
    EXPECT_EQ(memory.mismatchedFrees(), 0u);
    // Without an allocator the colour requests are refused; titles still work.
    EXPECT_THAT(feedTyped(osc("4;1;?") + osc("0;t"), 64, nullptr), ElementsAre("osc title 't'"));
}

}  // namespace
}  // namespace zaririrovi::testing

/*
 * Sends whole OSC strings through the harness, or straight into a parser with a failing or
 * counting allocator, and checks the kind, the text ranges and the terminator flag of the
 * resulting command. A null result means that the input was cancelled, malformed, too long or not
 * recognised. Each returned command is read before the next run on the same harness, since a reset
 * of the parser gives back the memory of its lists. Unrecognised numbers give a command only when
 * a capture limit is passed.
 */
#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

#include "osc/Osc1337.h"
#include "support/FailingAllocator.h"
#include "support/OscTestCollector.h"

namespace zaririrovi {
namespace {

using testing::CollectOptions;
using testing::OscHarness;

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kEsc = 0x1B;

TEST(OscCommandParser, TitleCarriesTextAndTerminator) {
    OscHarness osc;
    const auto* bel = osc.runAs<osc::ChangeWindowTitle>("2;hello", kBel);
    ASSERT_NE(bel, nullptr);
    EXPECT_EQ(bel->title, "hello");
    // Reads one byte past the view on purpose: the title has to be followed by a NUL inside the
    // buffer. That is why the parser needs a spare byte after the text.
    EXPECT_EQ(bel->title.data()[bel->title.size()], '\0');
    EXPECT_EQ(osc.run("2;hello", kEsc)->kind(), OscCommandKind::changeWindowTitle);
    ASSERT_NE(osc.runAs<osc::ChangeWindowTitle>("0;x"), nullptr);
    EXPECT_EQ(osc.runAs<osc::ChangeWindowTitle>("2;")->title, "");
    // "2;" is an empty title, but "2" without the ';' is no command.
    EXPECT_EQ(osc.run("2"), nullptr);
}

TEST(OscCommandParser, StringPayloadsHoldAtMost2047Bytes) {
    struct Case {
        std::string number;
        OscCommandKind kind;
    };
    for (const Case& c :
         {Case{"0", OscCommandKind::changeWindowTitle},
          Case{"2", OscCommandKind::changeWindowTitle},
          Case{"1", OscCommandKind::changeWindowIcon}, Case{"7", OscCommandKind::reportPwd},
          Case{"22", OscCommandKind::mouseShape}}) {
        // Adds the number to failure messages, since the loop runs the same checks for each case.
        SCOPED_TRACE(c.number);
        OscHarness osc;
        // 2047 bytes and the NUL fill the 2048-byte buffer exactly.
        const OscCommand* fits = osc.run(c.number + ";" + std::string(2047, 'a'));
        ASSERT_NE(fits, nullptr);
        EXPECT_EQ(fits->kind(), c.kind);
        EXPECT_EQ(osc.run(c.number + ";" + std::string(2048, 'a')), nullptr);  // no room for NUL
        EXPECT_EQ(osc.run(c.number + ";" + std::string(2049, 'a')), nullptr);  // overflow
        EXPECT_EQ(osc.run(c.number), nullptr);                                 // no ';'
    }
}

TEST(OscCommandParser, CancelledOscGivesNothing) {
    OscHarness osc;
    // CAN (0x18) and SUB (0x1A) abort a sequence, so even a complete payload is dropped. A missing
    // terminator, below, does not count as a cancel.
    EXPECT_EQ(osc.run("4;1;red", 0x18), nullptr);
    EXPECT_EQ(osc.run("2;title", 0x1A), nullptr);
    EXPECT_NE(osc.run("2;title", std::nullopt), nullptr);
    EXPECT_EQ(osc.run(""), nullptr);
}

TEST(OscCommandParser, Osc1337Keys) {
    OscHarness osc;
    EXPECT_EQ(osc.runAs<osc::ReportPwd>("1337;CurrentDir=/tmp")->value, "/tmp");
    // Keys match without regard to case, but an empty value is refused.
    EXPECT_EQ(osc.runAs<osc::ReportPwd>("1337;currentdir=/tmp")->value, "/tmp");
    EXPECT_EQ(osc.run("1337;CurrentDir="), nullptr);
    EXPECT_EQ(osc.run("1337;CurrentDir"), nullptr);

    const auto* copy = osc.runAs<osc::ClipboardContents>("1337;Copy=:aGk=");
    ASSERT_NE(copy, nullptr);
    // The text before the colon is empty here, and the clipboard then falls back to 'c'. The colon
    // itself is not part of the data.
    EXPECT_EQ(copy->clipboard, 'c');
    EXPECT_EQ(copy->data, "aGk=");
    EXPECT_FALSE(copy->terminatedByBel);
    // A copy needs the colon and some data, and "?" is not taken as data. A key without a command
    // of its own gives null just like an unknown one.
    for (const char* refused : {"1337;Copy=:?", "1337;Copy=:", "1337;Copy=aGk=",
                                "1337;SetUserVar=a=b", "1337;NoSuchKey=x", "1337", "1337;"}) {
        EXPECT_EQ(osc.run(refused), nullptr) << refused;
    }
    EXPECT_TRUE(isKnownOsc1337Key("shellintegrationversion"));
    // A key must match as a whole: this one is only the beginning of the known key above.
    EXPECT_FALSE(isKnownOsc1337Key("ShellIntegration"));
}

TEST(OscCommandParser, KittyClipboardSplitsMetadataAndPayload) {
    OscHarness osc;
    const auto* read = osc.runAs<osc::KittyClipboardProtocol>("5522;type=read", kEsc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->metadata, "type=read");
    // No second ';' means no payload at all, which is kept apart from the metadata by an empty
    // optional. "5522;" below still counts as a command, with empty metadata.
    EXPECT_FALSE(read->payload.has_value());
    EXPECT_FALSE(read->terminatedByBel);
    const auto* write = osc.runAs<osc::KittyClipboardProtocol>("5522;type=write;ZGF0YQ==");
    EXPECT_EQ(write->metadata, "type=write");
    EXPECT_EQ(write->payload, "ZGF0YQ==");
    EXPECT_TRUE(write->terminatedByBel);
    const auto* empty = osc.runAs<osc::KittyClipboardProtocol>("5522;");
    EXPECT_EQ(empty->metadata, "");
    EXPECT_FALSE(empty->payload.has_value());
    EXPECT_EQ(osc.run("5522"), nullptr);
}

TEST(OscCommandParser, UnknownNumbersAreCapturedWithinTheLimit) {
    OscHarness osc;
    EXPECT_EQ(osc.run("3;x"), nullptr);  // capture off by default

    // The limit counts the digits and the ';' too: "3;x" is 3 bytes and fits, while "3;xyz" is 5
    // and is cut to "3;xy".
    CollectOptions four{.captureLimit = 4};
    const auto* captured = osc.runAs<osc::Unknown>("3;x", kBel, four);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->data, "3;x");
    EXPECT_FALSE(captured->truncated);
    EXPECT_TRUE(captured->terminatedByBel);

    const auto* cut = osc.runAs<osc::Unknown>("3;xyz", kEsc, four);
    EXPECT_EQ(cut->data, "3;xy");
    EXPECT_TRUE(cut->truncated);
    EXPECT_FALSE(cut->terminatedByBel);

    EXPECT_EQ(osc.runAs<osc::Unknown>("42;a", kBel, four)->data, "42;a");
    // A string that starts with ';' has no number, but is captured as unknown as well.
    EXPECT_EQ(osc.runAs<osc::Unknown>(";x", kBel, four)->data, ";x");
    // The number is left at the 'x', and only the first 4 of the 5 bytes are kept.
    EXPECT_EQ(osc.runAs<osc::Unknown>("1337x", kBel, four)->data, "1337");
}

TEST(OscCommandParser, PrefixOnlyNumbersAreCapturedAtTheEnd) {
    OscHarness osc;
    // 300 is the beginning of 3008 and 552 that of 5522, so only the end of the input shows that
    // no known number follows. The capture must then be made from the digits alone, and the limit
    // applies to them as well.
    EXPECT_EQ(osc.run("300"), nullptr);
    const auto* whole = osc.runAs<osc::Unknown>("300", kBel, {.captureLimit = 10});
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->data, "300");
    EXPECT_FALSE(whole->truncated);
    const auto* cut = osc.runAs<osc::Unknown>("552", kBel, {.captureLimit = 2});
    EXPECT_EQ(cut->data, "55");
    EXPECT_TRUE(cut->truncated);
    for (const char* prefix : {"3", "6", "30", "55", "75", "750", "77"}) {
        EXPECT_EQ(osc.runAs<osc::Unknown>(prefix, kBel, {.captureLimit = 8})->data, prefix);
    }
}

TEST(OscCommandParser, LargeCaptureUsesGrowableBuffer) {
    OscHarness osc;
    // 5003 bytes, more than the 2048-byte buffer holds, so the text can be complete only if the
    // buffer grows.
    const std::string body = "42;" + std::string(5000, 'z');
    const auto* whole = osc.runAs<osc::Unknown>(body, kBel, {.captureLimit = 10000});
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->data, body);
    const auto* cut = osc.runAs<osc::Unknown>(body, kBel, {.captureLimit = 3000});
    EXPECT_EQ(cut->data.size(), 3000u);
    EXPECT_TRUE(cut->truncated);
}

TEST(OscCommandParser, ColourRequestsNeedAnAllocator) {
    // The argument false builds the harness without an allocator.
    OscHarness without(false);
    EXPECT_EQ(without.run("104"), nullptr);
    EXPECT_EQ(without.run("4;1;?"), nullptr);
    EXPECT_EQ(without.run("21;foreground=?"), nullptr);
    // Refusing colour commands for lack of an allocator is silent, so it must leave no log entry.
    EXPECT_TRUE(without.log.entries.empty());
    // Other commands work without one, with the fixed buffer.
    EXPECT_NE(without.run("52;c;aGk="), nullptr);
    // "c;" and 2046 letters make 2048 bytes, which leaves no place for the NUL in the fixed
    // buffer.
    EXPECT_EQ(without.run("52;c;" + std::string(2046, 'a')), nullptr);
}

TEST(OscCommandParser, ColourRequestWithoutPayload) {
    OscHarness osc;
    const auto* reset = osc.runAs<osc::ColorOperation>("104", kEsc);
    ASSERT_NE(reset, nullptr);
    ASSERT_EQ(reset->operations.size(), 1u);
    EXPECT_EQ(reset->operations[0].tag, ColorOperationTag::resetPalette);
    EXPECT_EQ(oscNumberOf(reset->source), 104u);
    EXPECT_FALSE(reset->terminatedByBel);

    const auto* foreground = osc.runAs<osc::ColorOperation>("110");
    ASSERT_EQ(foreground->operations.size(), 1u);
    // 110 resets the dynamic colour 10, and the stored index is the number of the colour, not a
    // position counted from 0.
    EXPECT_EQ(foreground->operations[0].targetIndex, 10);
    EXPECT_EQ(foreground->operations[0].tag, ColorOperationTag::reset);
    EXPECT_TRUE(foreground->terminatedByBel);

    // A bare "4" still gives a command, only with no operations, whereas title commands without a
    // ';' give null.
    const auto* query = osc.runAs<osc::ColorOperation>("4");
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->operations.empty());
}

TEST(OscCommandParser, ColourListOutOfMemoryKeepsAnEmptyCommand) {
    testing::FailingAllocator memory(heapAllocator());
    // From here on each request for memory fails, so a list can succeed only with its inline
    // storage.
    memory.failAll(true);
    testing::LogCapture log;
    OscCommandParser parser(&memory);
    testing::OscTestCollector collector;
    // Two operations fit inline; a third needs memory.
    auto collected = collector.collect("4;1;red;2;blue");
    const auto* inlineOnly = parser.end(collected, kBel);
    ASSERT_NE(inlineOnly, nullptr);
    EXPECT_EQ(inlineOnly->get<osc::ColorOperation>()->operations.size(), 2u);

    // The parser has to be reset before it takes the next input.
    parser.reset();
    collected = collector.collect("4;1;red;2;blue;3;green");
    const auto* command = parser.end(collected, kBel);
    ASSERT_NE(command, nullptr);
    // Red and blue had already been parsed when the third operation ran out of memory. They are
    // dropped too, so a handler sees an empty list and not half of one.
    EXPECT_TRUE(command->get<osc::ColorOperation>()->operations.empty());
    EXPECT_TRUE(log.has("osc_color",
                        "failed to parse OSC 4 color request err=error.OutOfMemory "
                        "data=1;red;2;blue;3;green"));
}

TEST(OscCommandParser, ColourListsUseTheGivenAllocatorAndFreeExactly) {
    testing::FailingAllocator memory(heapAllocator());
    {
        // The inner block ends the parser's life before the final check, so frees made by its
        // destructor are counted as well.
        OscCommandParser parser(&memory);
        testing::OscTestCollector collector;
        auto collected = collector.collect("4;1;red;2;blue;3;green;4;?;5;?");
        const auto* command = parser.end(collected, kBel);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->get<osc::ColorOperation>()->operations.size(), 5u);
        // Five operations are more than the two that fit inline, so at least one block must be
        // live until the reset.
        EXPECT_GT(memory.liveBlocks(), 0u);
        parser.reset();
        EXPECT_EQ(memory.liveBlocks(), 0u);
    }
    EXPECT_EQ(memory.mismatchedFrees(), 0u);
}

TEST(OscCommandParser, EveryRecognisedNumberDispatches) {
    struct Case {
        const char* body;
        OscCommandKind kind;
    };
    // One harness runs all of these in turn, so state left over from one command could disturb the
    // next. Small differences choose the kind: "8;;" ends a link, while text after it starts one,
    // and for 9 the second field selects the command.
    const Case cases[] = {
        {"0;t", OscCommandKind::changeWindowTitle},
        {"1;icon", OscCommandKind::changeWindowIcon},
        {"133;A", OscCommandKind::semanticPrompt},
        {"52;c;aGk=", OscCommandKind::clipboardContents},
        {"7;file:///tmp", OscCommandKind::reportPwd},
        {"22;pointer", OscCommandKind::mouseShape},
        {"11;?", OscCommandKind::colorOperation},
        {"21;foreground=?", OscCommandKind::kittyColorProtocol},
        {"777;notify;a;b", OscCommandKind::showDesktopNotification},
        {"8;;http://x", OscCommandKind::hyperlinkStart},
        {"8;;", OscCommandKind::hyperlinkEnd},
        {"9;1;10", OscCommandKind::conemuSleep},
        {"9;2;hi", OscCommandKind::conemuShowMessageBox},
        {"9;3;", OscCommandKind::conemuChangeTabTitle},
        {"9;4;1;5", OscCommandKind::conemuProgressReport},
        {"9;5", OscCommandKind::conemuWaitInput},
        {"9;6;m", OscCommandKind::conemuGuimacro},
        {"9;7;p", OscCommandKind::conemuRunProcess},
        {"9;8;v", OscCommandKind::conemuOutputEnvironmentVariable},
        {"9;10", OscCommandKind::conemuXtermEmulation},
        {"9;11;c", OscCommandKind::conemuComment},
        {"66;;hi", OscCommandKind::kittyTextSizing},
        {"5522;type=read", OscCommandKind::kittyClipboardProtocol},
        {"72;t=1", OscCommandKind::dragAndDrop},
        {"3008;start=a", OscCommandKind::hierarchicalContext},
        {"99;;hello", OscCommandKind::kittyNotification},
        {"7501;?", OscCommandKind::programStatus},
    };
    OscHarness osc;
    for (const Case& c : cases) {
        const OscCommand* command = osc.run(c.body);
        ASSERT_NE(command, nullptr) << c.body;
        EXPECT_EQ(command->kind(), c.kind) << c.body;
    }
    // Unknown commands need a capture limit, which the table has no field for.
    EXPECT_EQ(osc.runAs<osc::Unknown>("3;x", kBel, {.captureLimit = 9})->data, "3;x");
}

TEST(OscCommandParser, DragAndDropKeepsHeadAndTail) {
    OscHarness osc;
    const auto* head = osc.runAs<osc::DragAndDrop>("72;t=1", kEsc);
    EXPECT_EQ(head->head, "t=1");
    EXPECT_FALSE(head->tail.has_value());
    EXPECT_FALSE(head->terminatedByBel);
    const auto* both = osc.runAs<osc::DragAndDrop>("72;t=o;data;more");
    EXPECT_EQ(both->head, "t=o");
    // Only the first ';' after the head splits, so later ones stay in the tail.
    EXPECT_EQ(both->tail, "data;more");
    EXPECT_TRUE(both->terminatedByBel);
}

TEST(OscCommandParser, ResetReleasesTheCommand) {
    OscHarness osc;
    // Four operations need memory beyond the inline storage, so the next run has a real list to
    // release.
    ASSERT_NE(osc.run("4;1;red;2;green;3;blue;4;?"), nullptr);
    const OscCommand* kitty = osc.run("21;1=red;2=green;3=blue");
    ASSERT_NE(kitty, nullptr);
    EXPECT_EQ(kitty->get<osc::KittyColorProtocol>()->requests.size(), 3u);
    // The sanitizer build reports any list not released here.
}

}  // namespace
}  // namespace zaririrovi

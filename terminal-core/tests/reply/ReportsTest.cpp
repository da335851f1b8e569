/*
 * Pins the exact bytes of the terminal's replies, and what happens when a reply does not fit,
 * cannot allocate or has no answer. The first tests drive ReplyBuffer directly, whose status
 * reports a failed append; the later ones call the write functions with a RecordingSink, which
 * keeps each write as one string. Comparing the whole list of writes also catches a reply that is
 * split, sent twice or sent when none is due. FailingAllocator wraps the heap so that growth can
 * be made to fail and unreleased blocks can be counted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ReplyBuffer.h"
#include "reply/DeviceAttributes.h"
#include "reply/DeviceStatusReport.h"
#include "reply/ModeReport.h"
#include "reply/SizeReport.h"
#include "reply/XtversionReport.h"
#include "support/FailingAllocator.h"
#include "support/ReplyTestSupport.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;
using testing::RecordingSink;
using Writes = std::vector<std::string>;

// An append is all or nothing: 7 bytes are held and 2 more would make 9, over the capacity of 8,
// so neither '8' nor '9' is stored. The failure then sticks, which keeps a later short piece from
// landing after a gap in the reply.
TEST(ReplyBuilder, AFixedBufferDropsWhatDoesNotFitWhole) {
    ReplyBuffer<8> out;
    out.append("1234567");
    out.append("89");
    EXPECT_EQ(out.status(), Status(CoreError::writeFailed));
    EXPECT_EQ(out.view(), "1234567");
    out.append("8");  // nothing after a failure
    EXPECT_EQ(out.view(), "1234567");
}

TEST(ReplyBuilder, GrowsIntoTheAllocatorAndFreesExactly) {
    FailingAllocator allocator(heapAllocator());
    {
        ReplyBuffer<4> out(&allocator);
        std::string expected;
        // The numbers 0 to 499 make 10 + 180 + 1200 = 1390 bytes, far beyond the 4 inline ones, so
        // the buffer has to grow while keeping the text already written.
        for (int i = 0; i < 500; ++i) {
            out.appendDecimal(static_cast<uint64_t>(i));
            expected += std::to_string(i);
        }
        EXPECT_TRUE(out.status().ok());
        EXPECT_EQ(out.view(), expected);
    }
    // Checked after the inner scope closes, because the buffer gives its block back in its
    // destructor.
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
    {
        ReplyBuffer<4> out(&allocator);
        // Five bytes do not fit in the 4 inline ones, so this append must ask the allocator and is
        // refused. With an allocator present the error is outOfMemory, where the fixed buffer
        // above reports writeFailed.
        allocator.failAll(true);
        out.append("12345");
        EXPECT_EQ(out.status(), Status(CoreError::outOfMemory));
        allocator.failAll(false);
    }
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST(ReplyBuilder, HexForms) {
    ReplyBuffer<32> out;
    // The length is given because the text starts with a zero byte, which would end a plain C
    // string at once. The space after \xff also ends that escape; without it the 'a' would be read
    // as another hex digit.
    out.appendHexBytes(std::string_view("\x00\x7f\xff a", 5));
    out.append('|');
    out.appendHexFixed(0xDEADBEEF, 8);
    out.append('|');
    // A fixed width pads with leading zeros: 0x1F in 8 digits is 0000001F.
    out.appendHexFixed(0x1F, 8);
    out.append('|');
    out.appendSignedDecimal(-42);
    EXPECT_EQ(out.view(), "007FFF2061|DEADBEEF|0000001F|-42");
}

// One report kind with the size it is given and the full reply expected.
struct SizeCase {
    SizeReportKind kind;
    SizeReport size;
    const char* expected;
};

TEST(SizeReport, EveryKind) {
    // Rows, columns, cell width, cell height. Replies put height before width: 24 rows of 18
    // pixels give 432, then 80 columns of 9 give 720.
    const SizeReport small{24, 80, 9, 18};
    // The largest inputs: 65535 * 4294967295 = 281470681677825, which needs a 64-bit product.
    // Arithmetic in 32 bits would wrap and report a wrong pixel size.
    const SizeReport huge{65535, 65535, 4294967295u, 4294967295u};
    const SizeCase cases[] = {
        {SizeReportKind::inBand, small, "\x1b[48;24;80;432;720t"},
        {SizeReportKind::textAreaPixels, small, "\x1b[4;432;720t"},
        {SizeReportKind::cellPixels, small, "\x1b[6;18;9t"},
        {SizeReportKind::textAreaCells, small, "\x1b[8;24;80t"},
        {SizeReportKind::screenCells, small, "\x1b[9;24;80t"},
        {SizeReportKind::inBand, huge, "\x1b[48;65535;65535;281470681677825;281470681677825t"},
        {SizeReportKind::textAreaPixels, huge, "\x1b[4;281470681677825;281470681677825t"},
        {SizeReportKind::cellPixels, huge, "\x1b[6;4294967295;4294967295t"},
        {SizeReportKind::inBand, SizeReport{}, "\x1b[48;0;0;0;0t"},
    };
    for (const SizeCase& c : cases) {
        // Using the published buffer size here proves that it is enough even for the longest
        // in-band report, the one with two 15-digit pixel counts.
        ReplyBuffer<inBandSizeReportBufferSize> out;
        EXPECT_TRUE(encodeSizeReport(out, c.kind, c.size).ok());
        EXPECT_EQ(out.view(), c.expected);
    }
    // The same report takes 19 bytes, so a 10-byte buffer without an allocator must return the
    // failure to the caller.
    ReplyBuffer<10> tooSmall;
    EXPECT_EQ(encodeSizeReport(tooSmall, SizeReportKind::inBand, small),
              Status(CoreError::writeFailed));
}

TEST(SizeReport, InBandNotification) {
    RecordingSink sink;
    // With no size known, nothing is written, rather than a report full of zeros.
    writeInBandSizeReport(sink.sink(), std::nullopt);
    EXPECT_TRUE(sink.writes.empty());
    writeInBandSizeReport(sink.sink(), SizeReport{30, 100, 8, 16});
    EXPECT_EQ(sink.writes, Writes{"\x1b[48;30;100;480;800t"});
    writeInBandSizeReport(ReplySink{}, SizeReport{30, 100, 8, 16});  // no slot: nothing
}

// A default-constructed DeviceAttributes must already give valid answers. The unit id is printed
// as 8 hex digits even when it is zero.
TEST(DeviceAttributes, Defaults) {
    const std::pair<DeviceAttributesKind, const char*> cases[] = {
        {DeviceAttributesKind::primary, "\x1b[?62;22c"},
        {DeviceAttributesKind::secondary, "\x1b[>1;0;0c"},
        {DeviceAttributesKind::tertiary, "\x1bP!|00000000\x1b\\"},
    };
    for (const auto& [kind, expected] : cases) {
        RecordingSink sink;
        writeDeviceAttributes(sink.sink(), kind, DeviceAttributes{}, heapAllocator());
        EXPECT_EQ(sink.writes, Writes{expected});
    }
}

TEST(DeviceAttributes, HostValues) {
    // The maximum number of features, each with five digits, makes the longest primary answer this
    // feature list can give.
    std::vector<uint16_t> features(DeviceAttributes::maxFeatures, 65535);
    DeviceAttributes host;
    host.conformanceLevel = 65;
    host.features = features;
    host.unitId = 0xABCDEF01;
    host.deviceType = 41;
    host.firmwareVersion = 65535;
    host.thirdNumber = 7;

    std::string primary = "\x1b[?65";
    for (uint16_t f : features) primary += ";" + std::to_string(f);
    primary += "c";
    // Guards the test itself: if the answer fitted in the inline buffer, the allocator would not
    // be needed and the failure case below would prove nothing.
    ASSERT_GT(primary.size(), deviceAttributesInlineSize);

    FailingAllocator allocator(heapAllocator());
    RecordingSink sink;
    writeDeviceAttributes(sink.sink(), DeviceAttributesKind::primary, host, allocator);
    writeDeviceAttributes(sink.sink(), DeviceAttributesKind::secondary, host, allocator);
    writeDeviceAttributes(sink.sink(), DeviceAttributesKind::tertiary, host, allocator);
    EXPECT_EQ(sink.writes, (Writes{primary, "\x1b[>41;65535;7c", "\x1bP!|ABCDEF01\x1b\\"}));

    // Without features the level stands alone, with no trailing semicolon.
    host.features = {};
    sink.writes.clear();
    writeDeviceAttributes(sink.sink(), DeviceAttributesKind::primary, host, allocator);
    EXPECT_EQ(sink.writes, Writes{"\x1b[?65c"});

    // An answer that cannot grow is not sent at all.
    host.features = features;
    sink.writes.clear();
    allocator.failAll(true);
    writeDeviceAttributes(sink.sink(), DeviceAttributesKind::primary, host, allocator);
    EXPECT_TRUE(sink.writes.empty());
    allocator.failAll(false);
    // Covers the calls above as well: neither the grown answers nor the refused one may leave a
    // block behind.
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST(DeviceStatusReport, OperatingStatus) {
    RecordingSink sink;
    writeOperatingStatus(sink.sink());
    EXPECT_EQ(sink.writes, Writes{"\x1b[0n"});
}

// One cursor state with both forms of its report: cpr is the plain one, dec the one with '?' and a
// third parameter, 1 in these cases.
struct CursorCase {
    const char* name;
    CursorPositionInput cursor;
    const char* cpr;
    const char* dec;
};

TEST(DeviceStatusReport, CursorPosition) {
    // Inputs are column, row, origin mode, top margin, left margin, counted from zero, while
    // replies are row first and counted from one. In origin mode the margins are subtracted: row 9
    // - 4 + 1 = 6 and column 10 - 3 + 1 = 8. A cursor outside the margins is clamped to 1;1, and
    // 65535 must become 65536 instead of wrapping to 0.
    const CursorCase cases[] = {
        {"TopLeft", {0, 0, false, 0, 0}, "\x1b[1;1R", "\x1b[?1;1;1R"},
        {"Somewhere", {79, 23, false, 4, 2}, "\x1b[24;80R", "\x1b[?24;80;1R"},
        {"OriginOnTopMargin", {0, 4, true, 4, 0}, "\x1b[1;1R", "\x1b[?1;1;1R"},
        {"OriginInside", {10, 9, true, 4, 3}, "\x1b[6;8R", "\x1b[?6;8;1R"},
        {"OriginAboveAndLeft", {1, 2, true, 4, 3}, "\x1b[1;1R", "\x1b[?1;1;1R"},
        {"Largest", {65535, 65535, false, 0, 0}, "\x1b[65536;65536R", "\x1b[?65536;65536;1R"},
    };
    for (const CursorCase& c : cases) {
        RecordingSink sink;
        writeCursorPosition(sink.sink(), c.cursor, false);
        writeCursorPosition(sink.sink(), c.cursor, true);
        EXPECT_EQ(sink.writes, (Writes{c.cpr, c.dec})) << c.name;
    }
}

TEST(DeviceStatusReport, ColorSchemeAndStatus999) {
    // The answer 1 is reported as 1 and 0 as 2. No answer, or a value outside those two, produces
    // no reply.
    const std::pair<std::optional<uint32_t>, Writes> schemes[] = {
        {1u, {"\x1b[?997;1n"}},
        {0u, {"\x1b[?997;2n"}},
        {std::nullopt, {}},
        {2u, {}},
    };
    for (const auto& [answer, expected] : schemes) {
        RecordingSink sink;
        writeColorSchemeReport(sink.sink(), answer);
        EXPECT_EQ(sink.writes, expected);
    }
    RecordingSink sink;
    writeStatus999(sink.sink(), true);
    writeStatus999(sink.sink(), false);
    EXPECT_EQ(sink.writes, (Writes{"\x1b[?999;1n", "\x1b[?999;2n"}));
    // Both status replies have to fit the buffer size declared for scheme reports.
    for (const std::string& w : sink.writes) EXPECT_LE(w.size(), schemeReportBufferSize);
}

// One mode query: bit is the mode's current state, or nullopt when it has none, and clipboard is
// passed on to modeReportValue.
struct ModeCase {
    uint16_t number;
    bool ansi;
    std::optional<bool> bit;
    bool clipboard;
    const char* expected;
};

TEST(ModeReport, Values) {
    // The reply's last number is 1 for set, 2 for reset, 4 for permanently reset and 0 for not
    // recognized. ANSI and DEC numbers are separate spaces: 117 gives 4 as a DEC mode but 0 as an
    // ANSI one. DEC mode 5522 answers 0 without the clipboard, even when its bit is set, while
    // ANSI 5522 ignores that flag.
    const ModeCase cases[] = {
        {25, false, true, false, "\x1b[?25;1$y"},
        {4, true, false, false, "\x1b[4;2$y"},
        {117, false, std::nullopt, false, "\x1b[?117;4$y"},
        {117, true, std::nullopt, false, "\x1b[117;0$y"},
        {9999, false, std::nullopt, false, "\x1b[?9999;0$y"},
        {5522, false, true, false, "\x1b[?5522;0$y"},
        {5522, false, true, true, "\x1b[?5522;1$y"},
        {5522, false, false, true, "\x1b[?5522;2$y"},
        {5522, true, true, false, "\x1b[5522;1$y"},
        {1, true, std::nullopt, false, "\x1b[1;4$y"},
        {1, false, true, false, "\x1b[?1;1$y"},
        {5, true, std::nullopt, false, "\x1b[5;4$y"},
        {7, true, std::nullopt, false, "\x1b[7;4$y"},
        {10, true, std::nullopt, false, "\x1b[10;4$y"},
        {11, true, std::nullopt, false, "\x1b[11;4$y"},
        {12, true, true, false, "\x1b[12;1$y"},
        {13, true, std::nullopt, false, "\x1b[13;4$y"},
        {19, true, std::nullopt, false, "\x1b[19;4$y"},
        {20, true, false, false, "\x1b[20;2$y"},
        {65535, false, std::nullopt, false, "\x1b[?65535;0$y"},
    };
    for (const ModeCase& c : cases) {
        RecordingSink sink;
        writeModeReport(sink.sink(), c.number, c.ansi,
                        modeReportValue(c.number, c.ansi, c.bit, c.clipboard));
        EXPECT_EQ(sink.writes, Writes{c.expected}) << c.number << (c.ansi ? " ansi" : " dec");
    }
}

TEST(XtversionReport, NameAndBufferLimit) {
    const std::size_t overhead = 6;  // ESC P > | ... ESC backslash
    // The third name fills the buffer to its last byte together with the 6 bytes of framing. One
    // character more gives no reply at all, not a shortened name.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Ombry 1.0", true},
        {std::string(xtversionBufferSize - overhead, 'n'), true},
        {std::string(xtversionBufferSize - overhead + 1, 'n'), false},
        {std::string(300, 'n'), false},
    };
    for (const auto& [name, answered] : cases) {
        RecordingSink sink;
        writeXtversion(sink.sink(), name);
        // An empty name is replaced by a fixed default, so the query is still answered.
        const std::string shown = name.empty() ? "zaririrovi" : name;
        EXPECT_EQ(sink.writes, answered ? Writes{"\x1bP>|" + shown + "\x1b\\"} : Writes{})
            << name.size();
    }
}

}  // namespace
}  // namespace zaririrovi

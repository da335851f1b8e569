/*
 * Runs Kitty graphics commands through the control parser and the command builder and checks the
 * raw key values, the typed records and the errors. The helper parse() takes the text through
 * feeding, finishing and building and stops at the first failure. Raw values are compared as
 * 32-bit patterns, while the record tests look at defaults and at how out-of-range values are
 * mapped.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "apc/KittyCommand.h"
#include "apc/KittyControlParser.h"
#include "base/Allocator.h"

namespace zaririrovi {
namespace {

// Feeds the control data and payload after the 'G', finishes and builds.
struct Parsed {
    // The first failure of the three steps, or success if there was none.
    Status status;
    // Keeps its default values when feeding or finishing failed, so check status before reading
    // it.
    KittyCommand command;
    KittyKeys keys;
};

Parsed parse(std::string_view text, uint64_t limit = 1024) {
    KittyControlParser parser;
    parser.reset(heapAllocator(), limit);
    Parsed out;
    out.status = parser.feedRun(text);
    if (out.status) out.status = parser.finish();
    // Read whether or not the steps before succeeded, and before the command is built, so the keys
    // show what was parsed and not what the builder made of it.
    out.keys = parser.keys();
    if (out.status) out.status = KittyCommand::build(parser, out.command);
    // The parser ends here while callers still read command.data, so the built command must not
    // rely on the parser's memory.
    return out;
}

TEST(KittyControlParserTest, ValuesAndFailures) {
    struct Case {
        std::string_view text;
        CoreError error;  // invalidValue: success
        // 0 skips the key checks, as the rows that expect an error do.
        char key;
        // The raw 32 bits: a negative value is stored in two's complement, so -3 is 4294967293.
        uint32_t value;
        // Tells a key given as 0 from one that is absent. Both "i=-0" and "7=1" read as 0 for i,
        // but just the first has it.
        bool given;
    };
    constexpr CoreError ok = CoreError::invalidValue;
    // A lone character that is not a digit counts as its code, so "i=A" is 65 and "i=+" is 43.
    // Underscores may stand between digits but not at either end. The range depends on the key: i
    // takes 0 to 4294967295, so -1 overflows, while z is signed and ends at 2147483647. Eleven
    // digits are still parsed and overflow, whereas a value of 12 bytes is dropped without an
    // error.
    const Case cases[] = {
        {"a=T,f=100;AAAA", ok, 'a', 'T', true},
        {"a=T,f=100;AAAA", ok, 'f', 100, true},
        {"H=-3,V=+2,z=-1_000", ok, 'H', static_cast<uint32_t>(-3), true},
        {"H=-3,V=+2,z=-1_000", ok, 'V', 2, true},
        {"H=-3,V=+2,z=-1_000", ok, 'z', static_cast<uint32_t>(-1000), true},
        {"X=-1", CoreError::overflow, 0, 0, false},
        {"x=1_", CoreError::invalidCharacter, 0, 0, false},
        {"i=_1", CoreError::invalidCharacter, 0, 0, false},
        {"i=+_1", CoreError::invalidCharacter, 0, 0, false},
        {"i=4294967296", CoreError::overflow, 0, 0, false},
        {"i=4294967295", ok, 'i', 4294967295u, true},
        {"i=-0", ok, 'i', 0, true},
        {"i=-1", CoreError::overflow, 0, 0, false},
        {"i=1_000", ok, 'i', 1000, true},
        {"i=A", ok, 'i', 65, true},
        {"i=+", ok, 'i', '+', true},
        {"i=+-", CoreError::invalidCharacter, 0, 0, false},
        {"i=", CoreError::invalidCharacter, 0, 0, false},
        {"z=-2147483648", ok, 'z', 0x80000000u, true},
        {"z=2147483648", CoreError::overflow, 0, 0, false},
        {"7=1", ok, 'i', 0, false},                  // not a letter: dropped, no error
        {"7=x1", CoreError::invalidCharacter, 0, 0, false},  // the value is parsed first
        {"i=123456789012", ok, 'i', 0, false},       // 12 bytes: dropped
        {"i=99999999999", CoreError::overflow, 0, 0, false},  // 11 digits
        {"ab=1,i=5;AAAA", ok, 'i', 0, false},        // after a bad key every pair is skipped
        {"a=T,xyz=1,i=5;AAAA", ok, 'i', 0, false},
        {"abcdefghijkl=1,i=5", ok, 'i', 0, false},   // an over-long key
        {"i=31", ok, 'i', 31, true},
        {"i=1,i=2", ok, 'i', 2, true},
        {"", CoreError::invalidFormat, 0, 0, false},
        {"i=1,p", CoreError::invalidFormat, 0, 0, false},
        {"a=x", CoreError::invalidFormat, 0, 0, false},
        {"t=x", CoreError::invalidFormat, 0, 0, false},
        {"o=y", CoreError::invalidFormat, 0, 0, false},
        {"a=d,d=k", CoreError::invalidFormat, 0, 0, false},
        {"i=1;A!AA", CoreError::invalidData, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const Parsed p = parse(c.text);
        if (c.error == ok) {
            ASSERT_TRUE(p.status.ok()) << errorName(p.status.error());
        } else {
            ASSERT_FALSE(p.status.ok());
            EXPECT_EQ(p.status.error(), c.error) << errorName(p.status.error());
        }
        if (c.key != 0) {
            EXPECT_EQ(p.keys.has(c.key), c.given);
            EXPECT_EQ(p.keys.get(c.key), c.value);
        }
    }
}

TEST(KittyControlParserTest, CommandRecords) {
    {
        // With no action given the command is a transmission, and its data is empty.
        const Parsed p = parse("i=31");
        ASSERT_TRUE(p.status.ok());
        EXPECT_EQ(p.command.action, KittyAction::transmit);
        EXPECT_EQ(p.command.transmission.imageId, 31u);
        EXPECT_TRUE(p.command.data.empty());
    }
    {
        // q=7 is out of range and reads as no quieting instead of failing the command. The payload
        // QUJD is base64 for ABC.
        const Parsed p = parse("a=T,f=24,t=f,m=1,q=7,N=3,s=2,v=3,c=4,r=5,C=1,U=1,z=-2;QUJD");
        ASSERT_TRUE(p.status.ok());
        EXPECT_EQ(p.command.action, KittyAction::transmitAndDisplay);
        EXPECT_EQ(p.command.transmission.format, TransmissionFormat::rgb);
        EXPECT_EQ(p.command.transmission.medium, TransmissionMedium::file);
        EXPECT_FALSE(p.command.transmission.moreChunks);  // only for the direct medium
        EXPECT_TRUE(p.command.transmission.evictFirst);
        EXPECT_EQ(p.command.quiet, KittyQuiet::none);
        EXPECT_EQ(p.command.display.columns, 4u);
        EXPECT_EQ(p.command.display.rows, 5u);
        EXPECT_EQ(p.command.display.cursorMovement, CursorMovement::none);
        EXPECT_TRUE(p.command.display.virtualPlacement);
        EXPECT_EQ(p.command.display.z, -2);
        EXPECT_EQ(p.command.data.view(), "ABC");
    }
    {
        // An unknown format is not an error at this stage: it reads as rgba with a flag set for
        // later. The medium is left at its default here, so m=1 takes effect, unlike with t=f
        // above.
        const Parsed p = parse("f=77,m=1");
        ASSERT_TRUE(p.status.ok());
        EXPECT_EQ(p.command.transmission.format, TransmissionFormat::rgba);
        EXPECT_TRUE(p.command.transmission.unsupportedFormat);
        EXPECT_TRUE(p.command.transmission.moreChunks);
    }
    {
        const Parsed p = parse("a=d");
        ASSERT_TRUE(p.status.ok());
        EXPECT_EQ(p.command.deletion.target, DeleteTarget::all);
        EXPECT_FALSE(p.command.deletion.deleteData);
        // The capital letter picks the same kind of target as the small one and asks for the image
        // data to be deleted too.
        const Parsed q = parse("a=d,d=Q,x=3,y=4,z=-9");
        ASSERT_TRUE(q.status.ok());
        EXPECT_EQ(q.command.deletion.target, DeleteTarget::intersectingCellZ);
        EXPECT_TRUE(q.command.deletion.deleteData);
        EXPECT_EQ(q.command.deletion.x, 3u);
        EXPECT_EQ(q.command.deletion.z, -9);
    }
    {
        const Parsed p = parse("a=a,s=9,c=2,z=-40,v=3");
        ASSERT_TRUE(p.status.ok());
        EXPECT_EQ(p.command.control.state, 0u);  // 9 is out of range
        EXPECT_EQ(p.command.control.currentFrame, 2u);
        EXPECT_EQ(p.command.control.gap, -40);
        // The overwrite keys differ: X=2 on a frame does not overwrite, while C=2 on a composition
        // does.
        const Parsed f = parse("a=f,X=2,Y=255,z=-1");
        EXPECT_FALSE(f.command.frame.overwrite);  // only 1 overwrites a loaded frame
        EXPECT_EQ(f.command.frame.background, 255u);
        const Parsed c = parse("a=c,C=2");
        EXPECT_TRUE(c.command.composition.overwrite);  // any non-zero value composes over
    }
}

TEST(KittyControlParserTest, PayloadLimit) {
    // The limit counts the encoded characters after the semicolon. Sixteen of them decode to just
    // 12 bytes, yet a seventeenth goes over a limit of 16, and the "i=1;" in front is not counted.
    const std::string atLimit = "i=1;" + std::string(16, 'A');
    EXPECT_TRUE(parse(atLimit, 16).status.ok());
    const Parsed over = parse(atLimit + "A", 16);
    ASSERT_FALSE(over.status.ok());
    EXPECT_EQ(over.status.error(), CoreError::outOfMemory);
}

}  // namespace
}  // namespace zaririrovi

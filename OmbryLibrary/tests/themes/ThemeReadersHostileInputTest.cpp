// Every theme reader on damaged and hostile bytes: each gives a preview or its own failure,
// never a crash, a hang or a read out of bounds (this test also runs in the sanitizer build).
#include <gtest/gtest.h>

#include <functional>

#include "OmbryLibrary/tests/themes/support/ThemeFixtures.h"
#include "OmbryLibrary/themes/AppleTerminalThemePreview.h"
#include "OmbryLibrary/themes/BinaryPropertyListCheck.h"
#include "OmbryLibrary/themes/ITerm2ThemePreview.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/WarpThemePreview.h"

using namespace OmbryLibrary;
using OmbryLibrary::Testing::TerminalFixtures;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Built on first use and then shared, so the tests make the fixtures only once per process.
const TerminalFixtures& fixtures() {
    static const TerminalFixtures made;
    return made;
}

// Reads the bytes with one reader; false when anything but its own failure came out.
using Reader = std::function<bool(const Bytes&)>;

// Makes a reader for one preview type. A finished preview and that type's own Failure both count
// as success, since damaged bytes may still happen to be readable; another exception gives false.
// A crash or a hang cannot be returned: it ends or stalls the test run itself.
template <typename Preview>
Reader readerOf() {
    return [](const Bytes& bytes) {
        try {
            Preview preview(bytes);
            return true;
        } catch (const typename Preview::Failure&) {
            return true;
        } catch (...) {
            return false;
        }
    };
}

// The result is always true, as the colour found is of no interest: what counts is that the call
// returns without a crash or an escaping exception. The signature fits Reader, so damageEveryWay
// can take it.
bool archiveReads(const Bytes& bytes) {
    // plist_new_data copies the bytes, so the node is freed here, apart from the caller's vector.
    plist_t value = plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    (void)AppleTerminalThemePreview::archivedColor(value);
    plist_free(value);
    return true;
}

// Every truncation, and every byte replaced by each of the values.
void damageEveryWay(const Bytes& original, const Reader& read, const std::vector<int>& values) {
    // Each cut is copied into a vector of just that length, so that a sanitizer can notice a read
    // beyond the cut. Within the full original such a read would go unseen.
    for (std::size_t length = 0; length < original.size(); ++length)
        ASSERT_TRUE(read(Bytes(original.begin(), original.begin() + length)))
            << "length " << length;
    Bytes changed = original;
    for (std::size_t at = 0; at < original.size(); ++at) {
        for (const int value : values) {
            // A negative value is a mask, not a byte: with -0x80 the byte 0x41 becomes 0x41 ^ 0x80
            // = 0xC1, and with -0xFF it becomes 0xBE. Values from 0 up replace the byte outright.
            changed[at] = static_cast<std::uint8_t>(value < 0 ? original[at] ^ -value : value);
            ASSERT_TRUE(read(changed)) << "byte " << at << " = " << value;
        }
        // Put back before moving on, so that each read sees a single damaged byte.
        changed[at] = original[at];
    }
}

// One of the 256 values equals the byte already there, so each position is also read once
// undamaged.
std::vector<int> everyByte() {
    std::vector<int> values;
    for (int value = 0; value < 256; ++value) values.push_back(value);
    return values;
}

// Some values per position: 0, 255, and the original with bit 0, bit 7 or every bit flipped.
const std::vector<int> someBytes{0x00, 0xFF, -0x01, -0x80, -0xFF, '\n', ':', '<', '"'};

// A binary property list of the objects (1-byte references, 2-byte offsets).
Bytes binaryList(const std::vector<Bytes>& objects, std::uint64_t top = 0) {
    // Lays out header, objects, offset table and trailer in that order. For the single object
    // {0x08} the object stands at offset 8, right after the header, the table at 9 and the 32-byte
    // trailer at 11, 43 bytes in all. References are not checked, so that tests can write broken
    // ones.
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint16_t> offsets;
    for (const Bytes& object : objects) {
        // Taken before the object is appended, when the size is where it will start. Offsets keep
        // 16 bits, so a list must stay below 65536 bytes.
        offsets.push_back(static_cast<std::uint16_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (const std::uint16_t offset : offsets) {
        out.push_back(static_cast<std::uint8_t>(offset >> 8));
        out.push_back(static_cast<std::uint8_t>(offset));
    }
    // Writes eight bytes, highest first, as the format orders them.
    const auto put64 = [&](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // The last two bytes give the sizes of an offset and of a reference, 2 and 1, and have to fit
    // what is written above.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 2, 1});
    put64(objects.size());
    put64(top);
    put64(table);
    return out;
}

}  // namespace

TEST(ThemeReadersHostileInputTest, ArchivesSurviveEverySingleByteChangeAndTruncation) {
    const Bytes archive = fixtures().archive("rgb");
    // Keeps the run time in bounds: at most 399 bytes with 256 values each make 399 * 256 = 102144
    // changed reads.
    ASSERT_LT(archive.size(), 400u);
    damageEveryWay(archive, archiveReads, everyByte());
}

TEST(ThemeReadersHostileInputTest, ProfilesSurviveDamage) {
    for (const char* name : {"edge", "edge-binary"}) {
        SCOPED_TRACE(name);
        const Bytes profile = OmbryLibrary::Testing::bytesOfFile(fixtures().profile(name));
        // The larger bound is affordable because someBytes tries nine values per position instead
        // of 256.
        ASSERT_LT(profile.size(), 1500u);
        damageEveryWay(profile, readerOf<AppleTerminalThemePreview>(), someBytes);
    }
}

TEST(ThemeReadersHostileInputTest, TextReadersSurviveDamage) {
    const std::string warp =
        "---\naccent: '#bd93f9'\nterminal_colors:\n  normal:\n    black: '#21222c'\n...\n";
    const std::string iterm2 =
        R"({"Name": "x", "Guid": "y", "Ansi 0 Color": {"Color Space": "sRGB", "Red Component": 1,)"
        R"( "Green Component": 0.5, "Blue Component": 0, "Alpha Component": 1}})";
    const std::string tesselt = "font-size = 14\ncopy-on-select = false\nconfig-file = x\n";
    const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    damageEveryWay(bytes(warp), readerOf<WarpThemePreview>(), everyByte());
    damageEveryWay(bytes(iterm2), readerOf<ITerm2ThemePreview>(), everyByte());
    damageEveryWay(bytes(tesselt), readerOf<TesseltConfigurationPreview>(), everyByte());
}

TEST(ThemeReadersHostileInputTest, BinaryListsThatWouldExplodeOrLoopAreRefused) {
    // Object i is an array holding object i + 1 twice: 2^40 nodes once copied out.
    std::vector<Bytes> doubling;
    // References are one byte, so i + 1 must stay below 256. The last one here is 40, the plain
    // object pushed after the loop.
    for (std::uint8_t i = 0; i < 40; ++i)
        doubling.push_back(
            {0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    doubling.push_back({0x09});
    // An array that holds itself; a dictionary whose value is itself.
    const std::vector<Bytes> selfArray{{0xA1, 0x00}};
    const std::vector<Bytes> selfDictionary{{0xD1, 0x01, 0x00}, {0x51, 'k'}};
    // A chain of arrays deeper than the depth limit.
    std::vector<Bytes> chain;
    for (std::uint8_t i = 0; i < 100; ++i)
        chain.push_back({0xA1, static_cast<std::uint8_t>(i + 1)});
    chain.push_back({0x08});
    // A count far beyond the bytes, and a reference past the last object.
    const std::vector<Bytes> hugeCount{
        {0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    const std::vector<Bytes> danglingReference{{0xA1, 0x05}};

    // The last row holds one object but names object 3 as its top.
    const struct {
        const char* what;
        Bytes list;
    } refused[] = {
        {"doubling", binaryList(doubling)},
        {"array in itself", binaryList(selfArray)},
        {"dictionary in itself", binaryList(selfDictionary)},
        {"deep chain", binaryList(chain)},
        {"huge count", binaryList(hugeCount)},
        {"dangling reference", binaryList(danglingReference)},
        {"top past the end", binaryList({{0x08}}, 3)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // The check alone must say no, and both readers must also come through the same bytes.
        EXPECT_FALSE(BinaryPropertyListCheck::passes(c.list));
        EXPECT_TRUE(archiveReads(c.list));
        EXPECT_TRUE(readerOf<AppleTerminalThemePreview>()(c.list));
    }
    // One object used twice is allowed while the total stays small, so the doubling list above is
    // refused for its growth and not for sharing.
    EXPECT_TRUE(BinaryPropertyListCheck::passes(binaryList({{0xA2, 0x01, 0x01}, {0x09}})));
    EXPECT_TRUE(BinaryPropertyListCheck::passes(fixtures().archive("rgb")));
}

TEST(ThemeReadersHostileInputTest, DeeplyNestedXMLIsReadOnALargeEnoughStack) {
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    // Each level costs 7 bytes to open and 8 to close, 15 in all, and the closing plist tag takes
    // the 8 subtracted. With the 59-byte head and a limit of 131072 bytes that is 131005 / 15 =
    // 8733 levels.
    const std::size_t depth =
        (TesseltConfigurationPreview::maximumSourceBytes - head.size() - 8) / 15;
    std::string closed = head;
    for (std::size_t i = 0; i < depth; ++i) closed += "<array>";
    for (std::size_t i = 0; i < depth; ++i) closed += "</array>";
    closed += "</plist>";
    // Without closing tags the same limit allows more than twice the depth: (131072 - 59) / 7 =
    // 18716 levels.
    std::string open = head;
    while (open.size() + 7 <= TesseltConfigurationPreview::maximumSourceBytes) open += "<array>";
    for (const std::string* text : {&closed, &open}) {
        try {
            AppleTerminalThemePreview preview(OmbryLibrary::Testing::bytesOf(*text));
            ADD_FAILURE() << "an array is no profile";
        } catch (const AppleTerminalThemePreview::Failure& failure) {
            EXPECT_EQ(failure.kind(), AppleTerminalThemePreview::FailureCase::invalidProfile);
        }
    }
}

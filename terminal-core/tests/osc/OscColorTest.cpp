/*
 * Exercises colour handling at three levels: single colour specifications, the colour lists of the
 * numbered requests such as 4, 10 and 104, and the key list of request 21. The request tests go
 * through small helpers that run a parser on a bare payload and copy its result into plain
 * vectors, so that a table of cases can be compared with ==. The kitty helper also captures the
 * log, because a bad item there shows up only as a log entry. The last tests send full strings
 * through the harness to see how the command parser hands on these results.
 */
#include <gtest/gtest.h>

#include <memory_resource>

#include "osc/OscColor.h"
#include "osc/OscColorRequest.h"
#include "osc/OscKittyColor.h"
#include "osc/OscX11Colors.h"
#include "support/OscTestCollector.h"

namespace zaririrovi {
namespace {

TEST(OscColor, Specifications) {
    // The text goes to the parser unchanged, so blanks and letter case in it are part of the case.
    struct Case {
        const char* text;
        ColorRgb rgb;
    };
    // Each component is scaled by its own digit count and truncated, not rounded. In rgb:f/8/0 the
    // middle one is 8 * 255 / 15 = 136, while 800 in three digits is 2048 * 255 / 4095 = 127.5,
    // giving 127. The rgbi forms truncate too: .25 * 255 = 63.75 gives 63, and 0.999... stays just
    // below 1 and gives 254. Three or six bare hex digits are read as a colour without '#', and
    // outer blanks are dropped around names.
    const Case cases[] = {
        {"#fff", {255, 255, 255}},
        {"#FfF", {255, 255, 255}},
        {"#123456", {0x12, 0x34, 0x56}},
        {"#000000fff", {0, 0, 255}},
        {"#800800800", {127, 127, 127}},  // 3 digits: v * 255 / 4095
        {"#ffff00000101", {255, 0, 1}},   // 4 digits: v / 257
        {"rgb:f/8/0", {255, 136, 0}},
        {"rgb:ff/80/00", {255, 128, 0}},
        {"rgb:fff/800/0", {255, 127, 0}},
        {"rgb:ffff/8000/0001", {255, 127, 0}},
        {"rgbi:1/0.5/0", {255, 127, 0}},
        {"rgbi:+1./.25/-0", {255, 63, 0}},
        {"rgbi:0.99999999999999999999/0/1.000", {254, 0, 255}},
        {"  LightBlue\t", {173, 216, 230}},
        {"light blue", {173, 216, 230}},
        {"LIGHT BLUE", {173, 216, 230}},
        {"abc", {0xaa, 0xbb, 0xcc}},
        {"tan", {210, 180, 140}},
        {"red", {255, 0, 0}},
        {"a0b1c2", {0xa0, 0xb1, 0xc2}},
        {"rebecca purple", {102, 51, 153}},
        {"WebGray", {128, 128, 128}},
        {"x11 maroon", {176, 48, 96}},
        {"light goldenrod yellow", {250, 250, 210}},
    };
    for (const Case& c : cases) {
        const auto rgb = OscColor::parse(c.text);
        // ASSERT leaves the test on an empty optional, so the dereference below is reached only
        // with a value.
        ASSERT_TRUE(rgb.has_value()) << c.text;
        EXPECT_EQ(*rgb, c.rgb) << c.text;
    }
}

TEST(OscColor, InvalidSpecifications) {
    // Near misses of the accepted forms. After '#' the digit count must be 3, 6, 9 or 12, so 2, 5
    // and 13 digits fail, and without '#' neither 2 nor 4 digits pass. The rgb: prefix is
    // case-sensitive although names are not. One blank inside a name is accepted, two are not. The
    // rgbi numbers allow a sign and a bare leading or trailing dot, but need at least one digit,
    // take no exponent and must lie from 0 to 1.
    for (const char* text : {"",
                             "   ",
                             "#",
                             "#ff",
                             "#fffff",
                             "#ggg",
                             "#fffffffffffff",
                             "rgb:12345/0/0",
                             "rgbi:2/0/0",
                             "rgbi:-0.1/0/0",
                             "rgbi:1.01/0/0",
                             "rgb:f/f",
                             "rgb:/f/f",
                             "rgb:f/f/",
                             "rgb:g/0/0",
                             "RGB:f/f/f",
                             "rgbi:./0/0",
                             "rgbi:+/0/0",
                             "rgbi:1e0/0/0",
                             "rgb:f/f/f/f",
                             "ab",
                             "abcd",
                             "xyz",
                             "DebianRed",
                             "light  blue",
                             "lightblue1x",
                             "notacolor"}) {
        EXPECT_FALSE(OscColor::parse(text).has_value()) << text;
    }
}

TEST(OscColor, X11DatabaseIsComplete) {
    // The count is pinned, so adding or removing a table entry means changing this number too.
    EXPECT_EQ(kX11ColorNameCount, 782u);
    EXPECT_EQ(lookupX11Color("GhostWhite"), (ColorRgb{248, 248, 255}));
    EXPECT_EQ(lookupX11Color("grey100"), (ColorRgb{255, 255, 255}));
    EXPECT_EQ(lookupX11Color("aqua"), (ColorRgb{0, 255, 255}));
    // The lookup itself does not trim, so one trailing blank makes it fail. Blanks around a name
    // are dropped by OscColor::parse.
    EXPECT_FALSE(lookupX11Color("ghostwhite ").has_value());
}

// The operations are copied out, so the result outlives the local list. The source lookup is
// dereferenced without a check, so the number must be one that has a source: 20, for example, has
// none.
std::vector<ColorOperation> parseRequest(unsigned number, std::string_view payload) {
    ColorOperationList list(std::pmr::new_delete_resource());
    parseColorRequest(payload, *colorSourceFor(number), list);
    std::vector<ColorOperation> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

// The index is narrowed to one byte, so expected values must stay within 0 to 255.
ColorOperation op(ColorOperationTag tag, ColorTargetKind kind, int index, ColorRgb value = {}) {
    return {value, kind, static_cast<std::uint8_t>(index), tag};
}

constexpr auto kSet = ColorOperationTag::set;
constexpr auto kQuery = ColorOperationTag::query;
constexpr auto kReset = ColorOperationTag::reset;
constexpr auto kPalette = ColorTargetKind::palette;
constexpr auto kSpecial = ColorTargetKind::special;
constexpr auto kDynamic = ColorTargetKind::dynamic;
constexpr ColorRgb kRed{255, 0, 0};
constexpr ColorRgb kBlue{0, 0, 255};

// Setting lists (4, 5, 10 to 19) stop at the first bad entry and keep what came before:
// "1;red;x;blue" yields only the first pair. Reset lists (104, 105) skip a bad entry and go on:
// "3;x;258;999" yields 3 and 258. If no entry of a 104 list is usable, as in "abc", the whole
// palette is reset.
TEST(OscColorRequest, Requests) {
    struct Case {
        unsigned number;
        const char* payload;
        std::vector<ColorOperation> expected;
    };
    // For 4 and 104, indexes from 256 to 260 mean special colours 0 to 4, so 258 becomes special 2
    // and 261 is refused. For 10 to 19 the number gives the first target and each further field
    // moves one up, so "red;blue" on 10 sets 10 and 11, and a third field on 18 is dropped because
    // 19 is the last. In a whole-set reset the tag carries the meaning, which is why resetSpecial
    // is expected with the palette kind and index 0.
    const Case cases[] = {
        {4, "1;?", {op(kQuery, kPalette, 1)}},
        {4, "1;red;2;?", {op(kSet, kPalette, 1, kRed), op(kQuery, kPalette, 2)}},
        {4, ";;1;;red;;", {op(kSet, kPalette, 1, kRed)}},
        {4, "1;nonsense;2;blue", {}},
        {4, "1;red;x;blue", {op(kSet, kPalette, 1, kRed)}},
        {4, "1;red;2", {op(kSet, kPalette, 1, kRed)}},
        {4, "256;red", {op(kSet, kSpecial, 0, kRed)}},
        {4, "260;?", {op(kQuery, kSpecial, 4)}},
        {4, "261;red", {}},
        {4, "512;red", {}},
        {4, "255;#00f", {op(kSet, kPalette, 255, kBlue)}},
        {5, "0;red;4;?", {op(kSet, kSpecial, 0, kRed), op(kQuery, kSpecial, 4)}},
        {5, "5;red", {}},
        {10, "red;blue", {op(kSet, kDynamic, 10, kRed), op(kSet, kDynamic, 11, kBlue)}},
        {10, "?", {op(kQuery, kDynamic, 10)}},
        {12, "?", {op(kQuery, kDynamic, 12)}},
        {18, "?;?;?", {op(kQuery, kDynamic, 18), op(kQuery, kDynamic, 19)}},
        {10, "?;nope;?", {op(kQuery, kDynamic, 10)}},
        {104, "abc", {op(ColorOperationTag::resetPalette, kPalette, 0)}},
        {104, "3", {op(kReset, kPalette, 3)}},
        {104, "3;x;258;999", {op(kReset, kPalette, 3), op(kReset, kSpecial, 2)}},
        {104, "", {op(ColorOperationTag::resetPalette, kPalette, 0)}},
        {105, "", {op(ColorOperationTag::resetSpecial, kPalette, 0)}},
        {105, "1;5", {op(kReset, kSpecial, 1)}},
        {110, "", {op(kReset, kDynamic, 10)}},
        {110, ";;", {op(kReset, kDynamic, 10)}},
        {119, "", {op(kReset, kDynamic, 19)}},
        {110, "x", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseRequest(c.number, c.payload), c.expected) << c.number << ";" << c.payload;
    }
}

TEST(OscColorRequest, ManyOperationsOverflowTheInlineStorage) {
    std::string payload;
    // Stops at 255, since 256 would already name a special colour. The trailing ';' leaves an
    // empty last field, which adds no operation.
    for (int i = 0; i < 256; ++i) payload += std::to_string(i) + ";?;";
    const auto operations = parseRequest(4, payload);
    ASSERT_EQ(operations.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(operations[i], op(kQuery, kPalette, i));
}

TEST(OscColorRequest, SourcesRoundTrip) {
    for (unsigned number : {4u, 5u, 10u, 15u, 19u, 104u, 105u, 110u, 119u}) {
        EXPECT_EQ(oscNumberOf(*colorSourceFor(number)), number);
    }
    // The numeric values of the enumerators are pinned here, so inserting or reordering a source
    // fails even if the round trip above still holds.
    EXPECT_EQ(static_cast<int>(*colorSourceFor(4)), 0);
    EXPECT_EQ(static_cast<int>(*colorSourceFor(19)), 11);
    EXPECT_EQ(static_cast<int>(*colorSourceFor(105)), 13);
    EXPECT_EQ(static_cast<int>(*colorSourceFor(119)), 23);
    EXPECT_FALSE(colorSourceFor(20).has_value());
    EXPECT_FALSE(colorSourceFor(21).has_value());
}

struct KittyResult {
    bool accepted;
    std::vector<KittyColorRequest> requests;
    testing::CapturedLog log;
};

// The capture has to exist before the parser runs, or the messages would be missed, and it is
// copied into the result before it goes out of scope.
KittyResult parseKitty(std::string_view payload) {
    KittyResult result;
    std::pmr::vector<KittyColorRequest> requests(std::pmr::new_delete_resource());
    testing::LogCapture capture;
    result.accepted = parseKittyColorRequests(payload, requests);
    result.log = capture;
    result.requests.assign(requests.begin(), requests.end());
    return result;
}

// The special flag keeps palette index 4 apart from the special key whose enumerator has the value
// 4.
KittyColorRequest kitty(KittyColorOperation operation, bool special, int index, ColorRgb rgb = {}) {
    return {rgb, {special, static_cast<std::uint8_t>(index)}, operation};
}

TEST(OscKittyColor, Requests) {
    using Op = KittyColorOperation;
    constexpr auto kForeground = static_cast<int>(KittyColorSpecialKey::foreground);
    constexpr auto kBackground = static_cast<int>(KittyColorSpecialKey::background);
    constexpr auto kCursor = static_cast<int>(KittyColorSpecialKey::cursor);
    struct Case {
        const char* payload;
        std::vector<KittyColorRequest> expected;
    };
    // An empty or blank value counts as a reset, just like a key without '='. A bad colour drops
    // only its own item and the list goes on, unlike in request 4, where it ends the list; the
    // payload is still accepted.
    const Case cases[] = {
        {"foreground=?;background=?",
         {kitty(Op::query, true, kForeground), kitty(Op::query, true, kBackground)}},
        {"4=#ff0000", {kitty(Op::set, false, 4, kRed)}},
        {"cursor", {kitty(Op::reset, true, kCursor)}},
        {"cursor=", {kitty(Op::reset, true, kCursor)}},
        {"cursor=   ", {kitty(Op::reset, true, kCursor)}},
        {"foreground= ? ", {kitty(Op::query, true, kForeground)}},
        {"second_transparent_background=?", {kitty(Op::query, true, 7)}},
        {"255=?;0=blue", {kitty(Op::query, false, 255), kitty(Op::set, false, 0, kBlue)}},
        {"background=notacolor;1=red", {kitty(Op::set, false, 1, kRed)}},
    };
    for (const Case& c : cases) {
        const KittyResult result = parseKitty(c.payload);
        EXPECT_TRUE(result.accepted) << c.payload;
        EXPECT_EQ(result.requests, c.expected) << c.payload;
    }
    EXPECT_EQ(kittyColorKeyName(KittyColorSpecialKey::selectionBackground),
              "selection_background");
}

TEST(OscKittyColor, BadItemsAreLoggedAndSkipped) {
    const std::string scope = "osc_kitty_color";
    EXPECT_TRUE(
        parseKitty("256=#ff0000").log.has(scope, "unknown key in kitty color protocol: 256"));
    EXPECT_TRUE(parseKitty("Foreground=?")
                    .log.has(scope, "unknown key in kitty color protocol: Foreground"));
    EXPECT_TRUE(parseKitty("-1=?").log.has(scope, "unknown key in kitty color protocol: -1"));
    EXPECT_TRUE(parseKitty("=red").log.has(scope, "zero length key in kitty color protocol"));
    // Three items give three entries: two unknown keys and the empty key between them.
    EXPECT_EQ(parseKitty("a=?;;b=?").log.entries.size(), 3u);
    const KittyResult trailing = parseKitty("1=?;");
    EXPECT_EQ(trailing.requests.size(), 1u);
    EXPECT_EQ(trailing.log.entries.size(), 1u);
    // An empty payload is still one item with an empty key, so it logs once and is accepted.
    const KittyResult empty = parseKitty("");
    EXPECT_TRUE(empty.accepted);
    EXPECT_TRUE(empty.requests.empty());
    EXPECT_EQ(empty.log.entries.size(), 1u);
    EXPECT_TRUE(parseKitty("background=notacolor")
                    .log.has(scope, "invalid color format in kitty color protocol: notacolor"));
}

TEST(OscKittyColor, RequestLimit) {
    std::string payload;
    for (std::size_t i = 0; i < kKittyColorMaxRequests; ++i) {
        // The modulo keeps the keys inside the palette even if the limit is above 256. Repeated
        // keys count towards the limit like different ones.
        payload += (i ? ";" : "") + std::to_string(i % 256) + "=?";
    }
    const KittyResult fits = parseKitty(payload);
    EXPECT_TRUE(fits.accepted);
    EXPECT_EQ(fits.requests.size(), kKittyColorMaxRequests);

    // One item too many discards the whole list instead of cutting it at the limit.
    const KittyResult over = parseKitty(payload + ";1=?");
    EXPECT_FALSE(over.accepted);
    EXPECT_TRUE(over.requests.empty());
    EXPECT_TRUE(over.log.has(
        "osc_kitty_color", "exceeded limit for number of keys in kitty color protocol, ignoring"));

    // Through the parser, with items short enough for the 2048-byte buffer.
    std::string resets = "1";
    // A bare key is a reset and costs two bytes with its ';', the shortest item that still adds a
    // request.
    for (std::size_t i = 1; i < kKittyColorMaxRequests; ++i) resets += ";1";
    testing::OscHarness osc;
    const auto* command = osc.runAs<osc::KittyColorProtocol>("21;" + resets);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->requests.size(), kKittyColorMaxRequests);
    EXPECT_EQ(osc.run("21;" + resets + ";1"), nullptr);
}

TEST(OscKittyColor, CommandRecordsTerminator) {
    testing::OscHarness osc;
    const auto* bel = osc.runAs<osc::KittyColorProtocol>("21;foreground=?", 0x07);
    ASSERT_NE(bel, nullptr);
    EXPECT_TRUE(bel->terminatedByBel);
    EXPECT_FALSE(osc.runAs<osc::KittyColorProtocol>("21;foreground=?", 0x1B)->terminatedByBel);
    // Without a ';' there is no payload to parse, so no command results.
    EXPECT_EQ(osc.run("21"), nullptr);
}

}  // namespace
}  // namespace zaririrovi

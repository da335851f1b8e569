/*
 * Checks the archived forms of pane layouts: a tree of splits for one tab, a reviewed tab that
 * adds a pane ordinal and its output text, and a window of several tabs. Trees are encoded to
 * JSON, carried in a payload's terminalState, and checked again when read back. The tests pin the
 * limits on panes, nesting, tabs and bytes. They also separate two kinds of refusal: a geometry
 * failure for documents that break the layout rules, and a JSON exception for text that does not
 * parse or has the wrong types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "OmbryLibrary/archive/ArchivedReviewedTab.h"
#include "OmbryLibrary/archive/ArchivedTabLayout.h"
#include "OmbryLibrary/archive/ArchivedWindowLayout.h"
#include "ai-core/base/UUID.h"

namespace OmbryLibrary {
namespace {

using Tree = ArchivedLayoutTree;
using Case = ArchivedGeometryFailureCase;

Tree pane() {
    return Tree::leaf(true);
}

// n panes side by side.
Tree panes(std::size_t n) {
    // Dereferences evenChain's result unchecked, so n must be a count it accepts. It does build 17
    // panes, which lets the tests hand an oversized tree to the checks.
    return *Tree::evenChain(std::vector<bool>(n, true), LayoutAxis::horizontal);
}

// A chain of `splits` nested splits, each holding a pane and the next split.
Tree nested(int splits) {
    // Grows from the innermost pane outwards, so the depth equals splits and the pane count is
    // splits + 1: nested(15) has 16 panes, while nested(16) has 17 and is over both limits.
    Tree tree = pane();
    for (int i = 0; i < splits; ++i) tree = Tree::split(LayoutAxis::vertical, 0.5, pane(), tree);
    return tree;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The JSON document travels as raw bytes in terminalState, and the title "Work" is what later
// appears as the layout's name. The tag is a parameter so that a test can pair a good document
// with the wrong one.
SessionArchivePayload payloadOf(std::string_view tag, const std::string& document,
                                std::string fallback = "") {
    SessionArchivePayload payload;
    payload.capturedAt = 1;
    payload.engineBuild = std::string(tag);
    payload.title = "Work";
    payload.terminalState = bytesOf(document);
    payload.fallbackText = std::move(fallback);
    return payload;
}

// True only for invalidGeometry from either layout type, and false when body returns normally.
// Other exceptions, such as a JSON error, pass through and fail the test, so a document refused
// for the wrong reason is not counted as refused.
template <typename Body>
bool refusesGeometry(Body&& body) {
    try {
        body();
    } catch (const ArchivedTabLayout::Failure& failure) {
        return failure.failureCase() == Case::invalidGeometry;
    } catch (const ArchivedWindowLayout::Failure& failure) {
        return failure.failureCase() == Case::invalidGeometry;
    }
    return false;
}

TEST(ArchivedLayoutTest, treeValidity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto withRatio = [](double ratio) {
        return Tree::split(LayoutAxis::horizontal, ratio, pane(), pane());
    };
    // The limits are 16 panes and 15 nested splits, and a ratio must lie strictly between 0 and 1.
    // NaN needs its own row because a test such as "ratio <= 0 || ratio >= 1" is false for it and
    // would let it through.
    struct Row {
        const char* name;
        Tree tree;
        bool valid;
    } const rows[] = {
        {"one pane", pane(), true},
        {"16 panes", panes(16), true},
        {"17 panes", panes(17), false},
        {"15 nested splits", nested(15), true},
        {"16 nested splits", nested(16), false},
        {"ratio 0", withRatio(0), false},
        {"ratio 1", withRatio(1), false},
        {"negative ratio", withRatio(-0.5), false},
        {"ratio NaN", withRatio(nan), false},
        {"ratio 0.000001", withRatio(0.000001), true},
        {"ratio 0.999999", withRatio(0.999999), true},
        {"a false leaf", Tree::split(LayoutAxis::vertical, 0.5, pane(), Tree::leaf(false)), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArchivedTabLayout::isValid(row.tree), row.valid);
        // encode must agree with isValid on each row, so an invalid tree cannot be written in the
        // first place.
        EXPECT_EQ(refusesGeometry([&] { ArchivedTabLayout::encode(row.tree); }), !row.valid);
    }
}

TEST(ArchivedLayoutTest, tabLayoutDocumentAndItsLayout) {
    const auto tree = Tree::split(LayoutAxis::horizontal, 0.5, pane(), pane());
    const auto json = ArchivedTabLayout::encode(tree);
    // Compares parsed values, so key order and number formatting are free to differ.
    EXPECT_EQ(nlohmann::json::parse(json),
              nlohmann::json::parse(R"({"axis":"horizontal","ratio":0.5,"first":{"pane":true},)"
                                    R"("second":{"pane":true}})"));
    const auto spec =
        ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, json));
    EXPECT_EQ(spec.version, 1);
    EXPECT_EQ(spec.name, "Work");
    EXPECT_FALSE(spec.shortcut.has_value());
    EXPECT_EQ(spec.openIn, LayoutSpec::OpenTarget::newWindow);
    EXPECT_EQ(spec.root.axis(), LayoutAxis::horizontal);
    EXPECT_EQ(spec.root.ratio(), 0.5);

    // This overload takes a tree without a payload, so there is no title to use and the name is
    // empty.
    const auto big = ArchivedTabLayout::layoutSpec(panes(16));
    EXPECT_EQ(big.name, "");
    std::set<std::string> ids;
    for (const auto& p : big.panes()) {
        // Builds the expected pane from its own id, so that any other field with a non-default
        // value makes the comparison fail.
        EXPECT_EQ(p, (PaneSpec{p.id, {}, {}, {}, {}, false, {}, {}}));
        // Parsing the id and printing it again must give the same text, which shows it is a UUID
        // in the library's own spelling.
        EXPECT_EQ(VarekAICore::UUID::parse(p.id)->text(), p.id);
        ids.insert(p.id);
    }
    // A set drops duplicates, so 16 entries for 16 panes means that no id was repeated.
    EXPECT_EQ(ids.size(), 16u);
}

TEST(ArchivedLayoutTest, tabLayoutPayloadsAreCheckedBeforeTheirJSON) {
    const auto good = ArchivedTabLayout::encode(pane());
    // Trailing spaces keep the JSON valid, so the byte count alone decides: 4,096 bytes are
    // accepted and 4,097 are refused.
    std::string padded = good;
    padded.resize(4'097, ' ');  // still valid JSON, one byte too long
    std::string fits = good;
    fits.resize(4'096, ' ');
    EXPECT_NO_THROW(ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, fits)));
    EXPECT_TRUE(refusesGeometry(
        [&] { ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, padded)); }));
    // The document is good and only the tag is that of a window.
    EXPECT_TRUE(refusesGeometry([&] {
        ArchivedTabLayout::layoutSpec(payloadOf(ArchivedWindowLayout::engineBuild, good));
    }));
    // Converts the tree with nlohmann::json directly, since encode would refuse 17 panes before
    // there was a document to read.
    EXPECT_TRUE(refusesGeometry([&] {
        ArchivedTabLayout::layoutSpec(
            payloadOf(ArchivedTabLayout::engineBuild, nlohmann::json(panes(17)).dump()));
    }));
    // Within the byte limit and under the right tag, broken JSON or a numeric axis surfaces as the
    // JSON library's own exception, not as a geometry failure.
    EXPECT_THROW(ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, "{")),
                 nlohmann::json::exception);
    EXPECT_THROW(
        ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, R"({"axis":1})")),
        nlohmann::json::exception);
}

// Nesting as deep as the bytes allow is refused by its depth, not walked.
TEST(ArchivedLayoutTest, deeplyNestedDocumentsAreRefusedWithoutRecursion) {
    // Writes the openings, one innermost pane and then the closings, so the nesting runs through
    // "first". One level gives
    // {"axis":"vertical","ratio":0.5,"first":{"pane":true},"second":{"pane":true}}. A loop builds
    // the text, so the helper itself does not recurse.
    const auto deepNode = [](std::size_t levels) {
        std::string text;
        for (std::size_t i = 0; i < levels; ++i)
            text += R"({"axis":"vertical","ratio":0.5,"first":)";
        text += R"({"pane":true})";
        for (std::size_t i = 0; i < levels; ++i) text += R"(,"second":{"pane":true}})";
        return text;
    };
    const auto sixteen = deepNode(16);
    EXPECT_TRUE(refusesGeometry([&] {
        ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, sixteen));
    }));
    EXPECT_NO_THROW(
        ArchivedTabLayout::layoutSpec(payloadOf(ArchivedTabLayout::engineBuild, deepNode(15))));
    // A 64 KiB window document nested about 1,000 levels, and one of bare opening brackets.
    const auto deep = deepNode(1'000);
    // A level takes 39 characters to open and 24 to close, so 1,000 levels and the inner pane make
    // 63,013 bytes. The 40 spare bytes cover the 27 characters of the window wrapper. Without this
    // check the next refusal could come from the length and prove nothing about depth.
    ASSERT_LE(deep.size() + 40, ArchivedWindowLayout::maximumDocumentBytes);
    EXPECT_TRUE(refusesGeometry([&] {
        ArchivedWindowLayout(payloadOf(ArchivedWindowLayout::engineBuild,
                                       R"({"selectedTab":0,"tabs":[)" + deep + "]}"));
    }));
    std::string brackets = R"({"selectedTab":0,"tabs":[)";
    // Adds 9 bytes a time and stops short of the maximum, which again rules out the length check.
    // The objects are not closed, so the text is also invalid JSON; either kind of exception will
    // do, hence ANY_THROW.
    while (brackets.size() + 10 < ArchivedWindowLayout::maximumDocumentBytes)
        brackets += R"({"first":)";
    EXPECT_ANY_THROW(ArchivedWindowLayout(payloadOf(ArchivedWindowLayout::engineBuild, brackets)));
}

TEST(ArchivedLayoutTest, reviewedTab) {
    const auto tree = panes(3);
    // Ordinals count from zero, so three panes allow 0 to 2. The tree is checked as well: 17 panes
    // are refused even with ordinal 0.
    EXPECT_NO_THROW(ArchivedReviewedTab(tree, 2));
    EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab(tree, 3); }));
    EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab(tree, -1); }));
    EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab(panes(17), 0); }));

    const ArchivedReviewedTab tab(tree, 1);
    const auto json = tab.encoded();
    const auto payload = payloadOf(ArchivedReviewedTab::engineBuild, json, "$ make\nok\n");
    EXPECT_EQ(ArchivedReviewedTab(payload), tab);
    // The ordinal takes part in equality; the trees are the same here.
    EXPECT_NE(ArchivedReviewedTab(payload), ArchivedReviewedTab(tree, 2));

    // Each copy breaks one rule of an otherwise good payload: the output text must not be empty,
    // there must be no directory, the tag must be the reviewed tab's, and the document may not
    // exceed 4,096 bytes.
    auto noOutput = payload;
    noOutput.fallbackText.clear();
    auto withDirectory = payload;
    withDirectory.directory = "/tmp";
    auto otherTag = payload;
    otherTag.engineBuild = std::string(ArchivedTabLayout::engineBuild);
    auto tooLong = payload;
    tooLong.terminalState.resize(4'097, ' ');
    for (const auto* refused : {&noOutput, &withDirectory, &otherTag, &tooLong})
        EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab{*refused}; }));
    // Noticed before the JSON, which is not even valid here.
    auto broken = noOutput;
    broken.terminalState = bytesOf("{");
    EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab{broken}; }));

    // Splices value into the JSON as raw text, so numbers that the C++ constructor could not be
    // given can be tried. The root is a single pane, which leaves 0 as the one valid ordinal.
    const auto ordinal = [&](const std::string& value) {
        return payloadOf(ArchivedReviewedTab::engineBuild,
                         R"({"root":{"pane":true},"paneOrdinal":)" + value + "}", "out");
    };
    EXPECT_NO_THROW(ArchivedReviewedTab{ordinal("0")});
    // The fourth value is the largest unsigned 64-bit number, which would turn into -1 in a signed
    // conversion; 1e300 fits no integer type, and 0.5 must not be rounded down to the valid 0.
    for (const char* value : {"1", "-1", "0.5", "18446744073709551615", "1e300"})
        EXPECT_TRUE(refusesGeometry([&] { ArchivedReviewedTab{ordinal(value)}; })) << value;
    // A quoted number has the wrong JSON type, so it fails as JSON and not as geometry.
    EXPECT_THROW(ArchivedReviewedTab{ordinal("\"0\"")}, nlohmann::json::exception);
}

TEST(ArchivedLayoutTest, windowLayout) {
    // Four tabs of 16 panes make 64, the most a window may hold; the single pane pushed below
    // makes the 65th, although the tab count and each tab are within their own limits.
    const auto fourOfSixteen = std::vector<Tree>(4, panes(16));
    EXPECT_NO_THROW(ArchivedWindowLayout(fourOfSixteen, 3));
    auto sixtyFive = fourOfSixteen;
    sixtyFive.push_back(pane());
    // A window holds 1 to 12 tabs, and the selection is a zero-based index, so 11 is the last
    // valid one for 12 tabs. Each tab must also pass the single-tab limits.
    struct Row {
        const char* name;
        std::vector<Tree> tabs;
        std::int64_t selected;
        bool valid;
    } const rows[] = {
        {"12 tabs", std::vector<Tree>(12, pane()), 11, true},
        {"13 tabs", std::vector<Tree>(13, pane()), 0, false},
        {"no tabs", {}, 0, false},
        {"selected past the end", std::vector<Tree>(2, pane()), 2, false},
        {"negative selection", std::vector<Tree>(2, pane()), -1, false},
        {"a 65th pane", sixtyFive, 0, false},
        {"a tab of 17 panes", {pane(), panes(17)}, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusesGeometry([&] { ArchivedWindowLayout(row.tabs, row.selected); }),
                  !row.valid);
    }

    const ArchivedWindowLayout layout(fourOfSixteen, 2);
    const auto payload = payloadOf(ArchivedWindowLayout::engineBuild, layout.encoded());
    EXPECT_EQ(ArchivedWindowLayout(payload), layout);
    // The selected tab counts in the comparison, not just the trees.
    EXPECT_NE(ArchivedWindowLayout(payload), ArchivedWindowLayout(fourOfSixteen, 1));
    // Unlike a reviewed tab, which needs output text, a window layout must carry none.
    auto withText = payload;
    withText.fallbackText = "x";
    EXPECT_TRUE(refusesGeometry([&] { ArchivedWindowLayout{withText}; }));
    auto tooLong = payload;
    // One byte over the 65,536 allowed. The padding is spaces, so the JSON stays valid and the
    // length is the reason.
    tooLong.terminalState.resize(65'537, ' ');
    EXPECT_TRUE(refusesGeometry([&] { ArchivedWindowLayout{tooLong}; }));
    try {
        ArchivedWindowLayout{withText};
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "This archive does not contain a supported window layout.");
    }
    // A pane ordinal out of range is reported with the tab layout's message.
    try {
        ArchivedReviewedTab(pane(), 5);
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "This archive does not contain a supported tab layout.");
    }
}

// Ratios are compared without tolerance, so a difference of 0.00000000001 counts. Two NaN ratios
// are unequal, as in ordinary floating-point comparison, so a tree holding one does not even equal
// itself. The axis and the pane flag count too.
TEST(ArchivedLayoutTest, treeEqualityIsExact) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto split = [](double ratio) {
        return Tree::split(LayoutAxis::horizontal, ratio, pane(), pane());
    };
    EXPECT_TRUE(archivedLayoutTreesEqual(split(0.25), split(0.25)));
    EXPECT_FALSE(archivedLayoutTreesEqual(split(0.25), split(0.25000000001)));
    EXPECT_FALSE(archivedLayoutTreesEqual(split(nan), split(nan)));
    EXPECT_FALSE(archivedLayoutTreesEqual(split(0.5),
                                          Tree::split(LayoutAxis::vertical, 0.5, pane(), pane())));
    EXPECT_FALSE(archivedLayoutTreesEqual(pane(), Tree::leaf(false)));
}

}  // namespace
}  // namespace OmbryLibrary

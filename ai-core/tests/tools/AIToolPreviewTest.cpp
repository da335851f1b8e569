#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/tools/AIToolPreview.h"

using namespace VarekAICore;

namespace {

AIToolValue str(std::string text) {
    return AIToolValue::string(std::move(text));
}

// No scalar a person could be shown that is a control, format or separator character.
bool carriesNoControlOrFormat(const std::string& text) {
    bool clean = true;
    forEachScalar(text, [&](char32_t scalar) {
        auto category = u_charType(UChar32(scalar));
        if (scalar == '\n') return;
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR ||
            category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR ||
            u_hasBinaryProperty(UChar32(scalar), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            clean = false;
    });
    return clean;
}

// The preview without its own warning markers (whose variation selector is the one invisible
// scalar a preview may hold).
std::string withoutMarkers(std::string text) {
    for (std::size_t at; (at = text.find(AIToolPreview::warningMarker)) != std::string::npos;)
        text.erase(at, AIToolPreview::warningMarker.size());
    return text;
}

}  // namespace

TEST(AIToolPreviewTest, SanitizeLineDropsUnsafeScalarsAndCapsMarks) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"\u202E\u200B\t", ""},                              // bidi override, zero-width space, tab
        {"a\u202Eb\u2066c\u2069d\u200De\uFEFFf", "abcdef"},  // isolates, joiner, byte-order mark
        {"e\u0301\u0301\u0301\u0301\u0301", "e\u0301\u0301"},  // five accents become two
        {"\u00E9", "\u00E9"},                                  // precomposed passes
        {"\u00E9\u0301\u0301\u0301", "\u00E9\u0301\u0301"},    // marks after it are counted
        {"a\u0301\u200B\u0301\u0301", "a\u0301\u0301"},        // dropped scalars keep the run
        {"a\u0334b\u20D2c", "abc"},                            // overlay marks
        {"x\uE000y\U000E0001z\U0010FFFD", "xyz"},              // private use, tag character
        {"no\u00A0break", "no\u00A0break"},                    // a space separator stays
        {"line\u2028sep\u2029par\r\n", "lineseppar"},
        {"\xFF\xFE", "\uFFFD\uFFFD"},  // invalid UTF-8 becomes visible
    };
    for (const auto& test : cases)
        EXPECT_EQ(AIToolPreview::sanitizeLine(test.input), test.expected) << test.input;
    // An unassigned code point (U+0378) vanishes.
    EXPECT_EQ(AIToolPreview::sanitizeLine("a\u0378b"), "ab");
}

TEST(AIToolPreviewTest, SanitizeTextKeepsLineFeedsOnly) {
    EXPECT_EQ(AIToolPreview::sanitizeText("one\n\nthree"), "one\n\nthree");
    EXPECT_EQ(AIToolPreview::sanitizeText("one\r\n\r\nthree"), "onethree");
    EXPECT_EQ(AIToolPreview::sanitizeText("\n"), "\n");
    EXPECT_EQ(AIToolPreview::sanitizeText("a\u202E\nb\t"), "a\nb");
}

TEST(AIToolPreviewTest, MixedScriptWords) {
    struct Case {
        const char* text;
        bool mixed;
    } cases[] = {
        {"p\u0430ypal", true},                 // Cyrillic a inside a Latin word
        {"paypal \u0430\u0431\u0432", false},  // separate words
        {"\u03A9mega", true},                  // Greek capital omega before Latin letters
        {"123\u0430\u0431", false},            // digits never count
        {"caf\u00E9", false},
        {"", false},
        {"a-\u0430", false},  // the hyphen separates
    };
    for (const auto& test : cases)
        EXPECT_EQ(AIToolPreview::hasMixedScriptWord(test.text), test.mixed) << test.text;
}

TEST(AIToolPreviewTest, RenderValueOnOneLine) {
    AIToolValue::Object example{{"path", str("notes.txt")},
                                {"overwrite", AIToolValue::boolean(true)}};
    EXPECT_EQ(AIToolPreview::renderValue(AIToolValue::object(example)),
              R"({"overwrite": true, "path": "notes.txt"})");
    EXPECT_EQ(AIToolPreview::renderValue(str("say \"hi\" \\ now\n")), R"("say \"hi\" \\ now")");
    AIToolValue::Object nested{
        {"b", AIToolValue::array(
                  {AIToolValue::number(1.5), AIToolValue::null(), AIToolValue::array({})})},
        {"B", AIToolValue::object({{"z", AIToolValue::number(2)}, {"a", AIToolValue::object({})}})},
        {"a", AIToolValue::number(std::nan(""))}};
    EXPECT_EQ(AIToolPreview::renderValue(AIToolValue::object(nested)),
              R"({"B": {"a": {}, "z": 2}, "a": null, "b": [1.5, null, []]})");
    EXPECT_EQ(AIToolPreview::renderValue(AIToolValue::number(1e21)), "1e+21");
    EXPECT_EQ(AIToolPreview::displayText(str("abc")), "abc");
    EXPECT_EQ(AIToolPreview::displayText(AIToolValue::boolean(true)), "true");
}

TEST(AIToolPreviewTest, DefaultPreviewAndBuilder) {
    AIToolValue::Object example{{"path", str("notes.txt")},
                                {"overwrite", AIToolValue::boolean(true)}};
    EXPECT_EQ(AIToolPreview::render("write_file", example),
              "write_file\n\u2022 \"overwrite\": true\n\u2022 \"path\": \"notes.txt\"");
    EXPECT_EQ(AIToolPreview::render("write\u202E_file", {}), "write_file");

    AIPreviewBuilder builder("Send\u200B mail");
    builder.addField("To", str("p\u0430ypal@example.com"));
    builder.addField("p\u0430y", str("plain"));  // only the value decides the marker
    builder.addArgument("n\u0007", AIToolValue::number(3));
    EXPECT_EQ(builder.lines().size(), 4u);
    EXPECT_EQ(builder.text(),
              "Send mail\n\u2022 \u26A0\uFE0E To: p\u0430ypal@example.com\n\u2022 p\u0430y: "
              "plain\n\u2022 \"n\": 3");
}

// Hostile text never brings a control, format or invisible character into a preview.
TEST(AIToolPreviewTest, HostileTextNeverReachesThePerson) {
    std::mt19937 random(7);
    const char32_t hostile[] = {0x202E,  0x2066, 0x200B, 0x200D, 0xFEFF, 0x0007, 0x001B, 0x0085,
                                0x2028,  0xE000, 0x0301, 0x0334, 0x180E, 0x00AD, 0x034F, 0xFE0F,
                                0xE0041, 0x0430, 'a',    '\n',   '\r',   '"',    '\\'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int index = 0; index < 40; ++index)
            appendScalar(text, hostile[random() % std::size(hostile)]);
        if (round % 5 == 0) text += "\xC3\x28\xF0\x9F";  // invalid UTF-8
        AIToolValue::Object arguments{{text, str(text)}, {"list", AIToolValue::array({str(text)})}};
        std::string preview = AIToolPreview::render(text, arguments);
        EXPECT_TRUE(carriesNoControlOrFormat(withoutMarkers(preview))) << round;
        EXPECT_TRUE(isValidUTF8(preview));
        EXPECT_EQ(std::count(preview.begin(), preview.end(), '\n'), 2) << "one line per argument";
        EXPECT_TRUE(carriesNoControlOrFormat(AIToolPreview::sanitizeText(text)));
    }
}

/*
 * Checks ConfigurationValues::parse on whole texts: the forms a key may take, the size and nesting
 * limits, which of several faults is reported, and the order of key bindings. A reading ends in a
 * ConfigurationValues or in an exception, and failureOf folds both into one string so that limits
 * and messages can be compared directly. ConfigurationDecodeError carries a place in the text,
 * while ConfigurationError names the offending key, so the two are tested apart. The last test
 * feeds malformed and random bytes and accepts either outcome.
 */
#include "OmbryLibrary/config/ConfigurationValues.h"

#include <gtest/gtest.h>

#include "OmbryLibrary/config/ConfigurationDecodeError.h"
#include "OmbryLibrary/config/ConfigurationError.h"

using OmbryLibrary::ConfigurationDecodeError;
using OmbryLibrary::ConfigurationError;
using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;
using OmbryLibrary::ConfigurationValues;

namespace {

// The error's sentence, or "" when the text reads.
std::string failureOf(const std::string& text) {
    // Catching std::exception lets one helper compare sentences whichever of its kinds parse
    // throws. The empty result for success fits the same table column as the messages.
    try {
        ConfigurationValues::parse(text);
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// A text of exactly `size` bytes that reads: a comment padded to length.
std::string paddedText(std::size_t size) {
    // The fixed part is 18 bytes, and size must be at least that: the subtraction below is
    // unsigned and would wrap to a huge count for a smaller one.
    std::string text = "font.size = 14.0\n#";
    text.append(size - text.size(), 'x');
    return text;
}

}  // namespace

TEST(ConfigurationValuesTest, ReadsEveryFormOfAKey) {
    // A table header, a dotted key and an inline table are three TOML spellings of one path, so
    // they must give the same value.
    const char* forms[] = {
        "[font]\nsize = 15.5\n",
        "font.size = 15.5\n",
        "font = { size = 15.5 }\n",
    };
    for (const char* text : forms)
        EXPECT_EQ(ConfigurationValues::parse(text).value(ConfigurationKey::fontSize), ConfigurationValue::number(15.5))
            << text;
    // An integer literal stands for the float.
    EXPECT_EQ(ConfigurationValues::parse("font.size = 14\n").value(ConfigurationKey::fontSize),
              ConfigurationValue::number(14.0));
    // An empty text is a valid configuration and leaves the object as it is when newly made, with
    // nothing stored.
    const auto empty = ConfigurationValues::parse("");
    EXPECT_EQ(empty, ConfigurationValues());
}

TEST(ConfigurationValuesTest, SizeLimit) {
    // The limit is inclusive: exactly maximumBytes reads and one byte more is refused. The padding
    // is a comment, so size is the only thing that changes between the two calls.
    EXPECT_EQ(failureOf(paddedText(ConfigurationValues::maximumBytes)), "");
    EXPECT_EQ(failureOf(paddedText(ConfigurationValues::maximumBytes + 1)), "Configuration exceeds the 128 KB limit.");
}

TEST(ConfigurationValuesTest, NestingLimits) {
    // Opens and closes the given number of arrays inside each other, so the brackets balance and
    // depth alone decides the outcome.
    const auto brackets = [](int depth) { return "x = " + std::string(depth, '[') + std::string(depth, ']') + "\n"; };
    EXPECT_EQ(failureOf(brackets(64)), "");
    EXPECT_EQ(failureOf(brackets(65)), "Invalid configuration value for nesting limit.");
    // The argument counts dots, not name parts: 64 dots make a key of 65 parts and still pass, so
    // the limit is on the dots.
    const auto dotted = [](int dots) {
        std::string key = "a";
        for (int index = 0; index < dots; ++index) key += ".a";
        return key + " = 1\n";
    };
    EXPECT_EQ(failureOf(dotted(64)), "");
    EXPECT_EQ(failureOf(dotted(65)), "Invalid configuration value for key nesting limit.");
    // Dots after the equals sign, in strings and in comments never count.
    EXPECT_EQ(failureOf("x = \"" + std::string(100, '.') + "\"\n# " + std::string(100, '.') + "\ny = 13.0\n"), "");
    // A line without an equals sign counts all its dots: 65 numbers of an array's continuation.
    std::string array = "x = [\n";
    // The numbers share one line, and its newline is added only afterwards. Each 1.5 brings one
    // dot, which makes 65 on that line, one above the limit.
    for (int index = 0; index < 65; ++index) array += "1.5,";
    array += "\n]\n";
    EXPECT_EQ(failureOf(array), "Invalid configuration value for key nesting limit.");
    // Brackets inside strings are not counted.
    EXPECT_EQ(failureOf("x = '" + std::string(100, '[') + "'\n"), "");
}

TEST(ConfigurationValuesTest, ChecksInOrder) {
    struct Row {
        std::string text;
        std::string failure;
    };
    // Only one failure is reported for a text. The schema version comes before the values, so a
    // file from a newer version is not judged by ranges that may no longer apply to it. A keybind
    // failure gives the position of its table counted from 1: two keys for the same action blame
    // the second table.
    const Row rows[] = {
        {"schema_version = 1\n", ""},
        {"schema_version = 2\n", "This configuration requires a newer Ombry version. The file has been retained."},
        {"schema_version = 2\nfont.size = 99.0\n",
         "This configuration requires a newer Ombry version. The file has been retained."},
        {"[terminal]\noption_as_meta = \"Left\"\n", "Invalid configuration value for terminal.option_as_meta."},
        {"font.size = 80.0\nhistory.retention_days = 0\n", "Invalid configuration value for font.size."},
        {"history.retention_days = 0\n", "Invalid configuration value for history.retention_days."},
        {"[[keybind]]\nkeys = \"cmd+d\"\naction = \"split.right\"\n[[keybind]]\nkeys = \"cmd+e\"\naction = "
         "\"split.right\"\n",
         "Invalid configuration value for keybind [2]."},
        {"[[keybind]]\nkeys = \"d\"\naction = \"split.right\"\nfont.size = 99.0\n",
         "Invalid configuration value for keybind [1]."},
    };
    for (const auto& row : rows) EXPECT_EQ(failureOf(row.text), row.failure) << row.text;
}

TEST(ConfigurationValuesTest, ReaderErrorsPassThroughWithTheirPlace) {
    // The texts fail in the structure or the types rather than in a range: a key or table defined
    // twice, a string for a boolean, a number where a table belongs, a binding without its action,
    // and a missing value.
    const char* texts[] = {
        "terminal.bidi = true\n[terminal]\nbidi = true\n",  // dotted and in a table
        "[terminal]\nbidi = \"yes\"\n",
        "font = 3\n",
        "[[keybind]]\nkeys = \"cmd+d\"\n",
        "x = \n",
        "[terminal]\nbidi = true\n[terminal]\n",
    };
    for (const char* text : texts) {
        try {
            ConfigurationValues::parse(text);
            // Reached when parse returns normally. An exception of another type passes the handler
            // below and fails the test as well.
            ADD_FAILURE() << text;
        } catch (const ConfigurationDecodeError& error) {
            // Looks for the presence of a line reference, not for a particular number.
            EXPECT_NE(std::string(error.what()).find("(line "), std::string::npos) << error.what();
        }
    }
}

TEST(ConfigurationValuesTest, KeyBindingsInFileOrder) {
    const auto values = ConfigurationValues::parse(
        "[[keybind]]\nkeys = \"cmd+shift+d\"\naction = \"split.down\"\n"
        "[[keybind]]\nkeys = \"cmd+d\"\naction = \"split.right\"\n");
    // Fatal, since the next lines index the list. The split.down binding stands first in the text
    // and must stay first, so the list is not sorted by action.
    ASSERT_EQ(values.keyBindings.size(), 2u);
    EXPECT_EQ(values.keyBindings[0].action, OmbryLibrary::ConfigurationKeyBinding::Action::splitDown);
    EXPECT_EQ(values.keyBindings[1].action, OmbryLibrary::ConfigurationKeyBinding::Action::splitRight);
}

// Hostile texts end in one error or a reading, never a crash (run under the sanitizers).
TEST(ConfigurationValuesTest, HostileTexts) {
    // The three NUL bytes need their explicit length, as a string built from the bare literal
    // would stop at the first one. Other entries stop in the middle of a token, overflow a float
    // or use the largest signed 64-bit integer as a day count.
    std::vector<std::string> texts{
        std::string(1000, '['), std::string(1000, '{'), "x = \"\\", "x = '''", "\"\"\"", std::string("\0\0\0", 3),
        "\xff\xfe\x00x", "[a]\n[[a]]\n", "x = 1e99999", "x = 0x", "font.size = nan\n", "font.size = inf\n",
        "history.retention_days = 9223372036854775807\n", std::string(200, '.') + "=1",
    };
    // A fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    std::uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
        std::string junk;
        for (int index = 0; index < 64; ++index) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat quickly. With
            // an odd factor and an odd increment the lowest bit simply alternates.
            junk.push_back(static_cast<char>(seed >> 24));
        }
        texts.push_back(junk);
    }
    for (const auto& text : texts) {
        try {
            // The reading is discarded, as junk may happen to be valid. What counts is that parse
            // returns or throws a std::exception with a message.
            ConfigurationValues::parse(text);
        } catch (const std::exception& error) {
            EXPECT_GT(std::string(error.what()).size(), 0u);
        }
    }
}

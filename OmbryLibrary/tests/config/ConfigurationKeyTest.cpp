/*
 * Pins how a ConfigurationKey turns text into a ConfigurationValue, how that value is written back
 * as TOML, and which texts and values are refused. Tables of rows feed parseValue, and the result
 * is compared with an expected value or with the key's path taken from the ConfigurationError. The
 * first table also fixes the order of the keys, their two names and their defaults. The last test
 * leaves text behind and stores ready-made values in ConfigurationValues, where set must refuse a
 * value that does not suit its key.
 */
#include "OmbryLibrary/config/ConfigurationKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/config/ConfigurationValues.h"

using OmbryLibrary::ConfigurationError;
using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;
using OmbryLibrary::ConfigurationValues;

namespace {

// Turns a refusal into a comparable result: the payload of the error, or nullopt when the text was
// accepted. The case is checked inside the handler with EXPECT, so a wrong case is recorded and
// the payload still reaches the caller. An exception of another type is not caught and fails the
// calling test.
std::optional<std::string> refusalOf(ConfigurationKey key, std::string_view text) {
    try {
        key.parseValue(text);
        return std::nullopt;
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(error.failureCase(), ConfigurationError::Case::invalid);
        return error.payload();
    }
}

}  // namespace

TEST(ConfigurationKeyTest, TableOfKeys) {
    struct Row {
        // A key has two names: path is the dotted name used in the TOML file, defaultsKey a
        // separate one that does not follow from it by a fixed rule. For example terminal.bidi
        // pairs with bidi, but terminal.confirm_close pairs with terminal.confirmClose.
        ConfigurationKey key;
        const char* path;
        const char* defaultsKey;
        const char* defaultText;
    };
    // Row order matters, because the loop compares each row with the entry at the same position in
    // allCases. A new key needs its row at the matching place, not just anywhere in the table.
    const Row rows[] = {
        {ConfigurationKey::fontSize, "font.size", "fontSize", "13.0"},
        {ConfigurationKey::bidi, "terminal.bidi", "bidi", "true"},
        {ConfigurationKey::copyOnSelect, "terminal.copy_on_select", "copyOnSelect", "false"},
        {ConfigurationKey::remoteClipboard, "terminal.remote_clipboard", "remoteClipboardWrites", "true"},
        {ConfigurationKey::shellIntegration, "terminal.shell_integration", "shellIntegration", "true"},
        {ConfigurationKey::optionAsMeta, "terminal.option_as_meta", "terminal.optionAsMeta", "\"both\""},
        {ConfigurationKey::historyEnabled, "history.enabled", "history.enabled", "true"},
        {ConfigurationKey::historyImport, "history.import_shell_history", "history.importShellHistory", "false"},
        {ConfigurationKey::historyRetention, "history.retention_days", "history.retentionDays", "90"},
        {ConfigurationKey::predictionEnabled, "prediction.enabled", "prediction.enabled", "true"},
        {ConfigurationKey::predictionLocalModel, "prediction.local_model", "prediction.localModel", "false"},
        {ConfigurationKey::predictionLocalModelFile, "prediction.local_model_file", "prediction.localModelFile",
         "\"\""},
        {ConfigurationKey::notificationContent, "privacy.notification_content", "privacy.notificationContent", "false"},
        {ConfigurationKey::pasteRiskWarnings, "paste.risk_warnings", "paste.riskWarnings", "true"},
        {ConfigurationKey::paneTitleBar, "pane.title_bar", "pane.titleBar", "\"auto\""},
        {ConfigurationKey::fontFamily, "font.family", "fontFamily", "\"\""},
        {ConfigurationKey::colorTheme, "colors.theme", "colorTheme", "\"\""},
        {ConfigurationKey::confirmClose, "terminal.confirm_close", "terminal.confirmClose", "true"},
    };
    // Fatal on purpose: the loop uses one index for both lists, so a shorter allCases would be
    // read past its end.
    ASSERT_EQ(ConfigurationKey::allCases().size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        EXPECT_EQ(ConfigurationKey::allCases()[index], row.key) << row.path;
        EXPECT_EQ(row.key.rawValue(), row.path);
        EXPECT_EQ(row.key.defaultsKey(), row.defaultsKey);
        EXPECT_EQ(row.key.defaultValue().tomlText(), row.defaultText);
        EXPECT_EQ(ConfigurationKey::fromRawValue(row.path), row.key);
        // The default must survive its own text form. For option_as_meta the default is written as
        // "both" with quotes, and reading that quoted text has to give the same choice again.
        EXPECT_EQ(row.key.parseValue(row.defaultText), row.key.defaultValue()) << row.path;
    }
    // Lookup takes the exact dotted path: the defaults key fontSize is not accepted as an alias,
    // and a capital letter is enough to miss.
    EXPECT_EQ(ConfigurationKey::fromRawValue("fontSize"), std::nullopt);
    EXPECT_EQ(ConfigurationKey::fromRawValue("Font.size"), std::nullopt);
    // The order of the choices is part of the expectation, since vectors compare element by
    // element. A key that is not a choice returns an empty list rather than failing.
    EXPECT_EQ(ConfigurationKey(ConfigurationKey::optionAsMeta).choices(),
              (std::vector<std::string>{"off", "left", "right", "both"}));
    EXPECT_EQ(ConfigurationKey(ConfigurationKey::paneTitleBar).choices(),
              (std::vector<std::string>{"auto", "always", "never"}));
    EXPECT_TRUE(ConfigurationKey(ConfigurationKey::bidi).choices().empty());
}

TEST(ConfigurationKeyTest, AcceptedTexts) {
    struct Row {
        ConfigurationKey key;
        const char* text;
        ConfigurationValue expected;
    };
    // Both ends of a range are allowed, so 6 and 72 are valid font sizes and 3650 a valid
    // retention. A choice may be bare or quoted, with the same result. An integer may carry one
    // plus sign. In these rows free text is quoted, and a theme name may begin with two dots as
    // long as it is not a path.
    const Row rows[] = {
        {ConfigurationKey::fontSize, "6", ConfigurationValue::number(6.0)},
        {ConfigurationKey::fontSize, "72", ConfigurationValue::number(72.0)},
        {ConfigurationKey::fontSize, "13.5", ConfigurationValue::number(13.5)},
        {ConfigurationKey::optionAsMeta, "left", ConfigurationValue::choice("left")},
        {ConfigurationKey::optionAsMeta, "\"left\"", ConfigurationValue::choice("left")},
        {ConfigurationKey::historyRetention, "+90", ConfigurationValue::integer(90)},
        {ConfigurationKey::historyRetention, "3650", ConfigurationValue::integer(3650)},
        {ConfigurationKey::bidi, "false", ConfigurationValue::boolean(false)},
        {ConfigurationKey::fontFamily, "\"DejaVu Sans Mono\"", ConfigurationValue::text("DejaVu Sans Mono")},
        {ConfigurationKey::fontFamily, "\"Noto Sans Mono CJK JP\"", ConfigurationValue::text("Noto Sans Mono CJK JP")},
        {ConfigurationKey::colorTheme, "\"solarized dark.yaml\"", ConfigurationValue::text("solarized dark.yaml")},
        {ConfigurationKey::colorTheme, "\"..theme\"", ConfigurationValue::text("..theme")},
    };
    for (const auto& row : rows) EXPECT_EQ(row.key.parseValue(row.text), row.expected) << row.text;
}

// Each refusal must carry the path of the key that was asked, so the user learns which setting is
// wrong.
TEST(ConfigurationKeyTest, RefusedTextsNameTheKey) {
    struct Row {
        ConfigurationKey key;
        const char* text;
    };
    // The numeric rows sit just outside the limits (5.99 and 72.01, 0 and 3651) or outside the
    // type: 1e400 overflows a double, and twenty nines exceed a 64-bit integer. Surrounding spaces
    // are not trimmed, and 90.0 is no integer even though its value is whole. Choices and booleans
    // are case-sensitive, and a lone or unclosed quote does not fall back to the bare form.
    const Row rows[] = {
        {ConfigurationKey::fontSize, "5.99"},         {ConfigurationKey::fontSize, "72.01"},
        {ConfigurationKey::fontSize, "inf"},          {ConfigurationKey::fontSize, "nan"},
        {ConfigurationKey::fontSize, " 13"},          {ConfigurationKey::fontSize, "13 "},
        {ConfigurationKey::fontSize, ""},             {ConfigurationKey::fontSize, "1e400"},
        {ConfigurationKey::optionAsMeta, "Left"},     {ConfigurationKey::optionAsMeta, "\"left"},
        {ConfigurationKey::optionAsMeta, "\"\""},     {ConfigurationKey::optionAsMeta, "\""},
        {ConfigurationKey::historyRetention, "0"},    {ConfigurationKey::historyRetention, "3651"},
        {ConfigurationKey::historyRetention, "-5"},   {ConfigurationKey::historyRetention, "90.0"},
        {ConfigurationKey::historyRetention, ""},     {ConfigurationKey::historyRetention, "+"},
        {ConfigurationKey::historyRetention, " 90"},  {ConfigurationKey::historyRetention, "99999999999999999999"},
        {ConfigurationKey::historyRetention, "++90"}, {ConfigurationKey::bidi, "True"},
        {ConfigurationKey::bidi, "1"},                {ConfigurationKey::bidi, "yes"},
        // Names, not paths; no control characters; bounded.
        {ConfigurationKey::fontFamily, "\"Mono\\u0007\""},  {ConfigurationKey::fontFamily, "\"a\\nb\""},
        {ConfigurationKey::fontFamily, "Mono"},
        {ConfigurationKey::colorTheme, "\"../ombry.toml\""}, {ConfigurationKey::colorTheme, "\"/etc/passwd\""},
        {ConfigurationKey::colorTheme, "\"..\""},           {ConfigurationKey::colorTheme, "\"a\\tb\""},
    };
    // Comparing the optional with a string also catches wrong acceptance: nullopt never equals a
    // path, so a text that parses fails its row.
    for (const auto& row : rows) EXPECT_EQ(refusalOf(row.key, row.text), std::string(row.key.rawValue())) << row.text;
    // The name itself is one byte over the limit, not counting the quotes around it. The theme
    // name below is built the same way against its own limit.
    const std::string longFamily = "\"" + std::string(ConfigurationKey::maximumFamilyBytes + 1, 'x') + "\"";
    EXPECT_EQ(refusalOf(ConfigurationKey::fontFamily, longFamily), "font.family");
    const std::string longTheme = "\"" + std::string(ConfigurationKey::maximumThemeNameBytes + 1, 'x') + "\"";
    EXPECT_EQ(refusalOf(ConfigurationKey::colorTheme, longTheme), "colors.theme");
    // The payload is the bare path and what() wraps it in a sentence. Other tests compare that
    // sentence literally, so rewording it breaks them too.
    EXPECT_STREQ(ConfigurationError::invalid("terminal.option_as_meta").what(),
                 "Invalid configuration value for terminal.option_as_meta.");
}

TEST(ConfigurationKeyTest, TomlTextOfEveryKind) {
    // A whole number keeps its ".0", because TOML would read a plain 13 as an integer rather than
    // a float. Fractions use short digits: 0.1 stays 0.1 and does not show its binary expansion.
    EXPECT_EQ(ConfigurationValue::number(13.0).tomlText(), "13.0");
    EXPECT_EQ(ConfigurationValue::number(13.5).tomlText(), "13.5");
    EXPECT_EQ(ConfigurationValue::number(0.1).tomlText(), "0.1");
    EXPECT_EQ(ConfigurationValue::number(72.0).tomlText(), "72.0");
    EXPECT_EQ(ConfigurationValue::integer(-5).tomlText(), "-5");
    EXPECT_EQ(ConfigurationValue::boolean(true).tomlText(), "true");
    EXPECT_EQ(ConfigurationValue::choice("never").tomlText(), "\"never\"");
    // Every double in range reads back as itself.
    for (double size = 6.0; size <= 72.0; size += 0.37) {
        // Adding 0.37 again and again gives 6.37, 6.74 and so on with growing rounding error, so
        // the text must carry enough digits to restore the very same double.
        const auto value = ConfigurationValue::number(size);
        EXPECT_EQ(ConfigurationKey(ConfigurationKey::fontSize).parseValue(value.tomlText()), value) << size;
    }
}

// Text values: TOML basic-string escapes both ways; literal strings read; the path rules.
TEST(ConfigurationKeyTest, TextValuesEscapeBothWays) {
    // This key suits the escape tests because its value is free text, but it adds a path rule: the
    // value is empty or starts with a slash. That is why the filled rows begin with /m.
    const ConfigurationKey key = ConfigurationKey::predictionLocalModelFile;
    struct Row {
        std::string value;
        std::string toml;
    };
    const Row rows[] = {
        {"/m/q.gguf", "\"/m/q.gguf\""},
        {"/m/a \"b\" #c.gguf", "\"/m/a \\\"b\\\" #c.gguf\""},
        {"/m\\x", "\"/m\\\\x\""},
        {"/m/\t\n\r\b\f", "\"/m/\\t\\n\\r\\b\\f\""},
        {"/m/\x01\x1F\x7F", "\"/m/\\u0001\\u001F\\u007F\""},
        {"/m/é🙂", "\"/m/é🙂\""},
        {"", "\"\""},
    };
    for (const auto& row : rows) {
        const auto value = ConfigurationValue::text(row.value);
        EXPECT_EQ(value.tomlText(), row.toml) << row.value;
        EXPECT_EQ(key.parseValue(row.toml), value) << row.toml;
    }
    const std::pair<const char*, const char*> readings[] = {
        {"'/m/a\\b \"c\"'", "/m/a\\b \"c\""},
        {"\"/m/\\u00e9\\U0001F642\"", "/m/é🙂"},
    };
    for (const auto& [toml, value] : readings) EXPECT_EQ(key.parseValue(toml), ConfigurationValue::text(value)) << toml;
    // Several rules meet here: quotes are required, the path must be absolute, and ~ is not
    // expanded. Escapes must be known, complete and name a real character, which excludes the
    // surrogate D800, values above 10FFFF and zero. Raw control bytes and the cut-off UTF-8
    // sequence C3 are refused. In the row ending in a backslash, the last quote is escaped, so the
    // string never closes. The final row is a slash plus maximumPathBytes letters, one byte too
    // long.
    const std::string refused[] = {
        "/m/q.gguf",          "\"m/q.gguf\"",       "\"~/q.gguf\"",      "\"/m/q",           "\"/m/\"q\"",
        "\"/m/\\x\"",        "\"/m/\\u12\"",       "\"/m/\\uD800\"",    "\"/m/\\U00110000\"", "\"/m/\\u0000\"",
        "\"/m/\x01\"",       "\"/m/\xC3\"",        "'/m/'q'",          "\"/m/\\\"",
        "\"/" + std::string(ConfigurationKey::maximumPathBytes, 'a') + "\"",
    };
    for (const auto& text : refused) EXPECT_EQ(refusalOf(key, text), "prediction.local_model_file") << text;
    // The slash counts towards the limit, so one letter fewer makes a path of exactly
    // maximumPathBytes, which is still accepted.
    const auto longest = "/" + std::string(ConfigurationKey::maximumPathBytes - 1, 'a');
    EXPECT_EQ(key.parseValue("\"" + longest + "\""), ConfigurationValue::text(longest));
    // Equal payloads are not enough: a text and a choice with the same characters remain different
    // values.
    EXPECT_NE(ConfigurationValue::text("both"), ConfigurationValue::choice("both"));
}

TEST(ConfigurationKeyTest, ValuesCompareByKindAndPayload) {
    // There is no numeric conversion between kinds, so a float setting and an integer setting
    // never match by value alone.
    EXPECT_NE(ConfigurationValue::number(13.0), ConfigurationValue::integer(13));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN keeps its IEEE meaning and differs from itself, so equality cannot be used to look for
    // it.
    EXPECT_NE(ConfigurationValue::number(nan), ConfigurationValue::number(nan));
}

TEST(ConfigurationKeyTest, StoringChecksTheValue) {
    ConfigurationValues values;
    // Nothing has been stored yet, so this is the default from the key table.
    EXPECT_EQ(values.value(ConfigurationKey::paneTitleBar), ConfigurationValue::choice("auto"));
    values.set(ConfigurationValue::choice("never"), ConfigurationKey::paneTitleBar);
    EXPECT_EQ(values.value(ConfigurationKey::paneTitleBar), ConfigurationValue::choice("never"));

    // Storing is stricter than reading text: "72" is read as a font size, but an integer value is
    // not converted for that key. The other rows are a float for an integer key, a size above 72,
    // and a choice that merely spells true.
    const std::pair<ConfigurationKey, ConfigurationValue> refused[] = {
        {ConfigurationKey::fontSize, ConfigurationValue::integer(13)},
        {ConfigurationKey::historyRetention, ConfigurationValue::number(30)},
        {ConfigurationKey::fontSize, ConfigurationValue::number(80)},
        {ConfigurationKey::bidi, ConfigurationValue::choice("true")},
    };
    for (const auto& [key, value] : refused) {
        EXPECT_THROW(values.set(value, key), ConfigurationError) << key.rawValue();
        // The check has to come before the write. None of these keys was stored earlier, so an
        // entry found here could only come from the refused call.
        EXPECT_FALSE(values.values.contains(key));
    }
}

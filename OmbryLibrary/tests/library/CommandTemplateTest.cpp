#include <gtest/gtest.h>

#include "OmbryLibrary/library/CommandTemplate.h"
#include "OmbryLibrary/library/SavedCommand.h"

namespace OmbryLibrary {
namespace {

using CommandTemplate::Field;
using CommandTemplate::Kind;

TEST(CommandTemplate, PatternHasItsStatedLength) {
    EXPECT_EQ(CommandTemplate::placeholderPattern.size(), 129u);
    EXPECT_EQ(CommandTemplate::placeholderPattern.substr(0, 10), u"\\{\\{\\s*([@");
    EXPECT_EQ(CommandTemplate::placeholderPattern.substr(119), u"|\\n]*)*)\\}");
}

TEST(CommandTemplate, ReadsTheFieldsEachPlaceholderAsksFor) {
    struct Case {
        std::string templateText;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {"git checkout {{branch}}", {{"branch", "", Kind::text()}}},
        {"{{env|dev|staging|prod}}", {{"env", "dev", Kind::choice({"dev", "staging", "prod"})}}},
        {"{{ env | dev | | prod }}", {{"env", "dev", Kind::choice({"dev", "prod"})}}},
        {"{{field:x}}", {{"field", "x", Kind::text()}}},
        {"{field:Branch name}", {{"Branch name", "", Kind::text()}}},
        {"{choice:Mode|fast|slow}", {{"Mode", "fast", Kind::choice({"fast", "slow"})}}},
        {"{choice:Mode}", {{"Mode", "", Kind::text()}}},
        {"{field:x|a|b}", {{"x", "", Kind::text()}}},
        {"{field: \tpadded\t }", {{"padded", "", Kind::text()}}},
        {"{{@file}}", {{"file", "", Kind::path()}}},
        {"{{@file:~/a|x|y}}", {{"file", "~/a|x|y", Kind::path()}}},
        {"{{!token}}", {{"token", "", Kind::secret()}}},
        {"{{!token:abc}}", {{"token", "", Kind::secret()}}},
        {"{{! token}}", {{" token", "", Kind::secret()}}},
        {"{{ }}", {{" ", "", Kind::text()}}},
        {"{{x:1}} {{x:2}}", {{"x", "1", Kind::text()}}},
        {"{{x}} {{!x}}", {{"x", "", Kind::text()}}},
        {"{{x: spaced }}", {{"x", " spaced ", Kind::text()}}},
        {"{{caf\u00e9}} {{cafe\u0301:2}}", {{"caf\u00e9", "", Kind::text()}}},
        {"{{Name}} {{name}}", {{"Name", "", Kind::text()}, {"name", "", Kind::text()}}},
        // Literal text: no placeholder at all.
        {"echo {{name", {}},
        {"{{}}", {}},
        {"{{a.b}}", {}},
        {"{other:x}", {}},
        {"{Field:x}", {}},
        {"{field:}", {}},
        {"{field:" + std::string(101, 'n') + "}", {}},
        {"docker ps --format 'table {{.Names}}\t{{.Status}}'", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandTemplate::fields(c.templateText), c.fields) << c.templateText;
    // The single-brace name limit counts scalars, not UTF-16 units.
    std::string hundredEmoji;
    for (int i = 0; i < 100; ++i) hundredEmoji += "\U0001F600";
    EXPECT_EQ(CommandTemplate::fields("{field:" + hundredEmoji + "}").size(), 1u);
    EXPECT_TRUE(CommandTemplate::fields("{field:" + hundredEmoji + "x}").empty());
}

TEST(CommandTemplate, FillsValuesDefaultsQuotesAndRedacts) {
    struct Case {
        std::string templateText;
        CommandTemplate::Values values;
        bool redact;
        std::string filled;
    };
    const std::string bullets = "\u2022\u2022\u2022\u2022\u2022\u2022";
    const Case cases[] = {
        {"git checkout {{branch}}", {{"branch", "main"}}, false, "git checkout main"},
        {"git checkout {{branch}}", {}, false, "git checkout "},
        {"git checkout {{branch}}", {{"branch", ""}}, false, "git checkout "},
        {"{{x:1}} {{x:2}}", {}, false, "1 2"},
        {"{{x:1}} {{x:2}}", {{"x", "v"}}, false, "v v"},
        {"{{env|dev|prod}}", {}, false, "dev"},
        {"open {{@file}}", {{"file", "/tmp/my file"}}, false, "open '/tmp/my file'"},
        {"open {{@file}}", {{"file", "a'b"}}, false, "open 'a'\\''b'"},
        {"open {{@file}}", {{"file", "~/notes.txt"}}, false, "open ~/notes.txt"},
        {"open {{@file}}", {{"file", "~/my notes"}}, false, "open ~/'my notes'"},
        {"open {{@file}}", {{"file", "~"}}, false, "open ~"},
        {"open {{@file}}", {{"file", "~/"}}, false, "open ~/''"},
        {"open {{@file}}", {{"file", "\t\r\n"}}, false, "open "},
        {"open {{@file:a b}}", {}, false, "open 'a b'"},
        {"login {{!token}}", {{"token", "hunter2"}}, true, "login " + bullets},
        {"login {{!token}}", {{"token", "x"}}, true, "login " + bullets},
        {"login {{!token}}", {}, true, "login "},
        {"login {{!token}}", {{"token", "hunter2"}}, false, "login hunter2"},
        {"{{x}} {{!x}}", {{"x", "v"}}, true, "v v"},
        {"echo {{msg}}",
         {{"msg",
           "a\tb\rc\nd\x7f"
           "e\x1b"}},
         false,
         "echo abcde"},
        {"echo {{msg}}", {{"msg", "\u0085kept"}}, false, "echo \u0085kept"},
        {"keep\tthis {{a}}\x01", {{"a", "1"}}, false, "keep\tthis 1\x01"},
        {"{{caf\u00e9}}", {{"cafe\u0301", "composed"}}, false, "composed"},
        {"{{.Names}} {{n}}", {{"n", "1"}}, false, "{{.Names}} 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandTemplate::fill(c.templateText, c.values, c.redact), c.filled)
            << c.templateText;
}

TEST(CommandTemplate, MasksSecretsAndFindsSecretDefaults) {
    EXPECT_EQ(CommandTemplate::maskSecrets("login --password {{!pw}} {{user}}"),
              "login --password '' {{user}}");
    EXPECT_EQ(CommandTemplate::maskSecrets("{{x}} {{!x}} {{!y:z}}"), "{{x}} '' ''");
    EXPECT_EQ(CommandTemplate::maskSecrets("\u00e9 {{!k}} \U0001F600 {{!k}}"),
              "\u00e9 '' \U0001F600 ''");
    const std::pair<std::string, bool> defaults[] = {
        {"{{!token:abc}}", true}, {"{{!token: }}", true},   {"{{!token:}}", false},
        {"{{!token}}", false},    {"{{token:abc}}", false}, {"{{@token:abc}}", false},
    };
    for (const auto& [text, expected] : defaults)
        EXPECT_EQ(CommandTemplate::hasSecretDefault(text), expected) << text;
}

TEST(CommandTemplate, KindsAndFieldsCompareAndHashByValue) {
    const std::hash<Kind> kindHash;
    EXPECT_EQ(Kind::choice({"a", "b"}), Kind::choice({"a", "b"}));
    EXPECT_NE(Kind::choice({"a", "b"}), Kind::choice({"b", "a"}));
    EXPECT_NE(Kind::text(), Kind::path());
    EXPECT_EQ(kindHash(Kind::choice({"\u00e9"})), kindHash(Kind::choice({"e\u0301"})));
    const Field composed{"caf\u00e9", "", Kind::text()};
    const Field decomposed{"cafe\u0301", "", Kind::text()};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<Field>{}(composed), std::hash<Field>{}(decomposed));
    EXPECT_TRUE((Field{"x", "", Kind::secret()}.choices().empty()));
}

TEST(CommandTemplate, RenderedCommandLeadsWithASpaceForSecrets) {
    SavedCommand command;
    command.commandTemplate = "login {{user}} {{!token}}";
    EXPECT_EQ(command.renderedCommand({{"user", "me"}, {"token", "t0k"}}), " login me t0k");
    command.commandTemplate = "{{x}} {{!x}}";
    EXPECT_EQ(command.renderedCommand({{"x", "v"}}), "v v");
    command.commandTemplate = "echo {{x}}";
    EXPECT_EQ(command.renderedCommand({}), "echo ");
}

}  // namespace
}  // namespace OmbryLibrary

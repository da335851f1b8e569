/*
 * Checks the parser for actions.toml, both the exact error texts and the values read from valid
 * input. Helpers assemble TOML blocks, and each error case is meant to break one rule so that its
 * message can be compared in full. Valid documents are compared as whole values or field by field,
 * with actions in file order.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/config/UserActionsDocument.h"
#include "OmbryLibrary/config/UserActionsError.h"
#include "OmbryLibrary/config/UserActionsFile.h"

using OmbryLibrary::ActionContext;
using OmbryLibrary::UserAction;
using OmbryLibrary::UserActionsDocument;
using OmbryLibrary::UserActionsError;
using OmbryLibrary::UserActionsFile;

namespace {

// An empty result means that parsing succeeded. Other exception types are not caught here, so they
// fail the test instead of passing as a message.
std::string errorOf(const std::string& text) {
    try {
        UserActionsDocument::parse(text);
    } catch (const UserActionsError& error) {
        return error.what();
    }
    return "";
}

// Both arguments go into the TOML text unescaped, so callers must escape for TOML themselves. The
// default rest makes a valid action.
std::string action(const std::string& id, const std::string& rest = "insert = \"ls\"") {
    return "[[action]]\nid = \"" + id + "\"\ntitle = \"T\"\n" + rest + "\n";
}

// Ids run a0, a1, a2 and so on, so a large count cannot fail for a duplicate id instead.
std::string actions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += action("a" + std::to_string(i));
    return text;
}

}  // namespace

TEST(UserActionsDocumentTest, ErrorTexts) {
    // One character over the limit. The expected message quotes only the first 64, so a huge id
    // cannot flood it.
    const std::string id65(65, 'i');
    // Sizes sit one past each limit: 65537 bytes, 201 actions, an id of 65, a title of 81 and an
    // insert of 4097 characters. The large file is a single comment line, so its size is the only
    // thing wrong with it. A missing id or a wrong value type is reported like a syntax error.
    // Titles are judged after trimming, so three spaces count as empty, and the Unicode line
    // separator U+2028 breaks the one-line rule as a newline does. Context names are
    // case-sensitive, while the refused URL schemes are not.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"too large", std::string(65537, '#'), "actions.toml exceeds the 64 KB limit."},
        {"syntax", "[[action]", "actions.toml: not valid TOML"},
        {"missing id", "[[action]]\ntitle = \"T\"\ninsert = \"x\"", "actions.toml: not valid TOML"},
        {"menu as string", action("a", "insert = \"x\"\nmenu = \"yes\""),
         "actions.toml: not valid TOML"},
        {"version 2", "schema_version = 2", "actions.toml requires a newer Ombry version."},
        {"version 0", "schema_version = 0", "actions.toml requires a newer Ombry version."},
        {"201 actions", actions(201), "actions.toml: more than 200 actions"},
        {"long id", action(id65),
         "actions.toml: action “" + id65.substr(0, 64) + "” must use letters, digits, - _ ."},
        {"empty id", action(""), "actions.toml: action “” must use letters, digits, - _ ."},
        {"space in id", action("a b"),
         "actions.toml: action “a b” must use letters, digits, - _ ."},
        {"non-ASCII id", action("café"),
         "actions.toml: action “café” must use letters, digits, - _ ."},
        {"duplicate", action("a") + action("a"), "actions.toml: duplicate action id “a”"},
        {"blank title", "[[action]]\nid = \"a\"\ntitle = \"   \"\ninsert = \"x\"",
         "actions.toml: action “a” needs a one-line title of at most 80 characters"},
        {"long title",
         "[[action]]\nid = \"a\"\ntitle = \"" + std::string(81, 't') + "\"\ninsert = \"x\"",
         "actions.toml: action “a” needs a one-line title of at most 80 characters"},
        {"two lines", "[[action]]\nid = \"a\"\ntitle = \"a\\nb\"\ninsert = \"x\"",
         "actions.toml: action “a” needs a one-line title of at most 80 characters"},
        {"both", action("a", "insert = \"x\"\nopen = \"https://x\""),
         "actions.toml: action “a” needs exactly one of insert or open"},
        {"neither", action("a", ""),
         "actions.toml: action “a” needs exactly one of insert or open"},
        {"empty insert", action("a", "insert = \"\""),
         "actions.toml: action “a”: insert is empty or too long"},
        {"long insert", action("a", "insert = \"" + std::string(4097, 'x') + "\""),
         "actions.toml: action “a”: insert is empty or too long"},
        {"empty open", action("a", "open = \"\""),
         "actions.toml: action “a”: open needs a web, mail or app URL (file: is refused)"},
        {"file", action("a", "open = \"file:///etc/passwd\""),
         "actions.toml: action “a”: open needs a web, mail or app URL (file: is refused)"},
        {"javascript", action("a", "open = \"JavaScript:alert(1)\""),
         "actions.toml: action “a”: open needs a web, mail or app URL (file: is refused)"},
        {"unknown when", action("a", "insert = \"x\"\nwhen = [\"Selection\"]"),
         "actions.toml: action “a”: unknown when “Selection” (use selection, link, path, error, "
         "block, at_prompt, ssh, local)"},
        {"control character in title",
         "[[action]]\nid = \"a\"\ntitle = \"a\\u2028b\"\ninsert = \"x\"",
         "actions.toml: action “a” needs a one-line title of at most 80 characters"},
    };
    // A failure prints the case name, since the text itself may be 64 KB long.
    for (const auto& each : cases) EXPECT_EQ(errorOf(each.text), each.error) << each.name;
}

TEST(UserActionsDocumentTest, ReadsActionsInFileOrder) {
    // The template must add no actions and hide nothing, so a newly created file changes nothing
    // for the user.
    EXPECT_EQ(UserActionsDocument::parse(std::string(UserActionsFile::templateText)),
              UserActionsDocument{});
    EXPECT_EQ(UserActionsDocument::parse("schema_version = 1\n"), UserActionsDocument{});
    // Exactly 200 actions is still allowed.
    EXPECT_NO_THROW(UserActionsDocument::parse(actions(200)));

    // Covers the lenient side of parsing: repeated entries in hide and when collapse into sets,
    // spaces around a title are trimmed, and the unknown key in the second action is ignored
    // instead of failing the file.
    const auto document = UserActionsDocument::parse(
        "[context_menu]\nhide = [\"copy\", \"paste\", \"copy\"]\n"
        "[[action]]\nid = \"web.search_1\"\ntitle = \"  Search  \"\n"
        "open = \"mailto:{selection}\"\nwhen = [\"selection\", \"selection\"]\npalette = false\n"
        "[[action]]\nid = \"log\"\ntitle = \"Log\"\ninsert = \"git log {path}\"\nunknown = 1\n");
    EXPECT_EQ(document.hiddenBuiltins, (std::set<std::string>{"copy", "paste"}));
    ASSERT_EQ(document.actions.size(), 2u);
    const UserAction& search = document.actions[0];
    EXPECT_EQ(search.title, "Search");
    EXPECT_EQ(search.kind, UserAction::Kind::open);
    EXPECT_EQ(search.when, (std::set{ActionContext::selection}));
    // The input does not mention menu, so this checks its default; palette was switched off
    // explicitly.
    EXPECT_TRUE(search.menu);
    EXPECT_FALSE(search.palette);
    EXPECT_EQ(document.actions[1].text, "git log {path}");
    // The URL check runs on the template, so a placeholder still in the query must not make it
    // fail.
    EXPECT_NO_THROW(
        UserActionsDocument::parse(action("a", "open = \"https://example.com/?q={selection}\"")));
}

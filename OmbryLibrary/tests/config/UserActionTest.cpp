/*
 * Checks how a user action turns its text template into a final string and when it may be offered.
 * Helpers build an insert or open action and an environment with contexts and an optional
 * selection. The text is then resolved with shell quoting for insertions or percent-encoding for
 * URLs, and an empty optional means that the action cannot run.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/config/UserAction.h"

using OmbryLibrary::ActionContext;
using OmbryLibrary::ActionEnvironment;
using OmbryLibrary::UserAction;

namespace {

UserAction insertion(const std::string& text, std::set<ActionContext> when = {}) {
    UserAction action;
    action.id = "a";
    action.title = "A";
    action.kind = UserAction::Kind::insert;
    action.text = text;
    action.when = std::move(when);
    return action;
}

// The URL template travels in the same text field as an insertion; only the kind tells them apart.
UserAction opening(const std::string& url, std::set<ActionContext> when = {}) {
    UserAction action = insertion(url, std::move(when));
    action.kind = UserAction::Kind::open;
    return action;
}

// The selection context is added only with a value, so the context set and the stored value agree.
ActionEnvironment atPromptWith(std::optional<std::string> selection) {
    ActionEnvironment environment;
    environment.contexts = {ActionContext::atPrompt, ActionContext::local};
    if (selection) environment.contexts.insert(ActionContext::selection);
    environment.selection = std::move(selection);
    return environment;
}

}  // namespace

TEST(UserActionTest, InsertionQuotesValuesForTheShell) {
    // Quotes are added only when needed: foo.txt stays bare. An apostrophe closes the quotes, is
    // escaped and opens them again, so it's becomes 'it'\''s'. Missing, empty, multi-line or
    // over-long values (4097 characters) give no text at all. Substitution runs once, so a
    // selection that reads {cwd} is not expanded again, and unknown placeholders stay as written.
    const struct {
        std::string text;
        std::optional<std::string> selection;
        std::optional<std::string> expected;
    } cases[] = {
        {"rg {selection}", "a b", "rg 'a b'"},
        {"rg {selection}", "it's", "rg 'it'\\''s'"},
        {"rg {selection}", "foo.txt", "rg foo.txt"},
        {"rg {selection}", std::nullopt, std::nullopt},
        {"rg {selection}", "", std::nullopt},
        {"rg {selection}", "a\nb", std::nullopt},
        {"rg {selection}", "a\tb", "rg 'a\tb'"},
        {"rg {selection}", std::string(4097, 'x'), std::nullopt},
        {"echo {other} {} {selection", "x", "echo {other} {} {selection"},
        {"echo {selection}{selection}", "{cwd}", "echo '{cwd}''{cwd}'"},
        {"echo \x01", "x", std::nullopt},
    };
    for (const auto& each : cases)
        EXPECT_EQ(insertion(each.text).resolvedText(atPromptWith(each.selection)), each.expected)
            << each.text;
}

TEST(UserActionTest, OpeningPercentEncodesAndChecksTheURL) {
    ActionEnvironment environment = atPromptWith("a b&c");
    EXPECT_EQ(opening("https://example.com/?q={selection}").resolvedText(environment),
              "https://example.com/?q=a%20b%26c");
    // Letters outside ASCII and the tilde are kept, while the slash becomes %2F and so cannot add
    // a path part.
    environment.selection = "café/ü~";
    EXPECT_EQ(opening("mailto:{selection}").resolvedText(environment), "mailto:café%2Fü~");
    // Here the value supplies the whole URL, so checking the template alone would not be enough.
    environment.link = "file:///etc";
    EXPECT_EQ(opening("{link}").resolvedText(environment), std::nullopt);

    // The scheme is compared without regard to case, must start with a letter and may not hold a
    // space or underscore. App schemes such as vscode are allowed.
    const struct {
        const char* url;
        bool allowed;
    } urls[] = {{"https://x", true},  {"mailto:a@b", true},    {"vscode://open", true},
                {"FILE:///x", false}, {"javascript:x", false}, {"data:x", false},
                {"ftp://x", false},   {"smb://x", false},      {"no-scheme", false},
                {"1http://x", false}, {"a b:c", false},        {"ht_tp://x", false}};
    for (const auto& each : urls)
        EXPECT_EQ(UserAction::isAllowedURL(each.url), each.allowed) << each.url;
}

TEST(UserActionTest, AvailabilityNeedsContextsAndAPromptForInsertion) {
    // A selection but no prompt: an insertion has nowhere to go, while opening a URL does not need
    // one.
    ActionEnvironment noPrompt;
    noPrompt.contexts = {ActionContext::selection, ActionContext::local};
    noPrompt.selection = "x";
    EXPECT_FALSE(insertion("ls").isAvailable(noPrompt));
    EXPECT_TRUE(opening("https://x/{selection}").isAvailable(noPrompt));
    EXPECT_TRUE(insertion("ls").isAvailable(atPromptWith(std::nullopt)));
    EXPECT_FALSE(insertion("ls", {ActionContext::ssh}).isAvailable(atPromptWith(std::nullopt)));
    // An unfilled placeholder makes the action unavailable even though its context set is empty.
    EXPECT_FALSE(insertion("ls {selection}").isAvailable(atPromptWith(std::nullopt)));
    EXPECT_TRUE(
        insertion("ls {selection}", {ActionContext::selection}).isAvailable(atPromptWith("x")));
}

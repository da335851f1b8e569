/*
 * Checks when a host profile counts as valid, by the list of messages validationMessages()
 * returns: an empty list means the profile passes, and otherwise the messages name the faults in a
 * fixed order. Most tests walk a table of cases, each starting from a profile that is valid but
 * for the value under test, so an unexpected message can be traced to that value. The checks
 * behind the messages, for jump hosts, port forwards and name characters, are also called
 * directly. The badge, colour and production flag derived from an environment have a table of
 * their own.
 */
#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/NameCharacters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;

namespace {

using Messages = std::vector<std::string>;

// Only the destination is set; the rest keeps its defaults, which Defaults shows to produce no
// messages.
HostProfile profileOf(std::string destination) {
    HostProfile profile;
    profile.destination = std::move(destination);
    return profile;
}

// The other tests count messages from this baseline, so a default that failed validation would
// break them too.
TEST(HostProfile, Defaults) {
    const HostProfile profile = profileOf("db1");
    EXPECT_EQ(profile.id(), "db1");
    EXPECT_EQ(profile.environment, HostEnvironment::none());
    EXPECT_EQ(profile.transport, HostProfile::Transport::ssh);
    EXPECT_EQ(profile.persistence, HostProfile::Persistence::none);
    EXPECT_EQ(profile.tmuxSession, "ombry");
    EXPECT_TRUE(profile.remoteIntegration);
    EXPECT_TRUE(profile.autoReconnect);
    EXPECT_TRUE(profile.tags.empty() && profile.jumps.empty() && profile.forwards.empty());
    // Optionals convert to bool by presence, not by value, so even a port of 0 would count as set
    // here.
    EXPECT_FALSE(profile.displayName || profile.group || profile.port || profile.agentSocket || profile.notes ||
                 profile.lastConnected);
    EXPECT_TRUE(profile.validationMessages().empty());
}

// Two profiles that differ only in when they were last used are unequal, so a comparison notices a
// new connection as well as an edit.
TEST(HostProfile, EqualityCoversLastConnected) {
    HostProfile a = profileOf("db1");
    HostProfile b = a;
    b.lastConnected = HostProfile::Date{} + std::chrono::seconds(1);
    EXPECT_NE(a, b);
    b.lastConnected.reset();
    EXPECT_EQ(a, b);
}

TEST(HostProfile, DestinationAndPortMessages) {
    struct Case {
        std::string destination;
        std::optional<std::int64_t> port;
        Messages messages;
    };
    const std::string portMessage = "Port must be between 1 and 65535.";
    // The port is a signed 64-bit value, so 65536 and -22 reach validation unwrapped. No port at
    // all is valid. A destination with a leading dash is refused because ssh would read it as an
    // option. The last case fails twice and lists the destination first.
    const Case cases[] = {
        {"db1", 1, {}},
        {"db1", 65535, {}},
        {"db1", 0, {portMessage}},
        {"db1", 65536, {portMessage}},
        {"db1", -22, {portMessage}},
        {"-oProxyCommand=x", std::nullopt, {"Destination \"-oProxyCommand=x\" is not a valid host or alias."}},
        {"a b", 0, {"Destination \"a b\" is not a valid host or alias.", portMessage}},
    };
    for (const auto& c : cases) {
        HostProfile profile = profileOf(c.destination);
        profile.port = c.port;
        EXPECT_EQ(profile.validationMessages(), c.messages) << c.destination;
    }
}

TEST(HostProfile, JumpHosts) {
    struct Case {
        std::string jump;
        bool valid;
    };
    // A jump is a single host with an optional user and port; a comma is refused because ssh uses
    // it to separate several jumps. Leading zeros are harmless, so 00022 passes as 22. The
    // twenty-digit port does not fit in 64 bits, so parsing has to refuse overflow instead of
    // wrapping into range.
    const Case cases[] = {
        {"bastion", true},
        {"admin@bastion:2222", true},
        {"bastion:22", true},
        {"10.0.0.1:1", true},
        {"bastion:65535", true},
        {"bastion:00022", true},
        {"a,b", false},
        {"[::1]:22", false},
        {"bastion:22 -oProxyCommand=x", false},
        {"bastion:-oProxyCommand=x", false},
        {"bastion:22,evil", false},
        {"bastion:", false},
        {":bastion", false},
        {"bastion:0", false},
        {"bastion:65536", false},
        {"bastion:99999999999999999999", false},
        {"bastion:2x", false},
        {"bastion:22:33", false},
        {"bastion 22", false},
        {"bastion:\"22\"", false},
        {"\"bastion\"", false},
        {"-J", false},
        {"@bastion", false},
        {"a@b@c", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HostProfile::isValidJump(c.jump), c.valid) << c.jump;

    HostProfile profile = profileOf("db1");
    // One message comes for each bad jump, in list order, and the valid first entry adds none.
    profile.jumps = {"bastion", "bastion:22 -oProxyCommand=x", "a,b"};
    EXPECT_EQ(profile.validationMessages(),
              (Messages{"Jump host \"bastion:22 -oProxyCommand=x\" is not valid.", "Jump host \"a,b\" is not valid."}));
}

TEST(HostProfile, Forwards) {
    using Kind = PortForward::Kind;
    struct Case {
        Kind kind;
        std::string spec;
        bool valid;
    };
    // How many parts a spec needs depends on its kind: 8080:80 is too short for a local forward,
    // while a dynamic one takes a port or host:port. The dynamic port must lie in 1 to 65535, but
    // the local case with 297 digits passes, so there the shape is checked and not the port's
    // range. The length limit is inclusive: 297 + 3 = 300 passes and 298 + 3 = 301 fails.
    const Case cases[] = {
        {Kind::local, "8080:localhost:80", true},
        {Kind::local, "127.0.0.1:8080:db:5432", true},
        {Kind::local, "8080", false},
        {Kind::local, "8080:80", false},
        {Kind::remote, "/tmp/a.sock:/tmp/b.sock", true},
        {Kind::remote, "/run/only.sock", true},
        {Kind::dynamic, "1080", true},
        {Kind::dynamic, "localhost:1080", true},
        {Kind::dynamic, "001080", true},
        {Kind::dynamic, "1080:", false},
        {Kind::dynamic, "0", false},
        {Kind::dynamic, "65536", false},
        {Kind::dynamic, "a:b:1080", false},
        {Kind::local, "-8080:localhost:80", false},
        {Kind::local, "8080:local host:80", false},
        {Kind::local, "", false},
        {Kind::local, "[::1]:8080:db:80", true},
        {Kind::local, std::string(298, '1') + ":a:", false},  // 301 characters
        {Kind::local, std::string(297, '1') + ":a:", true},   // 300 characters
        {Kind::local, "8080:d\xC3\xA9v:80", false},
    };
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    for (const auto& c : cases) EXPECT_EQ((PortForward{c.kind, c.spec, true}.isValid()), c.valid) << c.spec;

    HostProfile profile = profileOf("db1");
    // The valid forward in the middle adds no message, and the others are named by their ssh flag,
    // -D for dynamic and -R for remote.
    profile.forwards = {{Kind::dynamic, "0", false}, {Kind::local, "8080:localhost:80", true}, {Kind::remote, "x", true}};
    EXPECT_EQ(profile.validationMessages(),
              (Messages{"Forward -D 0 is not valid.", "Forward -R x is not valid."}))
        << "a disabled forward is still validated";
    // The id begins with the kind, so one spec used for both a local and a remote forward gives
    // two different ids.
    EXPECT_EQ((PortForward{Kind::local, "8080:localhost:80", true}.id()), "local:8080:localhost:80");
    EXPECT_EQ((PortForward{Kind::local, "8080:localhost:80", true}.summary()), "-L 8080:localhost:80");
}

TEST(HostProfile, TmuxSessionAndAgentSocket) {
    const std::string tmuxMessage = "tmux session name may use letters, digits, - and _ only.";
    const std::string socketMessage = "Agent socket must be an absolute path.";
    struct Case {
        std::string tmuxSession;
        std::optional<std::string> agentSocket;
        Messages messages;
    };
    // Session names run from 1 to 64 characters. A dot is refused; tmux itself uses it to separate
    // window from pane in a target. The socket must start with / or ~/, so ~agent fails, and an
    // empty string fails where an unset one passes. The explicit length 8 keeps the NUL inside the
    // path; without it the string would end at /tmp/a.
    const Case cases[] = {
        {std::string(64, 's'), "~/.ssh/agent.sock", {}},
        {"work_1-a", "/tmp/agent", {}},
        {"", std::nullopt, {tmuxMessage}},
        {std::string(65, 's'), std::nullopt, {tmuxMessage}},
        {"dev.session", std::nullopt, {tmuxMessage}},
        {"dev session", std::nullopt, {tmuxMessage}},
        {"ombry", "agent.sock", {socketMessage}},
        {"ombry", "", {socketMessage}},
        {"ombry", "~agent", {socketMessage}},
        {"ombry", std::string("/tmp/a\0b", 8), {socketMessage}},
        {"x y", "rel", {tmuxMessage, socketMessage}},
    };
    for (const auto& c : cases) {
        HostProfile profile = profileOf("db1");
        profile.tmuxSession = c.tmuxSession;
        profile.agentSocket = c.agentSocket;
        EXPECT_EQ(profile.validationMessages(), c.messages) << c.tmuxSession;
    }
}

// The host's name and its badge's label are refused while they hold characters that would show
// as blanks or turn the text around; names that show as themselves pass.
TEST(HostProfile, NamesAndLabelsThatDoNotShowAsThemselves) {
    // Context decides for U+FE0F: alone it shows nothing and is refused, but after the heart it
    // selects how that is drawn and passes. Right-to-left letters pass, while the controls that
    // force a direction, such as U+202E, do not. A trailing plain space is accepted.
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"\u3164\u3164", true},  {"web\u2800", true},    {"a\u034Fb", true},
        {"\uFE0F", true},         {"\u115Fdb", true},     {"db\u202E1", true},
        {"\u2066db\u2069", true}, {"two\u2028lines", true}, {"db\u200B1", true},
        {"Prod DB", false},       {"web ", false},        {"\u2764\uFE0F home", false},
        {"\u05E9\u05E8\u05EA", false}, {"caf\u00E9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Name and label are tried on separate profiles, so each has to raise its own single
        // message.
        HostProfile named = profileOf("db1");
        named.displayName = c.text;
        EXPECT_EQ(named.validationMessages().size(), c.refused ? 1u : 0u);
        HostProfile labelled = profileOf("db1");
        labelled.environment = HostEnvironment::custom(c.text, "#00FF00");
        const auto messages = labelled.validationMessages();
        // Stops the test on a wrong count, since messages[0] below would read past the end of an
        // empty vector.
        ASSERT_EQ(messages.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_TRUE(messages[0].starts_with("Label \u201C")) << messages[0];
        }
    }
}

// Breaks eight fields at once. The name and the label are set last yet reported second and third,
// so the order comes from the validation and not from the assignments.
TEST(HostProfile, MessagesComeInFieldOrder) {
    HostProfile profile = profileOf("");
    profile.port = 0;
    profile.jumps = {"a,b"};
    profile.forwards = {{PortForward::Kind::dynamic, "0", true}};
    profile.tmuxSession = "";
    profile.agentSocket = "x";
    profile.displayName = "db\u2800";
    profile.environment = HostEnvironment::custom("\u202Eprod", "#FF0000");
    // Each hidden character is replaced by its bracketed code point. Printed raw, U+2800 would
    // look like a blank and U+202E would reverse the message text after it.
    EXPECT_EQ(profile.validationMessages(),
              (Messages{"Destination \"\" is not a valid host or alias.",
                        "Name \u201Cdb\u27E6U+2800\u27E7\u201D holds characters that do not show as themselves "
                        "(marked \u27E6U+\u2026\u27E7 here). Remove them.",
                        "Label \u201C\u27E6U+202E\u27E7prod\u201D holds characters that do not show as themselves "
                        "(marked \u27E6U+\u2026\u27E7 here). Remove them.",
                        "Port must be between 1 and 65535.",
                        "Jump host \"a,b\" is not valid.", "Forward -D 0 is not valid.",
                        "tmux session name may use letters, digits, - and _ only.",
                        "Agent socket must be an absolute path."}));
}

TEST(HostEnvironment, BadgeColourAndProduction) {
    struct Case {
        HostEnvironment environment;
        std::optional<std::string> badge;
        std::optional<std::string> color;
        bool production;
    };
    // The badge is the label in upper case, cut to twelve user-perceived characters:
    // production-east becomes PRODUCTION-E. In the last case the two accented letters leave room
    // for ten more, which makes 14 code points and 16 bytes, so neither of those may be what is
    // counted. A colour may have one leading # and needs exactly six hex digits; anything else
    // gives none. Literals are split after some escapes because a following e would be read as
    // another hex digit.
    const Case cases[] = {
        {HostEnvironment::none(), std::nullopt, std::nullopt, false},
        {HostEnvironment::development(), "DEV", "34C759", false},
        {HostEnvironment::staging(), "STAGING", "FF9F0A", false},
        {HostEnvironment::production(), "PROD", "FF3B30", true},
        {HostEnvironment::custom("production-east", "#34c759"), "PRODUCTION-E", "34C759", true},
        {HostEnvironment::custom("Prod", "34C75"), "PROD", std::nullopt, true},
        {HostEnvironment::custom("staging", "#GGGGGG"), "STAGING", std::nullopt, false},
        {HostEnvironment::custom("", "##34C759"), std::nullopt, std::nullopt, false},
        {HostEnvironment::custom("stra\xC3\x9F" "e", "abcdef"), "STRASSE", "ABCDEF", false},
        // Twelve user-perceived characters, the accents combining.
        {HostEnvironment::custom("e\xCC\x81" "e\xCC\x81" "abcdefghijklm", "000000"),
         "E\xCC\x81" "E\xCC\x81" "ABCDEFGHIJ", "000000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.environment.badge(), c.badge) << c.environment.label();
        EXPECT_EQ(c.environment.colorHex(), c.color) << c.environment.label();
        EXPECT_EQ(c.environment.isProduction(), c.production) << c.environment.label();
    }
    // The hex pairs 34, C7 and 59 are 52, 199 and 89, each scaled to the range 0 to 1 by dividing
    // by 255.
    const auto rgb = HostEnvironment::development().rgb();
    ASSERT_TRUE(rgb);
    EXPECT_DOUBLE_EQ((*rgb)[0], 52.0 / 255);
    EXPECT_DOUBLE_EQ((*rgb)[1], 199.0 / 255);
    EXPECT_DOUBLE_EQ((*rgb)[2], 89.0 / 255);
    EXPECT_FALSE(HostEnvironment::custom("x", "nope").rgb());
    // colorHex() normalises both spellings to 34C759, so equal display does not imply equal
    // environments.
    EXPECT_NE(HostEnvironment::custom("x", "#34c759"), HostEnvironment::custom("x", "34C759"))
        << "the colour compares as typed";
}

TEST(NameCharacters, NamesAndFileNames) {
    using OmbryLibrary::containsInvalidFileNameCharacter;
    using OmbryLibrary::containsInvalidNameCharacter;
    // Names are limited to ASCII letters, digits, - and _, the same set the tmux message
    // describes, so é is refused here though file names allow it.
    EXPECT_FALSE(containsInvalidNameCharacter("work_1-A"));
    EXPECT_TRUE(containsInvalidNameCharacter("dev.session"));
    EXPECT_TRUE(containsInvalidNameCharacter("caf\xC3\xA9"));

    // An empty name holds no bad character, so a caller that needs a non-empty name has to check
    // that separately.
    EXPECT_FALSE(containsInvalidFileNameCharacter(""));
    EXPECT_FALSE(containsInvalidFileNameCharacter("notes.txt"));
    EXPECT_FALSE(containsInvalidFileNameCharacter("  caf\xC3\xA9 \xD0\xB4"));
    EXPECT_TRUE(containsInvalidFileNameCharacter("a/b"));
    EXPECT_TRUE(containsInvalidFileNameCharacter("a\\b"));
    EXPECT_TRUE(containsInvalidFileNameCharacter("/"));
    // The length 5 keeps the trailing NUL, which the string would otherwise lose.
    EXPECT_TRUE(containsInvalidFileNameCharacter(std::string("name\0", 5)));
    // A slash still counts when a combining mark follows it, so the search must not treat the two
    // as one different character. The look-alikes below are separate code points and pass.
    EXPECT_TRUE(containsInvalidFileNameCharacter("/\xCC\x81")) << "a solidus with a combining mark";
    EXPECT_FALSE(containsInvalidFileNameCharacter("a\xEF\xBC\x8F" "b")) << "fullwidth solidus";
    EXPECT_FALSE(containsInvalidFileNameCharacter("a\xE2\x88\x95" "b")) << "division slash";
}

}  // namespace

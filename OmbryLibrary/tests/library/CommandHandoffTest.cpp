// The rules for commands that enter from outside, in the order they are tested.
#include <gtest/gtest.h>

#include "OmbryLibrary/library/CommandHandoff.h"

namespace OmbryLibrary {
namespace {

using Case = CommandHandoff::Failure::Case;

// Outer spaces are kept, not trimmed. The direction marks U+200E and U+200F pass, while the
// embedding and isolate controls in the next test are refused.
TEST(CommandHandoff, ReturnsTheCommandUnchanged) {
    EXPECT_EQ(CommandHandoff::validated("  ls -la  "), "  ls -la  ");
    EXPECT_EQ(CommandHandoff::validated("echo \u200e\u200f"), "echo \u200e\u200f");
}

TEST(CommandHandoff, RefusesInOrder) {
    // Several commands break more than one rule, and the expected case is the one tested first.
    // The order is invalid, tooLong, controls, secret: a TAB before 4096 letters is 4097 long and
    // reports tooLong, not controls, and a key assignment with a line feed reports controls, not
    // secret. Text of nothing but blanks is invalid even when it holds a TAB, and so are bytes
    // that are not UTF-8.
    const struct {
        std::string command;
        Case expected;
    } cases[] = {
        {"", Case::invalid},
        {" \t\u00a0\u3000", Case::invalid},
        {"ls \xff", Case::invalid},
        {"\t" + std::string(4096, 'x'), Case::tooLong},
        {std::string(4096, 'x') + "\n", Case::tooLong},
        {"ls\n", Case::controls},
        {"ls\r", Case::controls},
        {"ls\x7f", Case::controls},
        {"ls \u0085", Case::controls},
        {"ls \u2028", Case::controls},
        {"ls \u202a", Case::controls},
        {"ls \u2069", Case::controls},
        {"export AWS_SECRET_ACCESS_KEY=abcd\n", Case::controls},
        {"export AWS_SECRET_ACCESS_KEY=abcd", Case::secret},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE records the failure without throwing, so the loop goes on to the next case.
        // An exception of another type is not caught here and fails the test.
        try {
            (void)CommandHandoff::validated(c.command);
            ADD_FAILURE() << "accepted: " << c.command;
        } catch (const CommandHandoff::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected) << c.command;
        }
    }
    // The limit is inclusive: 4096 passes, 4097 does not.
    EXPECT_EQ(CommandHandoff::validated(std::string(4096, 'x')).size(), 4096u);
}

using Route = CommandHandoff::Route;

// Throws CommandHandoff::Failure when the URL is refused, so it serves the cases that must be
// accepted.
std::string handedOff(const std::string& url, Route route = Route::production) {
    return CommandHandoff(url, route).command;
}

// The scheme matches in any case and one slash after the host is allowed. Percent escapes are
// decoded in the parameter name too, so comm%61nd reads as command. A plus stays a plus and does
// not become a space, and everything after the first equals sign belongs to the value, including
// further =, ? and / characters.
TEST(CommandHandoffURL, AcceptsTheRoutesForm) {
    const struct {
        std::string url;
        Route route;
        std::string command;
    } cases[] = {
        {"ombry://run?command=ls", Route::production, "ls"},
        {"OMBRY://run?command=ls", Route::production, "ls"},
        {"ombry://run/?command=ls", Route::production, "ls"},
        {"ombry://run?command=a+b", Route::production, "a+b"},
        {"ombry://run?command=git%20status", Route::production, "git status"},
        {"ombry://run?command=%20ls%20", Route::production, " ls "},
        {"ombry://run?comm%61nd=echo%20%C3%A9", Route::production, "echo \u00e9"},
        {"ombry://run?command=a=b?c/d", Route::production, "a=b?c/d"},
        {"ombry-dev://run?command=ls", Route::development, "ls"},
        {"Ombry-Dev://run?command=pwd", Route::development, "pwd"},
    };
    for (const auto& c : cases) EXPECT_EQ(handedOff(c.url, c.route), c.command) << c.url;
    // Equality looks past the spelling of the URL: scheme case and the extra slash make no
    // difference.
    EXPECT_EQ(CommandHandoff("ombry://run?command=ls"), CommandHandoff("OMBRY://run/?command=ls"));
}

TEST(CommandHandoffURL, RefusesWithTheFirstFailingRule) {
    // One character over the command limit, in a URL that is otherwise well formed.
    const std::string longCommand = "ombry://run?command=" + std::string(4097, 'x');
    // A fragment alone makes a URL invalid, as the #top case shows. This one must report tooLong,
    // so the length of the whole URL is tested before its form.
    const std::string longURL = "ombry://run#" + std::string(16384, 'x');
    // The form comes first: the host matches by exact case, the scheme must be that of the given
    // route, and user, port, fragment or a second parameter are refused. Raw spaces and raw
    // non-ASCII bytes are invalid, as are broken escapes and escapes that do not decode to UTF-8,
    // such as a lone %C3. The remaining rules see the decoded command: %0A counts as a line feed,
    // %E2%80%AE as U+202E, and a secret is found behind %20 and %22.
    const struct {
        std::string url;
        Route route;
        Case expected;
    } cases[] = {
        {"ombry://RUN?command=ls", Route::production, Case::invalid},
        {"ombry://run/x?command=ls", Route::production, Case::invalid},
        {"ombry://run?command=ls&command=pwd", Route::production, Case::invalid},
        {"ombry://run?command=ls&x=1", Route::production, Case::invalid},
        {"ombry://run", Route::production, Case::invalid},
        {"ombry://run?", Route::production, Case::invalid},
        {"ombry://run?command", Route::production, Case::invalid},
        {"ombry://run?command=", Route::production, Case::invalid},
        {"ombry://run?command=%20%20", Route::production, Case::invalid},
        {"ombry://run?cmd=ls", Route::production, Case::invalid},
        {"ombry://user@run?command=ls", Route::production, Case::invalid},
        {"ombry://user:pw@run?command=ls", Route::production, Case::invalid},
        {"ombry://run:22?command=ls", Route::production, Case::invalid},
        {"ombry://run?command=ls#top", Route::production, Case::invalid},
        {"ombry:run?command=ls", Route::production, Case::invalid},
        {"ombry-dev://run?command=ls", Route::production, Case::invalid},
        {"ombry://run?command=ls", Route::development, Case::invalid},
        {"https://run?command=ls", Route::production, Case::invalid},
        {"://run?command=ls", Route::production, Case::invalid},
        {"om bry://run?command=ls", Route::production, Case::invalid},
        {"ombry://run?command=ls -l", Route::production, Case::invalid},
        {"ombry://run?command=%", Route::production, Case::invalid},
        {"ombry://run?command=%4", Route::production, Case::invalid},
        {"ombry://run?command=%zz", Route::production, Case::invalid},
        {"ombry://run?command=%FF%FE", Route::production, Case::invalid},
        {"ombry://run?command=%C3", Route::production, Case::invalid},
        {"ombry://run?command=\xc3\xa9", Route::production, Case::invalid},
        {"ombry://run?command=ls%0Apwd", Route::production, Case::controls},
        {"ombry://run?command=ls%09-l", Route::production, Case::controls},
        {"ombry://run?command=ls%00", Route::production, Case::controls},
        {"ombry://run?command=echo%20%E2%80%AEtxt", Route::production, Case::controls},
        {longCommand, Route::production, Case::tooLong},
        {longURL, Route::production, Case::tooLong},
        {"ombry://run?command=curl%20-H%20%22Authorization:%20Bearer%20"
         "abcdefghijklmnopqrstuvwxyz0123456789%22",
         Route::production, Case::secret},
        {"ombry://run?command=mysql%20--password=hunter2secret", Route::production, Case::secret},
    };
    for (const auto& c : cases) {
        try {
            (void)CommandHandoff(c.url, c.route);
            ADD_FAILURE() << "accepted: " << c.url;
        } catch (const CommandHandoff::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected) << c.url;
        }
    }
    // The limit applies to the command, not the URL, which is 4116 characters long here.
    EXPECT_EQ(handedOff("ombry://run?command=" + std::string(4096, 'x')).size(), 4096u);
}

TEST(CommandHandoffURL, RoutesAndTexts) {
    EXPECT_EQ(CommandHandoff::rawValue(Route::production), "ombry");
    EXPECT_EQ(CommandHandoff::rawValue(Route::development), "ombry-dev");
    EXPECT_EQ(CommandHandoff::routeFromRawValue("ombry-dev"), Route::development);
    // Raw values match by exact case, unlike the scheme inside a URL.
    EXPECT_EQ(CommandHandoff::routeFromRawValue("OMBRY"), std::nullopt);
    EXPECT_EQ(CommandHandoff::routeForBundleIdentifier("com.vareklab.ombry"), Route::production);
    EXPECT_EQ(CommandHandoff::routeForBundleIdentifier("com.vareklab.ombry.dev"),
              Route::development);
    // An unknown identifier gives no route; it does not fall back to production.
    EXPECT_EQ(CommandHandoff::routeForBundleIdentifier("com.vareklab.ombry.qa"), std::nullopt);
    EXPECT_EQ(CommandHandoff::expectedFormText(Route::development),
              "Expected ombry-dev://run?command=<percent-encoded command>, with one command "
              "parameter.");
    // A failure built without a route carries the production text. EXPECT_STREQ compares the
    // characters, where EXPECT_EQ would compare the two pointers.
    EXPECT_STREQ(CommandHandoff::Failure(Case::invalid).what(),
                 CommandHandoff::expectedFormText(Route::production).c_str());
}

TEST(CommandHandoffURL, HostileBytesNeverCrash) {
    std::string url = "ombry://run?command=";
    // Mixes URL delimiters, an incomplete escape, a zero byte and pieces of UTF-8 sequences.
    static constexpr char bytes[] = "%0aA&=#?/@:+\xff\x00\xc3\xe2\x80\xae ";
    // The length is passed because the bytes include a zero, at which a string built from the
    // pointer alone would stop. The -1 drops just the closing terminator.
    const std::string alphabet(bytes, sizeof bytes - 1);
    for (std::size_t round = 0; round < 4000; ++round) {
        // The sequence is fixed, so a failure repeats on the next run. With 19 bytes to choose
        // from, 7919 steps by 15: the positions go 0, 15, 11, 7 and reach all 19 in every 19
        // rounds.
        url.push_back(alphabet[(round * 7919) % alphabet.size()]);
        try {
            (void)CommandHandoff(url);
            (void)CommandHandoff(url.substr(round % url.size()));
        } catch (const CommandHandoff::Failure&) {
        }
    }
    // Nothing is compared: the test passes by getting here, with Failure as the one exception type
    // the loop lets go by.
    SUCCEED();
}

}  // namespace
}  // namespace OmbryLibrary

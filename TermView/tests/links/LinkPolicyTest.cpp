/*
 * Runs a table of link texts through decide with a fixed machine name and checks each answer: no
 * decision for a text that is no link, otherwise one whose confirmation flag, scheme and parsed
 * URL agree with the row.
 */
#include <gtest/gtest.h>

#include "TermView/links/LinkPolicy.h"

// Which link texts open at once, which ask first, and which are no link at all.
namespace {

using TermView::LinkPolicy::decide;

struct Case {
    const char* text;
    // -1: not a link; 0: opens at once; 1: asks first.
    int expected;
    const char* scheme;
};

TEST(LinkPolicyTest, OnlyWebAndMailSchemesAndLocalFilesOpenWithoutAsking) {
    const Case cases[] = {
        {"https://example.com/a?b=c", 0, "https"},
        {"HTTPS://EXAMPLE.COM/", 0, "https"},
        {"http://example.com", 0, "http"},
        {"mailto:someone@example.com", 0, "mailto"},
        {"ftp://example.com/file", 0, "ftp"},
        {"file:///tmp/notes.txt", 0, "file"},
        {"file://localhost/tmp/notes.txt", 0, "file"},
        {"file://workstation/tmp/notes.txt", 0, "file"},  // this machine's name
        {"file://elsewhere.example/tmp/notes.txt", 1, "file"},
        {"ssh://host.example", 1, "ssh"},
        {"javascript:alert(1)", 1, "javascript"},
        {"x-unknown-scheme:payload", 1, "x-unknown-scheme"},
        {"https://example.com/\x1b]0;title\x07", -1, ""},
        {"https://example.com/a\nb", -1, ""},
        {"https://example.com/\xc2\x9b"
         "31m",
         -1, ""},
        {"no scheme here", -1, ""},
        {"/just/a/path", -1, ""},
        {"", -1, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const auto decision = decide(QString::fromUtf8(test.text), "WorkStation");
        if (test.expected < 0) {
            EXPECT_FALSE(decision.has_value());
            continue;
        }
        // Ends the whole test at the first failing row, because the checks below dereference the
        // decision.
        ASSERT_TRUE(decision.has_value());
        EXPECT_EQ(decision->needsConfirmation, test.expected == 1);
        EXPECT_EQ(decision->scheme, test.scheme);
        EXPECT_EQ(decision->url.scheme(), test.scheme);
    }
}

}  // namespace

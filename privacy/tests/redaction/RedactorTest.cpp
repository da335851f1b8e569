#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "privacy/redaction/Redactor.h"

using TermPrivacy::Redactor;
using TermPrivacy::ScreenshotRedaction;

namespace {

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The hidden substrings of a text under a redactor.
std::vector<std::string> hidden(const Redactor& redactor, const std::string& text) {
    std::vector<std::string> parts;
    for (const auto& range : redactor.matchRanges(u16(text))) {
        parts.push_back(text.substr(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)));
    }
    return parts;
}

ScreenshotRedaction everything() {
    ScreenshotRedaction options;
    options.network = true;
    options.emails = true;
    return options;
}

TEST(Redactor, EachRuleFindsItsFormatAndLeavesNearMissesAlone) {
    const std::string jwt = "eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl";
    const std::string base64 = "QWxhZGRpbjpvcGVuIHNlc2FtZQ1234567890abcdefXYZ";
    const std::string proposal = "ombry-proposal-" + std::string(64, 'a');
    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        // 1: assignments to credential names, any case; the value only.
        {"export GITHUB_TOKEN=abc123def", {"abc123def"}},
        {"db_password: 'hunter22';", {"hunter22"}},
        {"MyApiKey = \"k-1\"", {"k-1"}},
        {"tokenizer_version 3", {}},
        // 2: password options keep the option.
        {"mysql --password=s3cr3t -u root", {"s3cr3t"}},
        {"curl --token \"tok-xyz\"", {"tok-xyz"}},
        {"ls --all", {}},
        // 3: bearer credentials of 8 or more.
        {"Authorization: Bearer abcdefgh", {"abcdefgh"}},
        {"Authorization: Bearer abcdefg", {}},
        // 4: URL passwords; user and host stay.
        {"git clone https://alice:pa55word@example.com/repo", {"pa55word"}},
        {"https://example.com:8080/path", {}},
        // 5: proposal tokens.
        {"use " + proposal + " now", {proposal}},
        {"ombry-proposal-" + std::string(63, 'a'), {}},
        // 6-10: published key formats.
        {"key sk-abcdefghijklmnop1234", {"sk-abcdefghijklmnop1234"}},
        {"key sk-short", {}},
        {"ghp_abcdefghijklmnopqrstuvwx", {"ghp_abcdefghijklmnopqrstuvwx"}},
        {"github_pat_11ABCDEFG0123456789_abcdef", {"github_pat_11ABCDEFG0123456789_abcdef"}},
        {"AKIAIOSFODNN7EXAMPLE", {"AKIAIOSFODNN7EXAMPLE"}},
        {"AKIAIOSFODNN7EXAMPLEX", {}},
        {"xoxb-1234567890-abc", {"xoxb-1234567890-abc"}},
        {"AIza" + std::string(35, 'B'), {"AIza" + std::string(35, 'B')}},
        {"AIza" + std::string(34, 'B'), {}},
        // 11: JSON Web Tokens.
        {"jwt " + jwt, {jwt}},
        {"eyJhbGc.eyJzdWIiOiIx.c2lnbmF0dXJl", {}},
        // 12: private-key markers.
        {"-----BEGIN RSA PRIVATE KEY-----", {"-----BEGIN RSA PRIVATE KEY-----"}},
        {"-----BEGIN CERTIFICATE-----", {}},
        // 13: a whole text that is one base64-looking run.
        {"  " + base64 + "\n", {"  " + base64 + "\n"}},
        {"value " + base64, {}},
        {std::string(45, 'a'), {}},
    };
    const Redactor* secrets = Redactor::secretsOnly();
    ASSERT_NE(secrets, nullptr);
    EXPECT_EQ(secrets->ruleCount(), 13u);
    EXPECT_TRUE(secrets->redactsKeyBlocks());
    for (const auto& c : cases) EXPECT_EQ(hidden(*secrets, c.text), c.expected) << c.text;
}

TEST(Redactor, NetworkEmailAndWordRules) {
    const auto redactor = Redactor::make(everything());
    ASSERT_TRUE(redactor.has_value());
    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"ping 192.168.1.254 now", {"192.168.1.254"}},
        {"version 256.1.1.1", {}},
        {"ether 00:1a:2B:3c:4d:5e", {"00:1a:2B:3c:4d:5e"}},
        {"addr fe80::1ff:fe23:4567:890a", {"fe80::1ff:fe23:4567:890a"}},
        {"2001:0db8:0000:0000:0000:ff00:0042:8329", {"2001:0db8:0000:0000:0000:ff00:0042:8329"}},
        {"x::1", {}},
        {"::", {}},
        {"a ::1 b", {"::1"}},
        {"mail bob.smith+tag@example.co.uk", {"bob.smith+tag@example.co.uk"}},
        {"bob@localhost", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hidden(*redactor, c.text), c.expected) << c.text;

    ScreenshotRedaction words;
    words.secrets = false;
    words.identityWords = {"  alice\t", "Al", "host.local", "ALICE", "alice"};
    words.words = {"project-x"};
    const auto named = Redactor::make(words);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->ruleCount(), 1u);
    EXPECT_FALSE(named->redactsKeyBlocks());
    EXPECT_EQ(hidden(*named, "Alice on HOST.LOCAL works on project-x, Al too; malicea"),
              (std::vector<std::string>{"Alice", "HOST.LOCAL", "project-x", "alice"}));
    // A dot in a word is literal.
    EXPECT_TRUE(hidden(*named, "hostXlocal").empty());
    words.identity = false;
    EXPECT_EQ(hidden(*Redactor::make(words), "alice project-x"), std::vector<std::string>{"project-x"});
    words.words.clear();
    EXPECT_TRUE(words.isEmpty());
    EXPECT_FALSE(Redactor::make(words).has_value());
    ScreenshotRedaction off;
    off.secrets = off.identity = false;
    off.words = {"ab", " x "};
    EXPECT_FALSE(Redactor::make(off).has_value());
    EXPECT_EQ(Redactor::make(ScreenshotRedaction{})->ruleCount(), 13u);
    // The shared defaults are the default options' redactor, one object for the process.
    ASSERT_TRUE(Redactor::defaults().has_value());
    EXPECT_EQ(&Redactor::defaults(), &Redactor::defaults());
    EXPECT_EQ(Redactor::defaults()->ruleCount(), 13u);
    const std::string sample = "alice@example.org at 10.1.2.3 with TOKEN=sk-abcdefghijklmnop1234";
    EXPECT_EQ(hidden(*Redactor::defaults(), sample),
              hidden(*Redactor::make(ScreenshotRedaction{}), sample));
    EXPECT_FALSE(hidden(*Redactor::defaults(), sample).empty());
}

TEST(Redactor, PreviewMergesRangesAndHidesKeyBlocksLineForLine) {
    EXPECT_EQ(Redactor::redactedPreview("mysql --password=abc PASSWORD=def"),
              "mysql --password=[REDACTED] PASSWORD=[REDACTED]");
    // Overlapping and touching ranges become one marker.
    EXPECT_EQ(Redactor::redactedPreview("TOKEN=sk-abcdefghijklmnop1234"), "TOKEN=[REDACTED]");
    EXPECT_EQ(Redactor::redactedPreview("https://u:p@h"), "https://u:[REDACTED]@h");
    const std::string block =
        "before\n-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\nBBBB\n-----END OPENSSH PRIVATE KEY-----\nafter\r\n";
    EXPECT_EQ(Redactor::redactedPreview(block),
              "before\n[REDACTED]\n[REDACTED]\n[REDACTED]\n[REDACTED]\nafter\r\n");
    // An end line without the private-key label does not close the block; unclosed hides the rest.
    EXPECT_EQ(Redactor::redactedPreview("-----BEGIN RSA PRIVATE KEY-----\nx\n-----END RSA KEY-----\ny"),
              "[REDACTED]\n[REDACTED]\n[REDACTED]\n[REDACTED]");
    EXPECT_EQ(Redactor::redactedPreview("-----BEGIN CERTIFICATE-----\nabc"), "-----BEGIN CERTIFICATE-----\nabc");
    EXPECT_EQ(Redactor::redactedPreview("-----BEGIN EC PRIVATE KEY----- -----END EC PRIVATE KEY-----\nplain"),
              "[REDACTED]\nplain");
    // A lone base64 line is hidden whole.
    EXPECT_EQ(Redactor::redactedPreview("x\nQWxhZGRpbjpvcGVuIHNlc2FtZQ1234567890abcdefXYZ\ny"), "x\n[REDACTED]\ny");
}

TEST(Redactor, PreviewLimitsRefuseWholeTexts) {
    const std::string exact(16384, 'a');
    EXPECT_EQ(Redactor::redactedPreview(exact), exact);
    EXPECT_EQ(Redactor::redactedPreview(exact + "a"), "[content hidden: preview limit]");
    EXPECT_EQ(Redactor::redactedPreview("", 0), "[content hidden: preview limit]");
    EXPECT_EQ(Redactor::redactedPreview(""), "");
    // The limit counts UTF-16 code units: an emoji counts two.
    EXPECT_EQ(Redactor::redactedPreview("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 3), "[content hidden: preview limit]");
    EXPECT_EQ(Redactor::redactedPreview("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(Redactor::redactedPreview("TOKEN=abc", 4096), "TOKEN=[REDACTED]");
}

TEST(Redactor, ContainsSecretsLooksAtTheWholeText) {
    EXPECT_TRUE(Redactor::containsSecrets(std::string_view("export AWS_SECRET_ACCESS_KEY=abcd")));
    EXPECT_FALSE(Redactor::containsSecrets(std::string_view("ls -la /tmp")));
    EXPECT_TRUE(Redactor::containsSecrets(std::string_view("\n QWxhZGRpbjpvcGVuIHNlc2FtZQ1234567890abcdefXYZ \n")));
    EXPECT_FALSE(Redactor::containsSecrets(std::string_view("a QWxhZGRpbjpvcGVuIHNlc2FtZQ1234567890abcdefXYZ")));
    // Hostile bytes: invalid UTF-8 and control characters are examined, never crash.
    EXPECT_FALSE(Redactor::containsSecrets(std::string_view("\xff\xfe\x00\x1b[31m", 7)));
}

TEST(Redactor, CaseInsensitiveRulesFoldNonAsciiLettersToo) {
    // The Kelvin sign folds onto "k": the credential word still counts.
    const Redactor* secrets = Redactor::secretsOnly();
    const auto ranges = secrets->matchRanges(u"TO\u212AEN=abc");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (Redactor::Range{6, 3}));
    EXPECT_TRUE(secrets->matchRanges(u"TOXEN=abc").empty());
}

TEST(Redactor, MaskedPositionsCoverExactlyTheMatchedCodeUnits) {
    const Redactor* secrets = Redactor::secretsOnly();
    // "TOKEN=" then a value whose second character lies outside the basic plane (two units, one
    // cell): the cells are 0..5 for the name, 6.. for the value.
    const std::u16string text = u"TOKEN=a\U0001F600b";
    const std::vector<std::int64_t> positions = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8};
    EXPECT_EQ(secrets->maskedPositions(text, positions), (std::set<std::int64_t>{6, 7, 8}));
    // Fewer positions than code units clip the range.
    EXPECT_EQ(secrets->maskedPositions(text, std::span(positions).first(8)), (std::set<std::int64_t>{6, 7}));
    EXPECT_TRUE(secrets->maskedPositions(text, std::span(positions).first(5)).empty());
}

TEST(Redactor, KeyBlockBoundaries) {
    EXPECT_TRUE(Redactor::startsKeyBlock(u"-----BEGIN PRIVATE KEY-----"));
    EXPECT_TRUE(Redactor::startsKeyBlock(u"PRIVATE KEY----- then -----BEGIN"));
    EXPECT_FALSE(Redactor::startsKeyBlock(u"-----BEGIN PUBLIC KEY-----"));
    EXPECT_TRUE(Redactor::endsKeyBlock(u"-----END ENCRYPTED PRIVATE KEY-----"));
    EXPECT_FALSE(Redactor::endsKeyBlock(u"-----BEGIN RSA PRIVATE KEY-----"));
}

}  // namespace

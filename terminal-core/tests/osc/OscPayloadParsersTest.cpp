/*
 * Feeds OSC sequence bodies such as "9;1;250" through a test harness and checks the typed command
 * that comes back, its fields and the log lines written on the way. A refused body shows up as a
 * null command, so the limit tests pair the longest accepted input with one that is a byte longer.
 * The sequences inside one test share a harness and its log, which is why the log is cleared
 * before a check that must see just one sequence's entries. Results are read before the same
 * harness runs its next sequence. The title and UTF-8 tests need no harness and call the text
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "osc/MouseShape.h"
#include "osc/OscUtf8.h"
#include "support/OscTestCollector.h"

namespace zaririrovi {
namespace {

using testing::OscHarness;

TEST(OscHyperlink, ParamsAndUri) {
    OscHarness osc;
    const auto* plain = osc.runAs<osc::HyperlinkStart>("8;;http://example.com");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->uri, "http://example.com");
    EXPECT_FALSE(plain->id.has_value());
    // The view itself carries no terminator, so this reads one byte past its end to prove that a
    // NUL follows and the URI can also be used as a C string.
    EXPECT_EQ(plain->uri.data()[plain->uri.size()], '\0');

    EXPECT_EQ(osc.runAs<osc::HyperlinkStart>("8;id=a1;uri")->id, "a1");
    EXPECT_FALSE(osc.runAs<osc::HyperlinkStart>("8;id=;uri")->id.has_value());
    // An option without "=" ends the search: neither "x:id=a1" nor ":id=a1" yields an id. A
    // well-formed but unknown option such as "foo=1" is passed over, and the id after it is found.
    EXPECT_FALSE(osc.runAs<osc::HyperlinkStart>("8;x:id=a1;uri")->id.has_value());
    EXPECT_FALSE(osc.runAs<osc::HyperlinkStart>("8;:id=a1;uri")->id.has_value());
    // Just the first semicolon after the options separates; later ones belong to the URI.
    EXPECT_EQ(osc.runAs<osc::HyperlinkStart>("8;id=a;b;c")->uri, "b;c");

    osc.log.entries.clear();
    const auto* logged = osc.runAs<osc::HyperlinkStart>("8;id=a:foo=b;uri");
    EXPECT_EQ(logged->id, "a");
    EXPECT_TRUE(osc.log.has("osc_hyperlink", "unknown hyperlink option: 'foo'"));
    EXPECT_EQ(osc.runAs<osc::HyperlinkStart>("8;foo=1:id=a1;uri")->id, "a1");

    // With no options and no URI the sequence closes a link. An empty URI together with an id is
    // neither a start nor an end, so it is refused.
    EXPECT_NE(osc.runAs<osc::HyperlinkEnd>("8;;"), nullptr);
    EXPECT_EQ(osc.run("8;id=a1;"), nullptr);
    EXPECT_EQ(osc.run("8;nosemicolon"), nullptr);
    EXPECT_EQ(osc.run("8"), nullptr);
}

TEST(OscConEmu, SubCommands) {
    OscHarness osc;
    struct Sleep {
        const char* body;
        std::uint16_t ms;
    };
    // Two different outcomes for large numbers: 20000 and 65535 fit in 16 bits and are capped at
    // 10000, while 70000 does not fit and is treated like "2x" or an empty value, giving the
    // default of 100.
    for (const Sleep& c :
         {Sleep{"9;1;250", 250}, Sleep{"9;1;20000", 10000}, Sleep{"9;1;70000", 100},
          Sleep{"9;1;2x", 100}, Sleep{"9;1;", 100}, Sleep{"9;1;65535", 10000}}) {
        const auto* sleep = osc.runAs<osc::ConemuSleep>(c.body);
        ASSERT_NE(sleep, nullptr) << c.body;
        EXPECT_EQ(sleep->milliseconds, c.ms) << c.body;
    }
    EXPECT_EQ(osc.runAs<osc::ConemuShowMessageBox>("9;2;hi there")->text, "hi there");
    EXPECT_FALSE(osc.runAs<osc::ConemuChangeTabTitle>("9;3;")->title.has_value());
    EXPECT_EQ(osc.runAs<osc::ConemuChangeTabTitle>("9;3;tab")->title, "tab");
    EXPECT_NE(osc.runAs<osc::ConemuWaitInput>("9;5"), nullptr);
    // Bytes after the 5 are ignored here, unlike "9;1x;5" below, which becomes a notification.
    EXPECT_NE(osc.runAs<osc::ConemuWaitInput>("9;5anything"), nullptr);
    EXPECT_EQ(osc.runAs<osc::ConemuGuimacro>("9;6;m")->text, "m");
    EXPECT_EQ(osc.runAs<osc::ConemuRunProcess>("9;7;rm -rf /")->text, "rm -rf /");
    EXPECT_EQ(osc.runAs<osc::ConemuOutputEnvironmentVariable>("9;8;HOME")->text, "HOME");
    EXPECT_EQ(osc.runAs<osc::ReportPwd>("9;9;/home/u")->value, "/home/u");
    EXPECT_EQ(osc.runAs<osc::ConemuComment>("9;11;note")->text, "note");
    const auto* prompt = osc.runAs<osc::SemanticPrompt>("9;12");
    ASSERT_NE(prompt, nullptr);
    // The command has the same type and action as the semantic prompt mark "133;A", so a consumer
    // needs no separate case for it.
    EXPECT_EQ(prompt->action, SemanticPromptAction::newPrompt);
    EXPECT_TRUE(prompt->options.empty());
}

TEST(OscConEmu, XtermEmulation) {
    OscHarness osc;
    struct Case {
        const char* body;
        std::optional<bool> keyboard;
        std::optional<bool> output;
    };
    // An empty optional means "leave this setting alone": 2 and 3 change output alone, while 0 and
    // 1 set both, and no argument counts as 1. Just the first character of the argument is read,
    // so "0xyz" acts as "0".
    for (const Case& c : {Case{"9;10", true, true}, Case{"9;10;0", false, false},
                          Case{"9;10;1", true, true}, Case{"9;10;2", std::nullopt, false},
                          Case{"9;10;3", std::nullopt, true}, Case{"9;10;0xyz", false, false}}) {
        const auto* emulation = osc.runAs<osc::ConemuXtermEmulation>(c.body);
        ASSERT_NE(emulation, nullptr) << c.body;
        EXPECT_EQ(emulation->keyboard, c.keyboard) << c.body;
        EXPECT_EQ(emulation->output, c.output) << c.body;
    }
    for (const char* body : {"9;10;", "9;10;4", "9;10x"}) {
        // Adding 2 to the pointer skips "9;", so the expected notification text is everything
        // after the OSC number, including the "10".
        EXPECT_EQ(osc.runAs<osc::ShowDesktopNotification>(body)->body, body + 2) << body;
    }
}

TEST(OscConEmu, ProgressReports) {
    OscHarness osc;
    struct Case {
        const char* body;
        ProgressReportState state;
        std::optional<std::uint8_t> progress;
    };
    using S = ProgressReportState;
    // A missing number and an empty one differ for state 1: "9;4;1" reports 0, "9;4;1;" reports no
    // value. Numbers above 100 are capped as long as they parse: 18446744073709551615 is the
    // largest 64-bit value and gives 100, while the longer run of nines overflows and gives no
    // value. States 0 and 3 drop the number even when it is valid.
    const Case cases[] = {
        {"9;4;1;42", S::set, 42},
        {"9;4;1", S::set, 0},
        {"9;4;1;150", S::set, 100},
        {"9;4;1;", S::set, std::nullopt},
        {"9;4;1;abc", S::set, std::nullopt},
        {"9;4;3;50", S::indeterminate, std::nullopt},
        {"9;4;0;50", S::remove, std::nullopt},
        {"9;4;2", S::error, std::nullopt},
        {"9;4;2;7", S::error, 7},
        {"9;4;4;100", S::pause, 100},
        {"9;4;1;99999999999999999999999", S::set, std::nullopt},
        {"9;4;1;18446744073709551615", S::set, 100},
    };
    for (const Case& c : cases) {
        const auto* report = osc.runAs<osc::ConemuProgressReport>(c.body);
        ASSERT_NE(report, nullptr) << c.body;
        EXPECT_EQ(report->state, c.state) << c.body;
        EXPECT_EQ(report->progress, c.progress) << c.body;
    }
    // An unknown or absent state digit does not refuse the sequence; the text falls back to a
    // desktop notification.
    for (const char* body : {"9;4;9", "9;4;", "9;4"}) {
        EXPECT_EQ(osc.run(body)->kind(), OscCommandKind::showDesktopNotification) << body;
    }
}

TEST(OscConEmu, OtherPayloadsAreNotifications) {
    OscHarness osc;
    // These have an unknown subcommand number, lack a required argument or have a stray byte after
    // the number. The fallback keeps the whole text, so "9;6" notifies with the body "6".
    for (const char* body : {"9;hello", "9;", "9;6", "9;13;x", "9;1", "9;4x", "9;1x;5"}) {
        const auto* note = osc.runAs<osc::ShowDesktopNotification>(body);
        ASSERT_NE(note, nullptr) << body;
        EXPECT_EQ(note->title, "");
        EXPECT_EQ(note->body, body + 2);
        EXPECT_EQ(note->body.data()[note->body.size()], '\0');
    }
    // A text form without room for its NUL is dropped; other forms still work.
    EXPECT_EQ(osc.run("9;" + std::string(2048, 'x')), nullptr);
    // "1;" and 2046 zeros make 2048 bytes, the same length that was just dropped as a
    // notification. A sleep yields a number and needs no terminator, so it still succeeds.
    EXPECT_NE(osc.runAs<osc::ConemuSleep>("9;1;" + std::string(2046, '0')), nullptr);
}

TEST(OscClipboard, SelectionAndData) {
    OscHarness osc;
    // An empty selection means 'c'. The second argument is the byte that ended the sequence, BEL
    // (0x07) here and ESC (0x1B) below; the command records which, as a reply may need to end the
    // same way.
    const auto* defaulted = osc.runAs<osc::ClipboardContents>("52;;aGk=", 0x07);
    ASSERT_NE(defaulted, nullptr);
    EXPECT_EQ(defaulted->clipboard, 'c');
    EXPECT_EQ(defaulted->data, "aGk=");
    EXPECT_TRUE(defaulted->terminatedByBel);
    const auto* primary = osc.runAs<osc::ClipboardContents>("52;s;aGk=", 0x1B);
    EXPECT_EQ(primary->clipboard, 's');
    EXPECT_FALSE(primary->terminatedByBel);
    EXPECT_EQ(osc.runAs<osc::ClipboardContents>("52;p;")->data, "");
    // A selection of two letters is refused instead of being cut to its first, and the semicolon
    // before the data is required even when the data is empty.
    for (const char* body : {"52;cs;aGk=", "52;", "52;c", "52"}) {
        EXPECT_EQ(osc.run(body), nullptr) << body;
    }
}

TEST(OscClipboard, LargePayloadGrowsToTheLimit) {
    OscHarness osc;
    const std::string data(100000, 'A');
    const auto* big = osc.runAs<osc::ClipboardContents>("52;c;" + data);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->data, data);
    // The limit counts what follows "52;", so the selection and its semicolon use two of the ten
    // bytes.
    testing::CollectOptions small{.maxPayload = 10};
    EXPECT_NE(osc.run("52;c;1234567", 0x07, small), nullptr);    // 9 bytes and the NUL
    EXPECT_EQ(osc.run("52;c;12345678", 0x07, small), nullptr);   // no room for the NUL
    EXPECT_EQ(osc.run("52;c;123456789", 0x07, small), nullptr);  // over the limit
}

TEST(OscTextSizing, MetadataAndText) {
    OscHarness osc;
    const auto* plain = osc.runAs<osc::KittyTextSizing>("66;;hello");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text, "hello");
    EXPECT_EQ(plain->scale, 1);
    const auto* sized = osc.runAs<osc::KittyTextSizing>("66;s=2:w=3:n=15:d=1:v=2:h=1;hi");
    EXPECT_EQ(sized->scale, 2);
    EXPECT_EQ(sized->width, 3);
    EXPECT_EQ(sized->numerator, 15);
    EXPECT_EQ(sized->denominator, 1);
    EXPECT_EQ(sized->verticalAlignment, 2);
    EXPECT_EQ(sized->horizontalAlignment, 1);
    // The value ends at a second "=", so "2=5" is read as 2.
    EXPECT_EQ(osc.runAs<osc::KittyTextSizing>("66;s=2=5;x")->scale, 2);

    struct Case {
        const char* body;
        const char* line;
    };
    // Bad metadata never loses the text: each row still yields a command and logs one line. The
    // value is checked before the key, which is why "q=99" complains about the value and "q=1"
    // about the key. A trailing colon leaves an empty option, reported as a bad key.
    const Case logged[] = {
        {"66;s=0;x", "invalid value for key 's': error.InvalidValue"},
        {"66;s=8;x", "invalid value for key 's': error.InvalidValue"},
        {"66;v=3;x", "invalid value for key 'v': error.InvalidValue"},
        {"66;n=16;x", "invalid value for key 'n': error.InvalidValue"},
        {"66;q=99;x", "invalid value for key 'q': error.InvalidValue"},
        {"66;s=;x", "invalid value for key 's': error.InvalidValue"},
        {"66;q=1;x", "unknown key: 'q'"},
        {"66;s;x", "missing value"},
        {"66;ss=1;x", "key must be a single character"},
        {"66;s=2:;x", "key must be a single character"},
    };
    for (const Case& c : logged) {
        osc.log.entries.clear();
        const auto* command = osc.runAs<osc::KittyTextSizing>(c.body);
        ASSERT_NE(command, nullptr) << c.body;
        EXPECT_TRUE(osc.log.has("kitty_text_sizing", c.line)) << c.body;
        EXPECT_EQ(osc.log.entries.size(), 1u) << c.body;
    }
    // A rejected value leaves the field at its default of 1; it is not clamped to the nearest
    // legal scale.
    EXPECT_EQ(osc.runAs<osc::KittyTextSizing>("66;s=8;x")->scale, 1);

    EXPECT_EQ(osc.run("66;nosemicolon"), nullptr);
    EXPECT_TRUE(osc.log.has("kitty_text_sizing", "missing semicolon before payload"));
    // The 4096-byte limit applies to the text alone, without the metadata and its semicolon.
    EXPECT_NE(osc.run("66;;" + std::string(4096, 'a')), nullptr);
    EXPECT_EQ(osc.run("66;;" + std::string(4097, 'a')), nullptr);
    EXPECT_TRUE(osc.log.has("kitty_text_sizing", "payload is too long"));
    // ESC, BEL, DEL, the C1 control U+0085 in its two-byte form, and an overlong NUL: control
    // characters and malformed UTF-8 both refuse the command.
    for (const char* text : {"a\x1b", "a\x07", "a\x7f", "a\xc2\x85", "a\xc0\x80"}) {
        EXPECT_EQ(osc.run(std::string("66;;") + text), nullptr) << text;
    }
}

TEST(OscHierarchicalContext, StartAndEnd) {
    OscHarness osc;
    const auto* start = osc.runAs<osc::HierarchicalContext>("3008;start=build-42");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, HierarchicalContextKind::start);
    EXPECT_EQ(start->id, "build-42");
    EXPECT_EQ(start->rest, "");
    const auto* end = osc.runAs<osc::HierarchicalContext>("3008;end=build-42;exit=0");
    EXPECT_EQ(end->kind, HierarchicalContextKind::end);
    EXPECT_EQ(end->rest, "exit=0");
    EXPECT_NE(osc.run("3008;start=" + std::string(64, 'i')), nullptr);

    const std::string scope = "osc_hierarchical_context";
    struct Case {
        std::string body;
        std::string line;
    };
    // "start=" with nothing after it is a missing ID, but "start=;" has an ID field of length 0
    // and gets the range message. The text quoted after "got:" is cut to ten bytes, so
    // "wrongprefix-wrongprefix" appears as "wrongprefi".
    const Case refused[] = {
        {"3008;start=", "OSC 3008: missing context ID"},
        {"3008;end=", "OSC 3008: missing context ID"},
        {"3008;start=;", "OSC 3008: context ID length 0 out of range (1-64)"},
        {"3008;start=" + std::string(65, 'i'),
         "OSC 3008: context ID length 65 out of range (1-64)"},
        {"3008;start=a\tb", "OSC 3008: invalid character 0x09 in context ID"},
        {"3008;begin=x", "OSC 3008: expected 'start=' or 'end=' prefix, got: begin=x"},
        {"3008;wrongprefix-wrongprefix",
         "OSC 3008: expected 'start=' or 'end=' prefix, got: wrongprefi"},
        {"3008;star", "OSC 3008: expected 'start=' or 'end=' prefix, got: star"},
        {"3008;end", "OSC 3008: expected 'start=' or 'end=' prefix, got: end"},
    };
    for (const Case& c : refused) {
        osc.log.entries.clear();
        EXPECT_EQ(osc.run(c.body), nullptr) << c.body;
        EXPECT_TRUE(osc.log.has(scope, c.line)) << c.body;
    }
    osc.log.entries.clear();
    // An empty body is refused silently, unlike the rows above.
    EXPECT_EQ(osc.run("3008;"), nullptr);
    EXPECT_TRUE(osc.log.entries.empty());
}

TEST(OscMouseShape, Names) {
    EXPECT_EQ(mouseShapeFromName("pointer"), MouseShape::pointer);
    EXPECT_EQ(mouseShapeFromName("hand"), MouseShape::pointer);
    EXPECT_EQ(mouseShapeFromName("default"), MouseShape::default_);
    EXPECT_EQ(mouseShapeFromName("bottom_right_corner"), MouseShape::seResize);
    EXPECT_EQ(mouseShapeFromName("zoom-out"), MouseShape::zoomOut);
    EXPECT_FALSE(mouseShapeFromName("Pointer").has_value());
    EXPECT_FALSE(mouseShapeFromName("").has_value());
    EXPECT_FALSE(mouseShapeFromName("abc").has_value());
    OscHarness osc;
    // The command carries the name as sent, without looking it up. An empty name therefore still
    // produces a command, although the lookup above finds no shape for it.
    EXPECT_EQ(osc.runAs<osc::MouseShape>("22;pointer")->name, "pointer");
    EXPECT_EQ(osc.runAs<osc::MouseShape>("22;")->name, "");
}

TEST(OscTitle, CutToTheLimitKeepsWholeCharacters) {
    EXPECT_EQ(truncateUtf8("hello", 10), "hello");
    EXPECT_EQ(truncateUtf8("hello", 5), "hello");
    EXPECT_EQ(truncateUtf8("hello", 3), "hel");
    // "é" is C3 A9, "€" is E2 82 AC, "😀" is F0 9F 98 80.
    EXPECT_EQ(truncateUtf8("a\xc3\xa9", 2), "a");
    EXPECT_EQ(truncateUtf8("a\xc3\xa9z", 3), "a\xc3\xa9");
    EXPECT_EQ(truncateUtf8("a\xe2\x82\xac", 2), "a");
    // The euro sign fills bytes 1 to 3, so limits 2 and 3 both fall inside it and both cut back to
    // "a".
    EXPECT_EQ(truncateUtf8("a\xe2\x82\xac", 3), "a");
    EXPECT_EQ(truncateUtf8("a\xf0\x9f\x98\x80", 4), "a");
    EXPECT_EQ(truncateUtf8("a\xf0\x9f\x98\x80!", 5), "a\xf0\x9f\x98\x80");
    // Stray continuation bytes (invalid text) are cut as they fall.
    EXPECT_EQ(truncateUtf8("ab\x80\x80\x80\x80", 5), "ab\x80\x80\x80");

    // At the terminal's limits: a character across the limit is dropped whole.
    const std::string title = std::string(kTitleMaxLength - 1, 't') + "\xc3\xa9";
    // The title is one byte over the limit, and its last character straddles it. Dropping both
    // bytes of that character leaves one byte less than the limit.
    EXPECT_EQ(truncateUtf8(title, kTitleMaxLength).size(), kTitleMaxLength - 1);
    const std::string exact = std::string(kTitleMaxLength - 2, 't') + "\xc3\xa9";
    EXPECT_EQ(truncateUtf8(exact, kTitleMaxLength), exact);
    const std::string pwd = "/" + std::string(kPwdMaxLength - 2, 'd') + "\xf0\x9f\x98\x80";
    EXPECT_EQ(truncateUtf8(pwd, kPwdMaxLength).size(), kPwdMaxLength - 1);

    // Every cut of a text of many-byte characters ends on a character boundary.
    std::string text;
    // One round is 2 + 3 + 4 + 1 = 10 bytes, so the text has 4000 bytes and the loop tries cuts at
    // every offset within each character length.
    for (int i = 0; i < 400; ++i) text += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x";
    for (std::size_t limit = 0; limit <= text.size(); ++limit) {
        const std::string_view cut = truncateUtf8(text, limit);
        ASSERT_LE(cut.size(), limit);
        // A character has at most four bytes, so a correct cut gives up at most three. Without
        // this lower bound, returning an empty string would pass.
        ASSERT_GE(cut.size() + 3, limit);
        ASSERT_TRUE(validateUtf8(cut).has_value()) << limit;
    }
}

TEST(OscUtf8, Checks) {
    struct Case {
        std::string bytes;
        bool valid;
        bool escapeSafe;
    };
    // Valid text may still contain control characters, so the two flags differ for tab, NUL, DEL
    // and U+0080 to U+009F; U+00A0 is the first code point past that range and passes. Malformed
    // text fails both checks. The NUL row passes an explicit length, since building from a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"", true, true},
        {"plain ascii text that is longer than sixteen bytes", true, true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true, true},
        {"tab\there", true, false},
        {std::string("nul\0", 4), true, false},
        {"del\x7f", true, false},
        {"c1\xc2\x80", true, false},
        {"c1\xc2\x9f", true, false},
        {"nbsp\xc2\xa0", true, true},
        {"\xc0\xaf", false, false},          // overlong
        {"\xe0\x80\xaf", false, false},      // overlong
        {"\xed\xa0\x80", false, false},      // surrogate
        {"\xf4\x90\x80\x80", false, false},  // above U+10FFFF
        {"\xf5\x80\x80\x80", false, false},
        {"\xc3", false, false},  // truncated
        {"\xe2\x82", false, false},
        {"0123456789abcdef\x80", false, false},  // stray continuation after an ASCII run
        {"\xf4\x8f\xbf\xbf", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validateUtf8(c.bytes).has_value(), c.valid) << c.bytes;
        EXPECT_EQ(isEscapeCodeSafeUtf8(c.bytes), c.escapeSafe) << c.bytes;
    }
}

}  // namespace
}  // namespace zaririrovi

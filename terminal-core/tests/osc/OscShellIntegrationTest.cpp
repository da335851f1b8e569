// Semantic prompt marks, notifications and agent status reports.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "osc/OscAgentStatus.h"
#include "osc/OscNotification.h"
#include "osc/OscSemanticPrompt.h"
#include "support/OscTestCollector.h"

namespace zaririrovi {
namespace {

using testing::OscHarness;

TEST(OscSemanticPrompt, Marks) {
    OscHarness osc;
    struct Case {
        const char* body;
        SemanticPromptAction action;
        const char* options;
    };
    using A = SemanticPromptAction;
    // Options are everything after the semicolon that follows the action letter, kept as raw text.
    // "133;D" with an empty tail is still a valid mark with empty options.
    const Case cases[] = {
        {"133;L", A::freshLine, ""},
        {"133;A", A::newPrompt, ""},
        {"133;A;k=s", A::newPrompt, "k=s"},
        {"133;N;aid=1", A::newCommand, "aid=1"},
        {"133;P;k=c", A::promptStart, "k=c"},
        {"133;B", A::inputStart, ""},
        {"133;I", A::inputStartUntilEol, ""},
        {"133;C;cmdline=ls", A::outputStart, "cmdline=ls"},
        {"133;D;0", A::commandEnd, "0"},
        {"133;D;", A::commandEnd, ""},
    };
    for (const Case& c : cases) {
        const auto* mark = osc.runAs<osc::SemanticPrompt>(c.body);
        ASSERT_NE(mark, nullptr) << c.body;
        EXPECT_EQ(mark->action, c.action) << c.body;
        EXPECT_EQ(mark->options, c.options) << c.body;
    }
    // The letter is case-sensitive and must be followed by the end or a semicolon, so "Ax" fails.
    // L takes no options at all: even the bare semicolon in "133;L;" refuses it.
    for (const char* body : {"133;", "133", "133;Lx", "133;L;", "133;X", "133;Ax", "133;a"}) {
        EXPECT_EQ(osc.run(body), nullptr) << body;
    }
}

TEST(OscSemanticPrompt, PromptOptions) {
    EXPECT_EQ(SemanticPromptOptions("k=s").promptKind(), SemanticPromptKind::secondary);
    EXPECT_EQ(SemanticPromptOptions("aid=3;k=i").promptKind(), SemanticPromptKind::initial);
    EXPECT_EQ(SemanticPromptOptions("k=r").promptKind(), SemanticPromptKind::right);
    EXPECT_EQ(SemanticPromptOptions("k=c").promptKind(), SemanticPromptKind::continuation);
    // Unknown, overlong and missing values yield no kind, leaving the choice of a default to the
    // caller.
    EXPECT_FALSE(SemanticPromptOptions("k=x").promptKind().has_value());
    EXPECT_FALSE(SemanticPromptOptions("k=ss").promptKind().has_value());
    EXPECT_FALSE(SemanticPromptOptions("k").promptKind().has_value());

    const SemanticPromptOptions options("redraw=last;cl=m;click_events=1");
    EXPECT_EQ(options.redraw(), PromptRedraw::lastLine);
    // click_events wins over cl when both are usable, whatever their order. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(options.clickMode(), (PromptClickMode{PromptClickSource::clickEvents, 0}));
    EXPECT_EQ(SemanticPromptOptions("redraw=1").redraw(), PromptRedraw::full);
    EXPECT_EQ(SemanticPromptOptions("redraw=0").redraw(), PromptRedraw::none);
    // The first redraw option decides even when its value is bad; the valid one after it is not
    // tried.
    EXPECT_FALSE(SemanticPromptOptions("redraw=2;redraw=1").redraw().has_value());
    EXPECT_EQ(SemanticPromptOptions("click_events=2").clickMode(),
              (PromptClickMode{PromptClickSource::clickEvents, 1}));
    // A click_events value other than those accepted does not end the search: 3 is unusable, so
    // cl=w supplies the mode.
    EXPECT_EQ(SemanticPromptOptions("click_events=3;cl=w").clickMode(),
              (PromptClickMode{PromptClickSource::cl, 3}));
    EXPECT_EQ(SemanticPromptOptions("cl=line").clickMode(),
              (PromptClickMode{PromptClickSource::cl, 0}));
    EXPECT_FALSE(SemanticPromptOptions("cl=x").clickMode().has_value());
}

TEST(OscSemanticPrompt, ExitStatusAndError) {
    struct Case {
        const char* options;
        std::optional<std::int32_t> status;
    };
    // The status is the first field alone, so "err=x;1" has none. The whole field must be a number
    // in the signed 32-bit range: 2147483647 and -2147483648 pass, one step beyond either gives no
    // status, and nothing is clamped or wrapped.
    for (const Case& c :
         {Case{"127", 127}, Case{"-1", -1}, Case{"+5", 5}, Case{"abc", {}}, Case{"", {}},
          Case{"-", {}}, Case{"1x", {}}, Case{"0;err=SIGINT", 0}, Case{"2147483647", 2147483647},
          Case{"-2147483648", INT32_MIN}, Case{"2147483648", {}}, Case{"-2147483649", {}},
          Case{"99999999999999999999", {}}, Case{"err=x;1", {}}}) {
        EXPECT_EQ(SemanticPromptOptions(c.options).exitStatus(), c.status) << c.options;
    }
    EXPECT_EQ(SemanticPromptOptions("0;err=SIGINT").errorText(), "SIGINT");
    EXPECT_EQ(SemanticPromptOptions("0").errorText(), "");
    EXPECT_EQ(SemanticPromptOptions("1;err=a;err=b").errorText(), "a");
}

// Decodes into a buffer as long as the options. That is enough because decoding only shrinks text:
// "\n" goes from two bytes to one and "%20" from three to one. A length of 0 stands for an absent,
// malformed or empty command line alike.
std::string commandLine(std::string_view options) {
    std::vector<char> buffer(options.size());
    const std::size_t length = SemanticPromptOptions(options).commandLine(buffer);
    // Building from pointer and length keeps a NUL inside the decoded line, which the "%00" row
    // depends on.
    return std::string(buffer.data(), length);
}

TEST(OscSemanticPrompt, CommandLines) {
    struct Case {
        const char* options;
        std::string line;
    };
    // Malformed input gives nothing rather than a partial line: an unclosed quote, a trailing
    // backslash, an unknown escape such as "\b" or a short or non-hex "%" code. The first cmdline
    // wins over later ones, and cmdline wins over cmdline_url even when it comes second. Decoded
    // lines can hold ESC, newline or NUL, so a host that displays them must expect control bytes.
    const Case cases[] = {
        {"cmdline=$'ls\\n'", "ls\n"},
        {"cmdline='a\\b'", ""},
        {"cmdline=ls\\ -l", "ls -l"},
        {"cmdline='echo \\'hi\\''", "echo 'hi'"},
        {"cmdline=$'\\e[31m\\t\\r\\v\\\\\\\"\\$'", "\x1b[31m\t\r\v\\\"$"},
        {"cmdline='unterminated", ""},
        {"cmdline=$'", ""},
        {"cmdline='", ""},
        {"cmdline=''", ""},
        {"cmdline=trailing\\", ""},
        {"cmdline=", ""},
        {"cmdline_url=ls%20-l", "ls -l"},
        {"cmdline_url=%2f%2F%00x", std::string("//\0x", 4)},
        {"cmdline_url=bad%2", ""},
        {"cmdline_url=bad%zz", ""},
        {"cmdline_url=a;cmdline=b", "b"},
        {"cmdline=a;cmdline=b", "a"},
        {"aid=1", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLine(c.options), c.line) << c.options;
    }
    // The result is plain data: rm -rf stays text for the host.
    EXPECT_EQ(commandLine("cmdline=rm\\ -rf\\ /;x=$(reboot)"), "rm -rf /");
    // Three decoded bytes do not fit in two, and the result is 0 instead of a truncated command.
    char tooSmall[2];
    EXPECT_EQ(SemanticPromptOptions("cmdline=abc").commandLine(tooSmall), 0u);
}

TEST(OscNotification, Osc777) {
    OscHarness osc;
    // Just the first semicolon after the title separates, so the body keeps its own.
    const auto* note = osc.runAs<osc::ShowDesktopNotification>("777;notify;Build;done; 3 warnings");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->title, "Build");
    // The title ends in a NUL although the body comes after it in the same sequence, so both can
    // be used as C strings.
    EXPECT_EQ(note->title.data()[note->title.size()], '\0');
    EXPECT_EQ(note->body, "done; 3 warnings");
    EXPECT_EQ(note->body.data()[note->body.size()], '\0');

    const auto* untitled = osc.runAs<osc::ShowDesktopNotification>("777;notify;;body");
    EXPECT_EQ(untitled->title, "");
    EXPECT_EQ(untitled->body, "body");

    osc.log.entries.clear();
    EXPECT_EQ(osc.run("777;notify;T"), nullptr);
    EXPECT_TRUE(osc.log.has("osc_rxvt_extension", "rxvt notify extension is missing the title"));
    EXPECT_EQ(osc.run("777;notify"), nullptr);
    EXPECT_EQ(osc.run("777;Notify;a;b"), nullptr);
    EXPECT_TRUE(osc.log.has("osc_rxvt_extension", "unknown rxvt extension: Notify"));

    const std::string head = "777;notify;t;";
    // The 4 is the length of "777;", which does not count. "notify;t;" takes 9 bytes, leaving 2038
    // for the body to reach 2047; one more byte leaves no room for the final NUL.
    const std::size_t bodyFor2047 = 2047 - (head.size() - 4);
    EXPECT_NE(osc.run(head + std::string(bodyFor2047, 'b')), nullptr);
    EXPECT_EQ(osc.run(head + std::string(bodyFor2047 + 1, 'b')), nullptr);
}

TEST(OscNotification, KittyNotifications) {
    OscHarness osc;
    const auto* note = osc.runAs<osc::KittyNotification>("99;;hello", 0x07);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->metadata, "");
    EXPECT_EQ(note->payload, "hello");
    EXPECT_TRUE(note->terminatedByBel);
    EXPECT_EQ(osc.runAs<osc::KittyNotification>("99;i=1:p=title;hi")->metadata, "i=1:p=title");

    const std::string scope = "kitty_desktop_notification";
    osc.log.entries.clear();
    EXPECT_EQ(osc.run("99;hello"), nullptr);
    EXPECT_EQ(osc.run("99;"), nullptr);
    // Both refusals log: an empty body is reported here too, unlike the silent "3008;".
    EXPECT_EQ(osc.log.entries.size(), 2u);
    EXPECT_TRUE(osc.log.has(scope, "missing semicolon before payload"));

    // Unlike the notifications above, a payload of exactly 2048 bytes is accepted.
    EXPECT_NE(osc.run("99;;" + std::string(2048, 'a')), nullptr);
    EXPECT_EQ(osc.run("99;;" + std::string(2049, 'a')), nullptr);
    EXPECT_TRUE(osc.log.has(scope, "payload is too large: size=2049 max=2048"));
    // e=1 raises the payload limit from 2048 to 4096. Spaces around the key and value are ignored,
    // but the value must be exactly "1": "e=10" keeps the lower limit.
    EXPECT_NE(osc.run("99;e=1;" + std::string(4096, 'a')), nullptr);
    EXPECT_NE(osc.run("99;i=2: e = 1 ;" + std::string(4096, 'a')), nullptr);
    EXPECT_EQ(osc.run("99;e=1;" + std::string(4097, 'a')), nullptr);
    EXPECT_EQ(osc.run("99;e=10;" + std::string(2049, 'a')), nullptr);
    // The first acceptable "e" decides; one with other bytes is passed over.
    EXPECT_NE(osc.run("99;e=a|b:e=1;" + std::string(3000, 'a')), nullptr);
    // 3000 bytes lies between the two limits, so the result shows which "e" was used. Here e=0 is
    // acceptable and comes first, so the later e=1 has no effect.
    EXPECT_EQ(osc.run("99;e=0:e=1;" + std::string(3000, 'a')), nullptr);

    EXPECT_EQ(osc.run("99;;a\x1b[2Jb"), nullptr);
    EXPECT_TRUE(osc.log.has(scope, "payload is not escape code safe UTF-8"));
    // These two bytes are U+009B, a C1 control that terminals can treat like ESC followed by "[".
    // It is valid UTF-8 but still refused.
    EXPECT_EQ(osc.run("99;;\xc2\x9b"), nullptr);
    EXPECT_NE(osc.run("99;;caf\xc3\xa9"), nullptr);
}

struct StatusOutcome {
    std::optional<osc::ProgramStatus> status;
    testing::CapturedLog log;
};

StatusOutcome parseStatus(std::string_view payload, bool bel = true) {
    StatusOutcome outcome;
    // The capture must exist before the parse, or the refusal message would be missed. Its entries
    // are then stored in the outcome because the capture itself ends with this function.
    testing::LogCapture capture;
    outcome.status = parseAgentStatus(payload, bel);
    outcome.log = capture;
    return outcome;
}

// Folds the result into one string so a table can compare it: "accepted", "silent" for a refusal
// without a log line, or the last message logged.
std::string refusal(std::string_view payload) {
    const StatusOutcome outcome = parseStatus(payload);
    if (outcome.status) return "accepted";
    return outcome.log.entries.empty() ? "silent" : outcome.log.entries.back().message;
}

TEST(OscAgentStatus, QueryForm) {
    const StatusOutcome bel = parseStatus("?", true);
    ASSERT_TRUE(bel.status.has_value());
    EXPECT_FALSE(bel.status->report);
    EXPECT_TRUE(bel.status->terminatedByBel);
    EXPECT_FALSE(parseStatus("?", false).status->terminatedByBel);
    // A query is exactly "?". With a leading space the payload is read as a report, which fails
    // because it has no state.
    EXPECT_EQ(refusal(" ?"), "invalid OSC 7501 report err=error.InvalidState");

    OscHarness osc;
    EXPECT_NE(osc.runAs<osc::ProgramStatus>("7501;?"), nullptr);
    EXPECT_EQ(osc.run("7501"), nullptr);
}

// Base64 text of "abc" repeated.
std::string abc(int times) {
    std::string text;
    // Each group is four characters for three bytes and needs no padding, so abc(64) is 256
    // characters and 192 decoded bytes.
    for (int i = 0; i < times; ++i) text += "YWJj";
    return text;
}

TEST(OscAgentStatus, Validation) {
    // Lengths are checked before content: a title of 257 characters is also impossible base64, yet
    // it reports this error. Keys may have 16 characters, id segments 32, and an id eight
    // segments. Fields are checked in order, so an overlong key is reported ahead of a bad id that
    // follows it.
    const std::string tooLong = "invalid OSC 7501 report err=error.TooLong";
    // An id is strict: empty segments, leading or trailing slashes, spaces and commas all refuse
    // the report, even when an earlier id was good.
    const std::string invalidId = "invalid OSC 7501 report err=error.InvalidId";
    // Title and message must be base64 that decodes to UTF-8 without control characters. Padding
    // may be left out, but wrong padding is refused, and so is a single leftover character.
    const std::string invalidText = "invalid OSC 7501 report err=error.InvalidText";
    // State is required and case-sensitive, and the last usable one counts: "state=bad:state=done"
    // passes while the reverse fails. "state=a b" is not usable because of its space, so it is
    // skipped and the earlier state stands.
    const std::string invalidState = "invalid OSC 7501 report err=error.InvalidState";
    struct Case {
        std::string payload;
        std::string outcome;
    };
    // A bad progress value does not refuse the report, in contrast to a bad id or title. The
    // message rows bracket the decoded limit: 682 groups give 2046 bytes and pass, 683 give 2049
    // and fail.
    const Case cases[] = {
        {"state=working", "accepted"},
        {" state = working :", "accepted"},
        {"state=clear", "accepted"},
        {"state=Working", invalidState},
        {"state=paused", invalidState},
        {"app=x", invalidState},
        {"state=done:state=bad", invalidState},
        {"state=bad:state=done", "accepted"},
        {"state=done:state=a b", "accepted"},
        {"state=done:noequals", "accepted"},
        {"id=a/b.c_d-1:state=idle", "accepted"},
        {"id=a//b:state=idle", invalidId},
        {"id=/a:state=idle", invalidId},
        {"id=a/:state=idle", invalidId},
        {"id=:state=idle", invalidId},
        {"id=a b:state=idle", invalidId},
        {"id=ok:id=a,b:state=idle", invalidId},
        {"id=a/b/c/d/e/f/g/h:state=idle", "accepted"},
        {"id=a/b/c/d/e/f/g/h/i:state=idle", tooLong},
        {"id=" + std::string(32, 'x') + ":state=idle", "accepted"},
        {"id=" + std::string(33, 'x') + ":state=idle", tooLong},
        {"id=" + std::string(129, 'x') + ":state=idle", tooLong},
        {std::string(17, 'k') + "=1:state=idle", tooLong},
        {std::string(16, 'k') + "=1:state=idle", "accepted"},
        {"state=idle:" + std::string(17, 'k') + "=1:id=a//b", tooLong},
        {"app=my.tool:state=idle", "accepted"},
        {"app=" + std::string(33, 'a') + ":state=idle", tooLong},
        {"title=aGk=:state=done", "accepted"},
        {"title=aGk:state=done", "accepted"},
        {"title=a:state=done", invalidText},
        {"title=aGk:state=done", "accepted"},
        {"title=a=bc:state=done", invalidText},
        {"title=aGk==:state=done", invalidText},
        {"title=G3s=:state=done", invalidText},  // ESC
        {"title=wp8=:state=done", invalidText},  // U+009F
        {"title=wA==:state=done", invalidText},  // a lone lead byte
        {"title=a,b=:state=done", invalidText},
        {"title=a b:state=done", "accepted"},  // passed over: not value characters
        {"title=" + abc(64) + ":state=done", "accepted"},
        {"title=" + abc(64) + "Q:state=done", tooLong},
        {"msg=" + abc(683) + ":state=done", tooLong},  // decodes to 2049 bytes
        {"msg=" + abc(682) + ":state=done", "accepted"},
        {"msg=" + abc(683) + "Q:state=done", tooLong},
        {"progress=abc:state=working", "accepted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.payload), c.outcome) << c.payload;
    }
}

TEST(OscAgentStatus, PayloadLimit) {
    const std::string fields = "state=idle:x=";
    // The prefix is 13 bytes and the filler makes up the rest, so the payload lands exactly on the
    // limit. The refusal of one more byte reports length 4088, which puts the limit at 4087, not
    // counting "7501;".
    const std::string atLimit = fields + std::string(kAgentStatusMaxPayload - fields.size(), 'a');
    EXPECT_EQ(refusal(atLimit), "accepted");
    EXPECT_EQ(refusal(atLimit + "a"), "OSC 7501 sequence too long len=4088");
    OscHarness osc;
    EXPECT_NE(osc.run("7501;" + atLimit), nullptr);
    EXPECT_EQ(osc.run("7501;" + atLimit + "a"), nullptr);
}

// Runs the two steps a host needs: parse the payload to validate it and get its state, then
// extract the remaining fields from the same payload. The caller supplies the arrays for decoded
// text so that they outlive this call; the tests finish with one report before reusing them.
AgentStatusReport report(std::string_view payload, std::array<char, kAgentStatusMaxTitle>& title,
                         std::array<char, kAgentStatusMaxMessage>& message) {
    const auto status = parseAgentStatus(payload, false);
    // ASSERT macros work only in functions returning void, so this uses EXPECT, and the fallback
    // state below avoids dereferencing an empty optional after a failure.
    EXPECT_TRUE(status && status->report) << payload;
    return agentStatusReport(payload, status ? status->state : AgentStatusState::idle, title,
                             message);
}

TEST(OscAgentStatus, FieldsForTheHost) {
    std::array<char, kAgentStatusMaxTitle> title;
    std::array<char, kAgentStatusMaxMessage> message;

    const AgentStatusReport working = report("state=working", title, message);
    EXPECT_EQ(working.state, AgentStatusState::working);
    EXPECT_EQ(working.kind, AgentStatusKind::none);
    EXPECT_EQ(working.progress, kAgentStatusNoProgress);
    EXPECT_TRUE(working.id.empty() && working.app.empty() && working.title.empty() &&
                working.message.empty());

    const AgentStatusReport blocked =
        report("state=blocked:kind=question:progress=40", title, message);
    EXPECT_EQ(blocked.kind, AgentStatusKind::question);
    EXPECT_EQ(blocked.progress, 40);
    // The same fields that count for a blocked program are dropped once it is done, so old
    // questions and percentages do not linger.
    const AgentStatusReport done = report("state=done:kind=question:progress=40", title, message);
    EXPECT_EQ(done.kind, AgentStatusKind::none);
    EXPECT_EQ(done.progress, kAgentStatusNoProgress);

    struct Progress {
        const char* value;
        std::uint8_t expected;
    };
    // 255 marks progress that is absent or unusable. Values above 100 are discarded, not capped as
    // in the "9;4" reports; leading zeros are fine, so "007" is 7.
    for (const Progress& p : {Progress{"100", 100}, Progress{"007", 7}, Progress{"101", 255},
                              Progress{"abc", 255}, Progress{"", 255}, Progress{"1000", 255}}) {
        const std::string payload = std::string("state=working:progress=") + p.value;
        EXPECT_EQ(report(payload, title, message).progress, p.expected) << p.value;
    }

    const AgentStatusReport full =
        report("id=sess/1:app=my.tool:title=aGk=:msg=b2s=:state=idle", title, message);
    EXPECT_EQ(full.id, "sess/1");
    EXPECT_EQ(full.app, "my.tool");
    EXPECT_EQ(full.title, "hi");
    EXPECT_EQ(full.message, "ok");
    // A slash is allowed in an id but not in an app name. The report is still accepted and the app
    // is left empty.
    EXPECT_EQ(report("app=my/tool:state=idle", title, message).app, "");
    EXPECT_EQ(report("kind=auth:state=blocked", title, message).kind, AgentStatusKind::auth);
    EXPECT_EQ(report("kind=permission:state=blocked", title, message).kind,
              AgentStatusKind::permission);
}

TEST(OscAgentStatus, FieldExtraction) {
    // The last usable value wins, the opposite of the prompt options, where the first one does. A
    // value with a space inside is skipped, so "msg=ok:msg=a b" gives "ok", while spaces around
    // key and value are trimmed.
    EXPECT_EQ(agentStatusField("msg=aGk=:msg=b2s=", "msg"), "b2s=");
    EXPECT_FALSE(agentStatusField("msg=a b", "msg").has_value());
    EXPECT_EQ(agentStatusField(" msg = aGk= ", "msg"), "aGk=");
    // An empty value counts as present; no result means the key is missing, lacks "=" or has no
    // usable value.
    EXPECT_EQ(agentStatusField("msg=", "msg"), "");
    EXPECT_EQ(agentStatusField("msg=ok:msg=a b", "msg"), "ok");
    EXPECT_FALSE(agentStatusField("title=x", "msg").has_value());
    EXPECT_FALSE(agentStatusField("msg", "msg").has_value());
}

}  // namespace
}  // namespace zaririrovi

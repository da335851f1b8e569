// Hook and notify payloads as the two coding agents write them, mapped to agent events; the
// terminal signal; and the permission answer byte for byte, read back by an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "OmbryLibrary/agent/AgentStatus.h"
#include "OmbryLibrary/agent/AgentTerminalSignal.h"
#include "OmbryLibrary/agent/ClaudeHookDecision.h"
#include "OmbryLibrary/agent/ClaudeHookPayload.h"
#include "OmbryLibrary/agent/CodexNotifyPayload.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {
namespace {

std::string payload(const std::string& name) {
    std::ifstream file(std::string(OMBRY_AGENT_PAYLOADS) + "/" + name);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A missing file is reported by name and then reads as empty text.
    EXPECT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<AgentEvent> claudeEvent(std::string_view bytes) {
    const auto input = ClaudeHookPayload::decode(bytes);
    // Text that does not decode and a payload that maps to no event both end as nullopt; tests
    // that need to tell them apart call decode themselves.
    return input ? ClaudeHookPayload::event(*input, "pane-1") : std::nullopt;
}

// The payload files in the table below share this session identifier and the directory /home/u/w.
const std::string session = "0b5d6f2e-7c1a-4e8e-9f3a-2d9c1b7a4e10";

// Each row gives the expected state, message, tool and subject of one file. A tool's name shows up
// in the message as "Using ..." or "Wants to use ...". The permission notification names Bash only
// within its message text, so its tool stays empty and its subject is the fallback "a tool".
TEST(ClaudeHookPayload, RealPayloadsMapToTheirStates) {
    const struct {
        const char* file;
        AgentState state;
        std::optional<std::string> message;
        std::optional<std::string> tool;
        std::string subject;
    } rows[] = {
        {"claude-session-start.json", AgentState::working, {}, {}, "a tool"},
        {"claude-user-prompt-submit.json", AgentState::working, {}, {}, "a tool"},
        {"claude-pre-tool-use.json", AgentState::working, "Using Bash", "Bash", "npm test"},
        {"claude-post-tool-use.json", AgentState::working, "Using Read", "Read",
         "Read /home/u/w/src/app.ts"},
        {"claude-permission-request.json", AgentState::waitingForPermission, "Wants to use Edit",
         "Edit", "Edit /home/u/w/src/app.ts"},
        {"claude-notification-permission.json",
         AgentState::waitingForPermission,
         "Claude needs your permission to use Bash",
         {},
         "a tool"},
        {"claude-notification-idle.json",
         AgentState::waitingForInput,
         "Claude is waiting for your input",
         {},
         "a tool"},
        {"claude-stop.json", AgentState::waitingForInput, {}, {}, "a tool"},
        {"claude-stop-failure.json", AgentState::error, "API Error: 529 overloaded", {}, "a tool"},
        {"claude-session-end.json", AgentState::ended, {}, {}, "a tool"},
        {"claude-pre-compact.json", AgentState::working, {}, {}, "a tool"},
        {"claude-subagent-start.json", AgentState::working, {}, {}, "a tool"},
    };
    for (const auto& row : rows) {
        const std::string bytes = payload(row.file);
        const auto input = ClaudeHookPayload::decode(bytes);
        // Fatal, because input is dereferenced on the next line; the same holds for the event
        // below.
        ASSERT_TRUE(input) << row.file;
        // The subject comes from the decoded input, not from the event, so it is checked before
        // the mapping.
        EXPECT_EQ(input->subject(), row.subject) << row.file;
        const auto event = ClaudeHookPayload::event(*input, "pane-1");
        ASSERT_TRUE(event) << row.file;
        EXPECT_EQ(event->pane, "pane-1");
        EXPECT_EQ(event->agent, AgentKind::claudeCode);
        EXPECT_EQ(event->state, row.state) << row.file;
        EXPECT_EQ(event->message, row.message) << row.file;
        EXPECT_EQ(event->tool, row.tool) << row.file;
        EXPECT_EQ(event->sessionID, session);
        EXPECT_EQ(event->directory, "/home/u/w");
        EXPECT_EQ(event->source, AgentEvent::Source::hook);
    }
}

// A notification means permission when its message contains the word in any letter case or when
// its type is "permission_prompt"; otherwise, even without a message, it means waiting for input.
// Hook names are matched with their letter case, so "stop" gives no event, and neither does an
// unknown or absent name.
TEST(ClaudeHookPayload, NotificationPermissionTestAndEventNames) {
    const struct {
        const char* text;
        std::optional<AgentState> state;
    } rows[] = {
        {R"({"hook_event_name":"Notification","message":"Needs PERMISSION"})",
         AgentState::waitingForPermission},
        {R"({"hook_event_name":"Notification","message":"idle","notification_type":"permission_prompt"})",
         AgentState::waitingForPermission},
        {R"({"hook_event_name":"Notification","message":"idle"})", AgentState::waitingForInput},
        {R"({"hook_event_name":"Notification"})", AgentState::waitingForInput},
        {R"({"hook_event_name":"stop"})", std::nullopt},
        {R"({"hook_event_name":"TeammateIdle"})", std::nullopt},
        {R"({"session_id":"s"})", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto event = claudeEvent(row.text);
        // Reduces the event to its state, so a row expecting no event can be compared in the same
        // way as the others.
        EXPECT_EQ(event ? std::optional(event->state) : std::nullopt, row.state) << row.text;
    }
    // The tool name is there to show that it does not fill in for the empty message of a Stop.
    const auto stop = claudeEvent(R"({"hook_event_name":"Stop","message":"","tool_name":"Bash"})");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, "");  // present even when empty: the board keeps its previous one
}

// A text command is the subject by itself and wins over file_path. Otherwise the tool's name is
// followed by the first usable text argument: the number in "path" is passed over for "url", and
// "pattern" comes before "query". A tool_input of the wrong shape is tolerated and leaves the name
// alone. These payloads have no event name, which decode accepts.
TEST(ClaudeHookPayload, SubjectOfAToolCall) {
    const struct {
        const char* text;
        const char* subject;
        std::optional<std::string> command;
    } rows[] = {
        {R"({"tool_name":"Read","tool_input":{"file_path":"/a/b"}})", "Read /a/b", {}},
        {R"({"tool_name":"Bash","tool_input":{"command":"ls","file_path":"/x"}})", "ls", "ls"},
        {R"({})", "a tool", {}},
        {R"({"tool_name":"Fetch","tool_input":{"path":5,"url":"u"}})", "Fetch u", {}},
        {R"({"tool_name":"Grep","tool_input":{"pattern":"p","query":"q"}})", "Grep p", {}},
        {R"({"tool_name":"Bash","tool_input":{"command":["ls"]}})", "Bash", {}},
        {R"({"tool_name":"Bash","tool_input":"ls"})", "Bash", {}},
        {R"({"tool_name":"Bash","tool_input":null})", "Bash", {}},
    };
    for (const auto& row : rows) {
        const auto input = ClaudeHookPayload::decode(row.text);
        ASSERT_TRUE(input) << row.text;
        EXPECT_EQ(input->subject(), row.subject) << row.text;
        EXPECT_EQ(input->command(), row.command) << row.text;
    }
}

TEST(ClaudeHookPayload, BadPayloadsGiveNoInput) {
    // The brackets alone nest one level deeper than the limit, so the payload is refused whether
    // or not the object around them counts as a level.
    const std::string deep = std::string(StrictJSONObject::maximumDepth + 1, '[') +
                             std::string(StrictJSONObject::maximumDepth + 1, ']');
    // Covers text that is not JSON, a top level that is not an object, known members of the wrong
    // type, a repeated key, excessive depth, invalid UTF-8, text after the object and empty input.
    // Unlike a badly shaped tool_input, a wrongly typed cwd, message or event name refuses the
    // payload.
    const std::string refused[] = {
        "not json",
        R"(["hook_event_name","Stop"])",
        R"({"cwd":5})",
        R"({"hook_event_name":true})",
        R"({"message":{"text":"x"}})",
        R"({"hook_event_name":"Stop","hook_event_name":"SessionEnd"})",
        R"({"hook_event_name":"Stop","tool_input":)" + deep + "}",
        "{\"message\":\"\xFF\xFE\"}",
        R"({"hook_event_name":"Stop"} trailing)",
        "",
    };
    for (const std::string& text : refused) EXPECT_FALSE(ClaudeHookPayload::decode(text)) << text;
    // An enormous message passes through whole; the board cuts it.
    const std::string huge(1 << 20, 'x');
    // The message is 1 << 20, or 1048576, characters long and must keep that size, whereas the
    // Codex mapping cuts its message.
    const auto event = claudeEvent(R"({"hook_event_name":"Stop","message":")" + huge + "\"}");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message->size(), huge.size());
}

TEST(CodexNotifyPayload, RealPayloadsMapToTheirStates) {
    // A finished turn maps to waiting for input, since the agent then needs the user's next
    // prompt.
    const auto turn = CodexNotifyPayload::event(payload("codex-turn-complete.json"), "p");
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->agent, AgentKind::codex);
    EXPECT_EQ(turn->state, AgentState::waitingForInput);
    EXPECT_EQ(turn->message, "Renamed the helper and updated the two callers.");
    EXPECT_EQ(turn->sessionID, "019a3c1e-5b7d-7c20-a1f4-3e2d9b8c6a51");
    EXPECT_EQ(turn->directory, "/home/u/w");
    EXPECT_EQ(turn->source, AgentEvent::Source::hook);
    EXPECT_FALSE(turn->tool);
    const auto approval = CodexNotifyPayload::event(payload("codex-approval-request.json"), "p");
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->state, AgentState::waitingForPermission);
    EXPECT_EQ(approval->sessionID, "019a3c1e-5b7d-7c20-a1f4-3e2d9b8c6a51");
    // Approval requests carry neither directory nor message in their event, though the session is
    // still known.
    EXPECT_FALSE(approval->directory);
    EXPECT_FALSE(approval->message);
}

TEST(CodexNotifyPayload, TypesIdentifiersAndMessages) {
    // With both identifiers present, "thread-id" wins over "session-id".
    const auto turn = CodexNotifyPayload::event(
        R"({"type":"agent-turn-complete","thread-id":"t","session-id":"s","cwd":"/p"})", "p");
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->sessionID, "t");
    EXPECT_EQ(turn->directory, "/p");
    // A thread-id that is not text is passed over and "conversation-id" takes its place, without
    // refusing the payload. The cwd is given on purpose: an approval event must still have no
    // directory.
    const auto approval = CodexNotifyPayload::event(
        R"({"type":"exec-approval-request","thread-id":5,"conversation-id":"c","cwd":"/p"})", "p");
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->sessionID, "c");
    EXPECT_FALSE(approval->directory);
    // Two further type names that mean approval; with no identifier in the payload the event
    // exists but has no session.
    for (const char* type : {"approval-requested", "apply-patch-approval-request"}) {
        const auto event =
            CodexNotifyPayload::event(std::string(R"({"type":")") + type + "\"}", "p");
        ASSERT_TRUE(event) << type;
        EXPECT_EQ(event->state, AgentState::waitingForPermission);
        EXPECT_FALSE(event->sessionID);
    }
    // An unknown type, an absent one, one that is not text, an array around the object, and text
    // that is not JSON all give no event.
    for (const char* text : {R"({"type":"turn-started"})", R"({"thread-id":"t"})",
                             R"([{"type":"agent-turn-complete"}])", R"({"type":5})", "nope", ""})
        EXPECT_FALSE(CodexNotifyPayload::event(text, "p")) << text;
    // The input has to be longer than AgentStatus::messageLimit, or the comparison below would not
    // show any cutting.
    const std::string long400(400, 'm');
    const auto cut = CodexNotifyPayload::event(
        R"({"type":"agent-turn-complete","last-assistant-message":")" + long400 + "\"}", "p");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->message, std::string(AgentStatus::messageLimit, 'm'));
}

// The agent is the known one if given, else the one named in the title in any letter case; "claude
// and codex" gives Claude. The state follows words in the texts: "failed" and "errors" mean error,
// "Approve" and "approved" mean permission, and the remaining rows wait for input. An empty body
// makes the title the message.
TEST(AgentTerminalSignal, ReadsAgentAndStateFromANotification) {
    const struct {
        const char* title;
        const char* body;
        std::optional<AgentKind> known;
        std::optional<AgentKind> agent;
        AgentState state;
        const char* message;
    } rows[] = {
        {"Codex", "", {}, AgentKind::codex, AgentState::waitingForInput, "Codex"},
        {"Build", "it failed", AgentKind::aider, AgentKind::aider, AgentState::error, "it failed"},
        {"Claude Code",
         "Approve this edit?",
         {},
         AgentKind::claudeCode,
         AgentState::waitingForPermission,
         "Approve this edit?"},
        {"CLAUDE", "3 errors", {}, AgentKind::claudeCode, AgentState::error, "3 errors"},
        {"claude and codex",
         "done",
         {},
         AgentKind::claudeCode,
         AgentState::waitingForInput,
         "done"},
        {"Done", "approved", AgentKind::amp, AgentKind::amp, AgentState::waitingForPermission,
         "approved"},
    };
    for (const auto& row : rows) {
        const auto event = AgentTerminalSignal::event(row.title, row.body, row.known, "p");
        ASSERT_TRUE(event) << row.title;
        EXPECT_EQ(event->agent, row.agent) << row.title;
        EXPECT_EQ(event->state, row.state) << row.title;
        EXPECT_EQ(event->message, row.message) << row.title;
        EXPECT_EQ(event->source, AgentEvent::Source::terminal);
        // One test for three members: it fails as soon as any of them is set, since a notification
        // supplies none of them.
        EXPECT_FALSE(event->sessionID || event->directory || event->tool);
    }
    // With no known agent and no agent's name in the title there is nobody to assign the state to,
    // so no event results.
    EXPECT_FALSE(AgentTerminalSignal::event("Build", "finished", std::nullopt, "p"));
}

// The text an independent JSON reader accepts; runs python3 with the text on its input.
bool pythonReadsJSON(const std::string& text) {
    // The JSON goes in through the pipe and not on the command line, so the shell does not
    // interpret its quotes or backslashes.
    FILE* pipe = popen("python3 -c 'import json,sys; json.load(sys.stdin)'", "w");
    if (!pipe) return false;
    fwrite(text.data(), 1, text.size(), pipe);
    // pclose closes the input, which lets json.load finish, and waits for the program. The status
    // is 0 only if python3 ran and accepted the text, so a machine without python3 fails the test.
    // Only the syntax is checked, not the values.
    return pclose(pipe) == 0;
}

TEST(ClaudeHookDecision, PermissionAnswerByteForByte) {
    // The comparison fixes the member order too: "decision" before "hookEventName", and "behavior"
    // before "message".
    EXPECT_EQ(ClaudeHookDecision::permissionRequestJSON(false, "no"),
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"no"},)"
              R"("hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(ClaudeHookDecision::permissionRequestJSON(true, "ok \"a\\b\"\n/tmp\t\x01"),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow",)"
              R"("message":"ok \"a\\b\"\n\/tmp\t\u0001"},"hookEventName":"PermissionRequest"}})");
    // A message that is not valid UTF-8 gives an empty answer instead of JSON with replaced or
    // dropped bytes.
    EXPECT_EQ(ClaudeHookDecision::permissionRequestJSON(true, "bad \xFF"), "");
    // Complements the fixed byte comparisons with messages holding escapes, two-byte and four-byte
    // UTF-8 characters, and nothing at all.
    for (const std::string message : {"no", "a\"b\\c\nd/e", "\xC3\xA9 \xF0\x9F\x98\x80", ""})
        EXPECT_TRUE(pythonReadsJSON(ClaudeHookDecision::permissionRequestJSON(false, message)))
            << message;
}

}  // namespace
}  // namespace OmbryLibrary

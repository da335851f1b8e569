// The hook command: reading the payload, mapping it, sending the event, the audit record and
// the permission answer.
#include "cli/commands/HookCommand.h"

#include <nlohmann/json.hpp>

#include <iterator>

#include "OmbryLibrary/agent/AgentKind.h"
#include "OmbryLibrary/agent/AuditLog.h"
#include "OmbryLibrary/agent/ClaudeHookDecision.h"
#include "OmbryLibrary/agent/ClaudeHookPayload.h"
#include "OmbryLibrary/agent/CodexNotifyPayload.h"
#include "cli/socket/AgentSocketClient.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::AgentEvent;
using OmbryLibrary::AgentState;
using OmbryLibrary::AuditLog;

// What the hook read: the event, and for a Claude Code tool call its command.
struct Mapped {
    // Empty when the payload maps to no tracked event; run then succeeds without looking for the
    // socket.
    std::optional<AgentEvent> event;
    std::optional<std::string> command;
    // Set only in the claude branch, so a codex notification never prints a permission answer.
    bool permissionRequest = false;
};

// Standard input up to the limit; none past it.
std::optional<std::string> readPayload(std::istream& input) {
    std::string payload;
    char chunk[65536];
    // The last chunk is usually short: read then reports failure, but gcount still holds the bytes
    // it got, and the second test keeps them. The next read gets nothing, gcount is 0 and the loop
    // ends. A payload of 70000 bytes arrives as 65536 and then 4464.
    while (input.read(chunk, sizeof chunk) || input.gcount() > 0) {
        payload.append(chunk, std::size_t(input.gcount()));
        // Tested after each chunk, so the text exceeds the limit by at most one chunk before
        // reading stops. A payload of exactly 8 MiB still passes.
        if (payload.size() > HookCommand::maximumPayloadBytes) return std::nullopt;
    }
    return payload;
}

// The decision a permission request was answered with: {"behavior": "allow"|"deny",
// "message": text}; none when the application left it to the agent.
std::optional<std::pair<bool, std::string>> decision(const OmbryLibrary::AgentSocketResponse& response) {
    if (!response.result) return std::nullopt;
    const auto* behavior = response.result->member("behavior");
    const auto* message = response.result->member("message");
    const std::string* value = behavior ? behavior->string() : nullptr;
    // A missing behavior, one that is not a string and any other word all count as no decision, so
    // run prints nothing for them.
    if (!value || (*value != "allow" && *value != "deny")) return std::nullopt;
    // The message is optional: without a string here the decision still stands, with empty text.
    const std::string* text = message ? message->string() : nullptr;
    return std::pair{*value == "allow", text ? *text : std::string()};
}

// The event supplies everything but the command, which comes from the mapping because only Claude
// Code tool calls have one. An empty pane is left unset instead of being recorded as an empty
// name.
AuditLog::Record auditRecord(const AgentEvent& event, const Mapped& mapped) {
    AuditLog::Record record;
    record.time = std::chrono::system_clock::now();
    record.kind = event.state == AgentState::waitingForPermission
                      ? AuditLog::Record::Kind::approvalRequested
                      : AuditLog::Record::Kind::agentEvent;
    record.actor = std::string(OmbryLibrary::AgentKinds::rawValue(event.agent));
    if (!event.pane.empty()) record.pane = event.pane;
    record.tool = event.tool;
    record.command = mapped.command;
    record.origin = "hook";
    record.detail = event.message;
    return record;
}

}  // namespace

int HookCommand::run(const std::vector<std::string>& arguments, ToolContext& context) {
    const auto usage = [&] {
        context.errors << usageLine << "\n";
        return ExitStatus::usage;
    };
    if (arguments.empty()) return usage();
    const std::string& agent = arguments.front();
    const std::string pane = context.variable("OMBRY_PANE_ID");
    Mapped mapped;
    if (agent == "claude" && arguments.size() == 1) {
        const auto payload = readPayload(context.input);
        if (!payload) {
            context.errors << "ombry hook: the hook payload is larger than 8 MiB.\n";
            return ExitStatus::failed;
        }
        const auto input = OmbryLibrary::ClaudeHookPayload::decode(*payload);
        if (!input) {
            context.errors << "ombry hook: the hook payload is not a JSON object of the expected shape.\n";
            return ExitStatus::failed;
        }
        mapped.event = OmbryLibrary::ClaudeHookPayload::event(*input, pane);
        mapped.command = input->command();
        mapped.permissionRequest = input->hook_event_name == "PermissionRequest";
    } else if (agent == "codex" && arguments.size() == 2) {
        // With exceptions off, malformed text gives a discarded value, which is not an object
        // either, so the one test below covers both. The parsed object serves only that test; the
        // mapping gets the raw argument. Checking first keeps a broken payload (status 1) apart
        // from an untracked event (status 0).
        const auto object = nlohmann::json::parse(arguments[1], nullptr, false);
        if (!object.is_object()) {
            context.errors << "ombry hook: the notify payload is not a JSON object.\n";
            return ExitStatus::failed;
        }
        mapped.event = OmbryLibrary::CodexNotifyPayload::event(arguments[1], pane);
    } else {
        return usage();
    }
    // This comes before the socket check, so an untracked event succeeds outside an Ombry shell
    // too.
    if (!mapped.event) return ExitStatus::succeeded;  // an event the status board does not track

    const std::string socket = context.variable("OMBRY_SOCKET");
    if (socket.empty()) {
        context.errors << "ombry hook: not running in an Ombry shell (OMBRY_SOCKET is not set).\n";
        return ExitStatus::failed;
    }
    const auto request = OmbryLibrary::AgentSocketRequest::make(
        context.variable("OMBRY_TOKEN"), pane, method, mapped.event->json().dump());
    OmbryLibrary::AgentSocketResponse response;
    try {
        response = AgentSocketClient::send(socket, request, deadline);
    } catch (const LineExchange::Failure& failure) {
        context.errors << "ombry hook: " << failure.what() << ".\n";
        return ExitStatus::failed;
    }
    if (!response.ok) {
        context.errors << "ombry hook: Ombry refused the event: " << response.error.value_or("no reason")
                       << ".\n";
        return ExitStatus::failed;
    }
    // Reached only after an ok response: an event that was refused or not delivered leaves no
    // audit record.
    AuditLog::shared().append(auditRecord(*mapped.event, mapped));
    // The status is 0 with or without a decision; standard output carries only the answer, as
    // every complaint goes to the error stream.
    if (mapped.permissionRequest)
        if (const auto answer = decision(response))
            context.output << OmbryLibrary::ClaudeHookDecision::permissionRequestJSON(answer->first,
                                                                                     answer->second)
                           << "\n";
    return ExitStatus::succeeded;
}

}  // namespace OmbryCLI

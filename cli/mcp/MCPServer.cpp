// Judging a message, the four methods and the replies.
#include "cli/mcp/MCPServer.h"

#include <nlohmann/json.hpp>

#include <array>

#include "OmbryLibrary/json/DepthLimitedJSON.h"

namespace OmbryCLI {
namespace {

using Json = nlohmann::json;

// Newest first; an unknown version a client asks for is answered with the newest.
constexpr std::array<std::string_view, 4> protocolVersions = {"2025-11-25", "2025-06-18",
                                                              "2025-03-26", "2024-11-05"};

constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;

// Indent -1 keeps the whole message on one line, and line feeds inside strings are escaped, so
// serve() can end each reply with a single line feed. With the replace handler, bytes that are not
// valid UTF-8 come out as U+FFFD; the default handler would throw out of the serving loop.
std::string encoded(const Json& message) {
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The id is the request's own, or null where the request's id is absent or unusable.
std::string errorLine(const Json& id, int code, const std::string& message) {
    return encoded({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string resultLine(const Json& id, Json result) {
    return encoded({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// The names come from the same constants that handle() compares with, so what is listed and what
// is dispatched stay in step. The schemas only inform the client: handle() does its own checking
// of the arguments.
Json toolList() {
    return Json::array({
        {{"name", AgentBridgeTools::readToolName},
         {"title", "Read shared terminal output"},
         {"description",
          "Reads the output of the last command the user shared from this Ombry pane (Share Last "
          "Output with Agent). The user reviews the exact text first and allows one read within "
          "60 seconds; otherwise the read is refused."},
         {"inputSchema", {{"type", "object"}, {"properties", Json::object()}, {"additionalProperties", false}}}},
        {{"name", AgentBridgeTools::proposeToolName},
         {"title", "Propose a shell command"},
         {"description",
          "Proposes one shell command to the user of an Ombry agent proposal window. The user "
          "reviews the exact draft and may copy it; it is never typed or run. One draft per "
          "window, within two minutes of its opening."},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"command", {{"type", "string"}, {"description", "The command, one line of at most 768 bytes."}}}}},
           {"required", Json::array({"command"})},
           {"additionalProperties", false}}}},
    });
}

// Starts from the newest version and changes it only on an exact match: "2025-03-26" is answered
// with itself, while "2030-01-01", a value that is not a string, or params given as an array get
// "2025-11-25". The contains() test has to precede the const operator[], which must not be used
// with a missing key.
Json initializeResult(const Json& params) {
    std::string version(protocolVersions.front());
    if (params.is_object() && params.contains("protocolVersion") && params["protocolVersion"].is_string()) {
        const auto& asked = params["protocolVersion"].get_ref<const std::string&>();
        for (const auto candidate : protocolVersions)
            if (candidate == asked) version = asked;
    }
    return {{"protocolVersion", version},
            {"capabilities", {{"tools", {{"listChanged", false}}}}},
            {"serverInfo", {{"name", MCPServer::serverName}, {"version", MCPServer::serverVersion}}}};
}

// A tool that refuses still gives a JSON-RPC result, with isError set; errorLine() is for requests
// that did not reach a tool.
Json toolResult(const AgentBridgeTools::Outcome& outcome) {
    return {{"content", Json::array({{{"type", "text"}, {"text", outcome.text}}})},
            {"isError", outcome.isError}};
}

}  // namespace

std::optional<std::string> MCPServer::handle(std::string_view line) const {
    const auto document = OmbryLibrary::DepthLimitedJSON::parseTrimmed(line, maximumDepth);
    const Json& message = document.value;
    if (message.is_discarded()) return errorLine(nullptr, parseError, "Parse error");
    // The trimmed members are consulted too, so an id whose value was cut away still marks the
    // message as a request. A present but unusable id, such as null or 1.5, gives hasID without
    // validID and is refused below with a null id.
    const bool hasID = message.contains("id") || document.trimmedMembers.count("id") > 0;
    const Json id = message.contains("id") ? message["id"] : Json(nullptr);
    const bool validID = id.is_string() || id.is_number_integer();
    if (document.trimmed) {
        // Nothing of a message nested this deep is served; a notification is still not answered.
        if (!hasID && message.contains("method")) return std::nullopt;
        return errorLine(validID ? id : Json(nullptr), invalidRequest,
                         "Invalid Request: the message nests deeper than " +
                             std::to_string(maximumDepth) + " levels");
    }
    // This also turns away a batch: an array of requests gets one error. The find() and value()
    // calls below rely on having an object.
    if (!message.is_object()) return errorLine(nullptr, invalidRequest, "Invalid Request");
    const auto version = message.find("jsonrpc");
    // The version must be the string "2.0"; the number 2.0 does not match. A message without an id
    // is answered here too, with a null id, since it has not yet been recognised as a
    // notification.
    if (version == message.end() || *version != "2.0" || (hasID && !validID))
        return errorLine(validID ? id : Json(nullptr), invalidRequest, "Invalid Request");
    const auto method = message.find("method");
    if (method == message.end()) {
        // A response to a request of ours (none is ever sent): nothing to answer.
        if (hasID && (message.contains("result") || message.contains("error"))) return std::nullopt;
        return errorLine(validID ? id : Json(nullptr), invalidRequest, "Invalid Request");
    }
    if (!method->is_string()) return errorLine(validID ? id : Json(nullptr), invalidRequest, "Invalid Request");
    // Absent params become an empty object, but an explicit null stays null and is refused by the
    // next check.
    const Json params = message.value("params", Json::object());
    if (!params.is_object() && !params.is_array())
        return hasID ? std::optional(errorLine(id, invalidRequest, "Invalid Request")) : std::nullopt;
    // From here on the id is a valid string or integer, so every reply below can carry it. A
    // tools/call sent without an id stops here and runs no tool.
    if (!hasID) return std::nullopt;  // a notification: initialized, cancelled, progress

    const auto& name = method->get_ref<const std::string&>();
    if (name == "initialize") return resultLine(id, initializeResult(params));
    if (name == "ping") return resultLine(id, Json::object());
    if (name == "tools/list") return resultLine(id, {{"tools", toolList()}});
    if (name != "tools/call") return errorLine(id, methodNotFound, "Method not found: " + name);

    // Array params passed the general check above, but a tool call needs named ones.
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
        return errorLine(id, invalidParams, "Invalid params: a tool name is required");
    const auto& tool = params["name"].get_ref<const std::string&>();
    // A call may leave out its arguments, as the read tool takes none. They are checked before the
    // tool's name, so an unknown tool with malformed arguments is reported for its arguments.
    const Json arguments = params.value("arguments", Json::object());
    if (!arguments.is_object()) return errorLine(id, invalidParams, "Invalid params: arguments must be an object");
    if (tool == AgentBridgeTools::readToolName) return resultLine(id, toolResult(tools_.readSharedOutput()));
    if (tool == AgentBridgeTools::proposeToolName) {
        const auto command = arguments.find("command");
        if (command == arguments.end() || !command->is_string())
            return errorLine(id, invalidParams, "Invalid params: \"command\" must be a string");
        return resultLine(id, toolResult(tools_.proposeCommand(command->get<std::string>())));
    }
    return errorLine(id, invalidParams, "Unknown tool: " + tool);
}

// The line and tooLong are the state between bytes; answer() resets both, so one bad line does not
// affect the next.
void MCPServer::serve(std::istream& input, std::ostream& output) const {
    std::string line;
    bool tooLong = false;
    const auto answer = [&] {
        // Stays empty for a blank line, including the lone carriage return of a CRLF ending, and
        // then nothing is written.
        std::optional<std::string> reply;
        if (tooLong) reply = errorLine(nullptr, parseError, "Parse error: the message is too long");
        else if (line.find_first_not_of(" \t\r") != std::string::npos) reply = handle(line);
        if (reply) output << *reply << "\n" << std::flush;
        line.clear();
        tooLong = false;
    };
    // A line past the limit is never held whole: its bytes are dropped up to its line feed.
    char byte = 0;
    while (input.get(byte)) {
        if (byte == '\n') {
            answer();
        } else if (!tooLong) {
            line.push_back(byte);
            // The line feed is not counted: a line of exactly 1048576 bytes is still handled, and
            // one more byte trips the limit.
            if (line.size() > maximumLineBytes) {
                tooLong = true;
                // Swapping with a temporary gives the buffer's memory back at once; clear() would
                // normally keep the capacity.
                std::string().swap(line);
            }
        }
    }
    // The last line may lack its line feed. tooLong is tested as well because an overlong line has
    // left the buffer empty.
    if (!line.empty() || tooLong) answer();
}

}  // namespace OmbryCLI

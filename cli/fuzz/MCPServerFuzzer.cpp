// Coverage-guided fuzzing of ombry-mcp's whole input: the bytes are the server's standard input
// (any number of lines, up to and past the line limit) with no agent bridge in its environment,
// so every tool call is answered without a socket. Every answer must be one JSON-RPC 2.0 line,
// and no input line is answered twice.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/mcp/AgentBridgeTools.h"
#include "cli/mcp/MCPServer.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OmbryCLI::AgentBridgeTools tools(OmbryCLI::AgentBridgeTools::Environment{});
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream in(input);
    std::ostringstream out;
    OmbryCLI::MCPServer(tools).serve(in, out);

    std::size_t inputLines = 1;
    for (const char byte : input) inputLines += byte == '\n';
    std::size_t answers = 0;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line); ++answers) {
        const auto answer = nlohmann::json::parse(line, nullptr, false);
        if (!answer.is_object() || answer.value("jsonrpc", "") != "2.0" || !answer.contains("id"))
            fail("an answer that is not a JSON-RPC 2.0 response");
        if (answer.contains("result") == answer.contains("error"))
            fail("an answer without exactly one of result and error");
    }
    if (answers > inputLines) fail("more answers than input lines");
    return 0;
}

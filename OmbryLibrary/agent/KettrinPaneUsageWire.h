// The messages of the companion metering program's local agent API: the "hello" and
// "session.match" request lines the application sends, and the checks that turn the two reply
// lines into the usage of the coding agent verified in a pane, into "no usage", or into one
// failure. Everything the companion sends is untrusted: each reply line is framed, UTF-8, JSON of
// the exact expected shape and consistent with the pane's process before any of it is used.
//
// Invariants: pure functions of their arguments, no input or output, no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class KettrinPaneUsageWireFailureCase {
    invalidRequest,
    invalidFrame,
    malformedReply,
    unsupportedProtocol,
    wrongReply,
    requestRejected,
    invalidUsage,
};

class KettrinPaneUsageWire final {
  public:
    // A reply line, its line feed included, holds at most this many bytes.
    static constexpr std::size_t maximumLineBytes = 65536;
    static constexpr std::int64_t protocolVersion = 1;
    static constexpr std::string_view serviceName = "kettrin.local-agent-api";
    static constexpr std::string_view helloMethod = "hello";
    static constexpr std::string_view matchMethod = "session.match";
    static constexpr std::string_view matchKind = "pid";
    static constexpr std::string_view exactConfidence = "exact";
    static constexpr std::string_view claudeCodeBinding = "session-file";
    static constexpr std::string_view codexBinding = "writer-lock";
    static constexpr std::string_view currency = "EUR";
    static constexpr std::string_view costBasis = "api-equivalent";
    // "total" must stay at or below 2^53 - 1.
    static constexpr std::uint64_t largestTokenTotal = 9'007'199'254'740'991ULL;
    // A pane's shell and a matched agent have process ids of at least this.
    static constexpr std::int64_t smallestProcessID = 2;

    enum class Runtime { claudeCode, codex };

    struct Tokens {
        std::uint64_t input = 0;
        std::uint64_t output = 0;
        std::uint64_t cacheCreate = 0;
        std::uint64_t cacheRead = 0;
        std::optional<std::uint64_t> reasoningOutput;
        std::optional<std::uint64_t> weighted;
        std::uint64_t total = 0;

        // The counts obey the rules of the runtime (parts within the total, Claude Code's parts
        // adding up to it, each runtime's own optional count only).
        bool isConsistent(Runtime runtime) const;
        friend bool operator==(const Tokens&, const Tokens&) = default;
    };

    struct Usage {
        Runtime runtime = Runtime::claudeCode;
        Tokens tokens;
        std::optional<double> estimatedAPICostEUR;
        friend bool operator==(const Usage&, const Usage&) = default;
    };

    class Failure final : public OmbryCommon::CaseFailure<KettrinPaneUsageWireFailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        // The cases carry no user-facing text; the panel shows one sentence for all.
        const char* what() const noexcept override;
    };

    // The validated input of the match exchange.
    struct MatchRequest {
        std::int64_t id = 0;
        std::int32_t panePID = 0;
        std::int64_t paneStartedAt = 0;  // whole seconds since 1970

        // Throws invalidRequest when id <= 0, panePID < 2 or paneStartedAt <= 0.
        MatchRequest(std::int64_t id, std::int32_t panePID, std::int64_t paneStartedAt);
        friend bool operator==(const MatchRequest&, const MatchRequest&) = default;
    };

    static std::string_view rawValue(Runtime runtime);
    static std::optional<Runtime> runtimeWithRawValue(std::string_view raw);

    // {"id":…,"method":"hello","v":1} and a line feed; throws invalidRequest when id <= 0.
    static std::string helloRequestLine(std::int64_t id);
    // Throws unless the reply names the read-only service of protocol 1 offering session.match.
    static void checkHelloReply(std::string_view line, std::int64_t id);
    static std::string matchRequestLine(const MatchRequest& request);
    // The verified agent's usage; none when the companion verified no usable agent session for
    // the pane's process. now is the wall clock in whole seconds since 1970.
    static std::optional<Usage> usage(std::string_view line, const MatchRequest& request,
                                      std::int64_t now);
};

}  // namespace OmbryLibrary

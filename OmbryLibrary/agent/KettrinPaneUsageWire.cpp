// The request lines, the hello check and the rules that turn a match reply into usage.
#include "OmbryLibrary/agent/KettrinPaneUsageWire.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/KettrinPaneUsageReply.h"
#include "ai-core/base/UUID.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {
namespace {

using Wire = KettrinPaneUsageWire;
using Case = KettrinPaneUsageWireFailureCase;
using Runtime = Wire::Runtime;
using Json = nlohmann::json;

// The list that runtimeWithRawValue() hands to its lookup. A new Runtime needs an entry here, and
// its own case in rawValue() and bindingOf(), which treat everything but claudeCode as codex.
constexpr std::array allRuntimes = {Runtime::claudeCode, Runtime::codex};

// Builds one request as compact JSON. The default object type of nlohmann::json sorts its members,
// so id 1 with no params gives {"id":1,"method":"hello","v":1}. A null params pointer leaves the
// member out instead of writing null.
std::string requestLine(std::int64_t id, std::string_view method, const Json* params) {
    Json request = {{"v", Wire::protocolVersion}, {"id", id}, {"method", std::string(method)}};
    if (params) request["params"] = *params;
    try {
        // dump() escapes line feeds inside strings, so the one added here is the only raw line
        // feed and ends the frame. It throws on a string that is not valid UTF-8.
        return request.dump() + "\n";
    } catch (const Json::exception&) {
        throw Wire::Failure(Case::invalidRequest);
    }
}

std::string_view bindingOf(Runtime runtime) {
    return runtime == Runtime::claudeCode ? Wire::claudeCodeBinding : Wire::codexBinding;
}

// A missing time passes. One that is present must lie in 1..now, so 0 and times in the future are
// refused.
bool isActivityTime(const std::optional<std::int64_t>& time, std::int64_t now) {
    return !time || (*time >= 1 && *time <= now);
}

bool isValidCost(const KettrinPaneUsageReply::Cost& cost) {
    const auto isAmount = [](double value) { return std::isfinite(value) && value >= 0; };
    return cost.currency == Wire::currency && cost.basis == Wire::costBasis && cost.estimate &&
           isAmount(cost.amount) && isAmount(cost.usd);
}

// Whether the agent is the pane's process or started under it.
bool belongsToPane(const KettrinPaneUsageReply::Agent& agent, const Wire::MatchRequest& request) {
    // Process ids are reused, so an equal pid counts only with an equal start time: for a pane
    // with pid 500 started at 1000, an agent with pid 500 started at 1001 is a different process.
    if (agent.pid == request.panePID) return agent.startedAt == request.paneStartedAt;
    // Times are whole seconds, so a start in the same second as the pane's gives no order, and the
    // parent pid has to decide.
    return request.paneStartedAt < agent.startedAt ||
           (request.paneStartedAt == agent.startedAt && agent.parentPid == request.panePID);
}

}  // namespace

const char* KettrinPaneUsageWire::Failure::what() const noexcept {
    return "The companion's agent usage reply was refused.";
}

bool KettrinPaneUsageWire::Tokens::isConsistent(Runtime runtime) const {
    // The order matters: total is bounded first, then each part by total, and only then are the
    // parts added up below.
    if (total > largestTokenTotal) return false;
    if (input > total || output > total || cacheCreate > total || cacheRead > total) return false;
    if (runtime == Runtime::claudeCode) {
        if (reasoningOutput) return false;
        if (weighted && *weighted > total) return false;
        // Each part is below 2^53, so the sum cannot overflow.
        return input + output + cacheCreate + cacheRead == total;
    }
    // For codex the parts need not add up to the total: input 80, output 20 and cacheRead 60 pass
    // with total 100, but would be refused for claudeCode.
    if (weighted) return false;
    return !reasoningOutput || *reasoningOutput <= total;
}

KettrinPaneUsageWire::MatchRequest::MatchRequest(std::int64_t id, std::int32_t panePID,
                                                 std::int64_t paneStartedAt)
    : id(id), panePID(panePID), paneStartedAt(paneStartedAt) {
    // A throw here leaves no object, so matchRequestLine() and usage() start from values that have
    // been checked once.
    if (id <= 0 || panePID < smallestProcessID || paneStartedAt <= 0)
        throw Failure(Case::invalidRequest);
}

std::string_view KettrinPaneUsageWire::rawValue(Runtime runtime) {
    return runtime == Runtime::claudeCode ? "claude-code" : "codex";
}

std::optional<KettrinPaneUsageWire::Runtime> KettrinPaneUsageWire::runtimeWithRawValue(
    std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allRuntimes, raw, &KettrinPaneUsageWire::rawValue);
}

std::string KettrinPaneUsageWire::helloRequestLine(std::int64_t id) {
    if (id <= 0) throw Failure(Case::invalidRequest);
    return requestLine(id, helloMethod, nullptr);
}

void KettrinPaneUsageWire::checkHelloReply(std::string_view line, std::int64_t id) {
    const auto hello = KettrinPaneUsageReply::decodeHello(line, id);
    // Extra methods and their order do not matter; matchMethod only has to be among them.
    const bool offersMatch =
        std::find(hello.methods.begin(), hello.methods.end(), matchMethod) != hello.methods.end();
    if (hello.service != serviceName || hello.proto != protocolVersion || !hello.readOnly ||
        !offersMatch)
        throw Failure(Case::unsupportedProtocol);
}

std::string KettrinPaneUsageWire::matchRequestLine(const MatchRequest& request) {
    // The pane's start time is not sent. It stays in the request so that usage() can hold the
    // reply against it.
    const Json params = {{"pid", request.panePID}, {"includeUsage", true}};
    return requestLine(request.id, matchMethod, &params);
}

std::optional<KettrinPaneUsageWire::Usage> KettrinPaneUsageWire::usage(std::string_view line,
                                                                       const MatchRequest& request,
                                                                       std::int64_t now) {
    // A clock behind the pane's start would make the time checks below meaningless, so it counts
    // as a bad request, not as a missing match.
    if (now < request.paneStartedAt) throw Failure(Case::invalidRequest);
    const auto reply = KettrinPaneUsageReply::decodeMatch(line, request.id);

    // Remaining candidates mean the match is not unique. This check also has to come before
    // reply.match is dereferenced.
    if (!reply.match || reply.candidateCount != 0) return std::nullopt;
    if (reply.matchedBy != matchKind || reply.confidence != exactConfidence) return std::nullopt;
    const auto& agent = *reply.match;
    if (agent.pid < smallestProcessID || now < agent.startedAt) return std::nullopt;
    if (!belongsToPane(agent, request)) return std::nullopt;
    // A missing session id and one that does not parse both end as none, and so as no usage.
    const auto agentSession =
        agent.sessionId ? VarekAICore::UUID::parse(*agent.sessionId) : std::nullopt;
    if (!agentSession || agent.binding != bindingOf(agent.runtime) || !agent.usage)
        return std::nullopt;

    // Up to here a mismatch meant no usage for this pane. From here on the agent is accepted, so
    // usage that contradicts it is thrown as invalidUsage.
    const auto& usage = *agent.usage;
    const auto usageSession = VarekAICore::UUID::parse(usage.sessionId);
    if (!usageSession || *usageSession != *agentSession) throw Failure(Case::invalidUsage);
    if (usage.runtime != agent.runtime) throw Failure(Case::invalidUsage);
    if (!usage.tokens.isConsistent(usage.runtime)) throw Failure(Case::invalidUsage);
    if (!isActivityTime(usage.firstActivityAt, now) || !isActivityTime(usage.lastActivityAt, now))
        throw Failure(Case::invalidUsage);
    // The defaults let a missing time pass: a missing last time becomes now, a missing first time
    // 0. Only two present times can fail, such as first 200 and last 100.
    if (usage.lastActivityAt.value_or(now) < usage.firstActivityAt.value_or(0))
        throw Failure(Case::invalidUsage);
    if (usage.cost && (usage.runtime == Runtime::codex || !isValidCost(*usage.cost)))
        throw Failure(Case::invalidUsage);

    Usage result{usage.runtime, usage.tokens, std::nullopt};
    // isValidCost() has already required the currency to be EUR, so amount is in euros. The usd
    // figure is checked but not passed on.
    if (usage.cost) result.estimatedAPICostEUR = usage.cost->amount;
    return result;
}

}  // namespace OmbryLibrary

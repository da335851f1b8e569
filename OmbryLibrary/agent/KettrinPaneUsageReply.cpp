// Framing and strict decoding of the companion's reply lines.
#include "OmbryLibrary/agent/KettrinPaneUsageReply.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "OmbryLibrary/json/OptionalMember.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::KettrinPaneUsageReply {
namespace {

using Json = nlohmann::json;
using Case = KettrinPaneUsageWireFailureCase;

// Thrown by the converters below for any shape error and caught only in decodeReply, which turns
// it into the malformedReply failure. A converter called outside that try block would let this
// type escape to callers.
struct Malformed {};

[[noreturn]] void fail(Case failureCase) {
    throw Wire::Failure(failureCase);
}

// The bytes before the line feed, once the framing rules hold.
std::string_view framedBody(std::string_view line) {
    // The smallest frame is one byte plus the line feed, and the upper limit counts the line feed
    // too.
    if (line.size() < 2 || line.size() > Wire::maximumLineBytes) fail(Case::invalidFrame);
    if (line.back() != '\n') fail(Case::invalidFrame);
    const auto body = line.substr(0, line.size() - 1);
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and would look like control characters. An inner line feed or a carriage return is
    // refused, so "{}\r\n" fails, while tabs pass.
    for (const char byte : body)
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\t') fail(Case::invalidFrame);
    // A byte order mark is itself valid UTF-8, so the check after this one would let it through.
    if (body.starts_with("\xEF\xBB\xBF")) fail(Case::invalidFrame);
    if (!VarekAICore::isValidUTF8(body)) fail(Case::invalidFrame);
    return body;
}

// A member that may be absent or null.
const Json* optionalMember(const Json& object, const char* key) {
    return JSONMembers::member(object, key);
}

const Json& requiredMember(const Json& object, const char* key) {
    // Whatever the optional lookup reports as missing is malformed here, so the two helpers cannot
    // disagree on what counts as missing.
    const Json* value = optionalMember(object, key);
    if (!value) throw Malformed{};
    return *value;
}

const Json& objectOf(const Json& value) {
    if (!value.is_object()) throw Malformed{};
    return value;
}

std::string stringOf(const Json& value) {
    if (!value.is_string()) throw Malformed{};
    return value.get<std::string>();
}

bool booleanOf(const Json& value) {
    if (!value.is_boolean()) throw Malformed{};
    return value.get<bool>();
}

double doubleOf(const Json& value) {
    // Integers are accepted as well, so an amount of 2 becomes 2.0.
    if (!value.is_number()) throw Malformed{};
    return value.get<double>();
}

// A JSON integer within [minimum, maximum]; a fraction, an exponent form read as a float or a
// value out of range is malformed.
template <typename Integer>
Integer integerOf(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // The comparison is made in 64 bits before narrowing. For a 32-bit signed target,
        // 2147483648 exceeds 2147483647 and is malformed; converting first would turn it into a
        // negative number.
        if (number > std::uint64_t(std::numeric_limits<Integer>::max())) throw Malformed{};
        return Integer(number);
    }
    // Parsed non-negative integers have already taken the branch above, so an integer from JSON
    // text that gets here is negative. With a 32-bit signed target, -5 is returned and -3000000000
    // is malformed.
    if (!value.is_number_integer()) throw Malformed{};
    const auto number = value.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<Integer>) {
        throw Malformed{};  // negative: unsigned values arrive as number_unsigned
    } else {
        if (number < std::numeric_limits<Integer>::min() ||
            number > std::numeric_limits<Integer>::max())
            throw Malformed{};
        return Integer(number);
    }
}

template <typename Integer>
std::optional<Integer> optionalInteger(const Json& object, const char* key) {
    const Json* value = optionalMember(object, key);
    // Only a missing member gives an empty result. One that is there with the wrong type or range
    // still throws, so bad data is not mistaken for no data.
    if (!value) return std::nullopt;
    return integerOf<Integer>(*value);
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return stringOf(*value);
}

Wire::Runtime runtimeOf(const Json& value) {
    const auto runtime = Wire::runtimeWithRawValue(stringOf(value));
    // A runtime name that has no matching case makes the whole reply malformed, even if the rest
    // of it is well formed.
    if (!runtime) throw Malformed{};
    return *runtime;
}

Wire::Tokens tokensOf(const Json& value) {
    objectOf(value);
    Wire::Tokens tokens;
    tokens.input = integerOf<std::uint64_t>(requiredMember(value, "input"));
    tokens.output = integerOf<std::uint64_t>(requiredMember(value, "output"));
    tokens.cacheCreate = integerOf<std::uint64_t>(requiredMember(value, "cacheCreate"));
    tokens.cacheRead = integerOf<std::uint64_t>(requiredMember(value, "cacheRead"));
    // The two optional counts stay empty when missing, which keeps "not reported" apart from a
    // reported zero.
    tokens.reasoningOutput = optionalInteger<std::uint64_t>(value, "reasoningOutput");
    tokens.weighted = optionalInteger<std::uint64_t>(value, "weighted");
    // The total is taken as sent and is not compared with the other counts here.
    tokens.total = integerOf<std::uint64_t>(requiredMember(value, "total"));
    return tokens;
}

Cost costOf(const Json& value) {
    objectOf(value);
    // The values fill Cost by position, so their order must follow the order of its fields.
    // Swapping amount and usd would still compile, because both are doubles.
    return Cost{doubleOf(requiredMember(value, "amount")),
                stringOf(requiredMember(value, "currency")), doubleOf(requiredMember(value, "usd")),
                stringOf(requiredMember(value, "basis")),
                booleanOf(requiredMember(value, "estimate"))};
}

WireUsage usageOf(const Json& value) {
    objectOf(value);
    WireUsage usage;
    usage.sessionId = stringOf(requiredMember(value, "sessionId"));
    usage.runtime = runtimeOf(requiredMember(value, "runtime"));
    usage.tokens = tokensOf(requiredMember(value, "tokens"));
    // A missing cost is fine, but a cost that is there and lacks any of its five members fails the
    // whole usage record.
    if (const Json* cost = optionalMember(value, "cost")) usage.cost = costOf(*cost);
    usage.firstActivityAt = optionalInteger<std::int64_t>(value, "firstActivityAt");
    usage.lastActivityAt = optionalInteger<std::int64_t>(value, "lastActivityAt");
    return usage;
}

Agent agentOf(const Json& value) {
    objectOf(value);
    Agent agent;
    agent.runtime = runtimeOf(requiredMember(value, "runtime"));
    agent.pid = integerOf<std::int32_t>(requiredMember(value, "pid"));
    agent.parentPid = integerOf<std::int32_t>(requiredMember(value, "parentPid"));
    agent.startedAt = integerOf<std::int64_t>(requiredMember(value, "startedAt"));
    agent.sessionId = optionalString(value, "sessionId");
    agent.binding = stringOf(requiredMember(value, "binding"));
    if (const Json* usage = optionalMember(value, "usage")) agent.usage = usageOf(*usage);
    return agent;
}

Hello helloOf(const Json& value) {
    objectOf(value);
    Hello hello;
    hello.service = stringOf(requiredMember(value, "service"));
    // This is the "protocol" member inside the hello result and is only stored here. The version
    // that decodeReply compares is the envelope's "v".
    hello.proto = integerOf<std::int64_t>(requiredMember(value, "protocol"));
    hello.readOnly = booleanOf(requiredMember(value, "readOnly"));
    const Json& methods = requiredMember(value, "methods");
    if (!methods.is_array()) throw Malformed{};
    // Order and duplicates are kept as sent, and an empty array is accepted.
    for (const auto& method : methods) hello.methods.push_back(stringOf(method));
    return hello;
}

Match matchOf(const Json& value) {
    objectOf(value);
    Match match;
    // Having no match is a valid result: the field stays empty and the candidates are still
    // counted.
    if (const Json* agent = optionalMember(value, "match")) match.match = agentOf(*agent);
    match.matchedBy = optionalString(value, "matchedBy");
    match.confidence = optionalString(value, "confidence");
    const Json& candidates = requiredMember(value, "candidates");
    if (!candidates.is_array()) throw Malformed{};
    // Candidates are only required to be objects, and their members are not read. An array of two
    // empty objects gives a count of 2, while one holding an object and a number is malformed.
    for (const auto& candidate : candidates) objectOf(candidate);
    match.candidateCount = candidates.size();
    return match;
}

// The envelope's checks in their order; the result once they all hold.
template <typename Result, typename ResultOf>
Result decodeReply(std::string_view line, std::int64_t id, ResultOf&& resultOf) {
    // Framing runs outside the try block because it throws the final failure itself, and nothing
    // is parsed until it has passed.
    const auto body = framedBody(line);
    std::int64_t version = 0;
    std::optional<std::int64_t> replyID;
    bool ok = false;
    std::optional<Result> result;
    bool hasError = false;
    try {
        const auto document = StrictJSONObject::readDocument(body);
        if (!document) throw Malformed{};
        const Json& reply = objectOf(*document);
        version = integerOf<std::int64_t>(requiredMember(reply, "v"));
        replyID = optionalInteger<std::int64_t>(reply, "id");
        ok = booleanOf(requiredMember(reply, "ok"));
        // The result is converted before the version and id are compared, so a reply with a badly
        // shaped result reports malformedReply even when its version is also different.
        if (const Json* value = optionalMember(reply, "result")) result = resultOf(*value);
        if (const Json* error = optionalMember(reply, "error")) {
            objectOf(*error);
            // Only the presence of an error object is recorded; what it holds is not read.
            hasError = true;
        }
    } catch (const Malformed&) {
        fail(Case::malformedReply);
    }
    if (version != Wire::protocolVersion) fail(Case::unsupportedProtocol);
    // The reply's id is optional, and an empty optional differs from every number, so a reply
    // without an id ends here as well.
    if (replyID != id) fail(Case::wrongReply);
    // Two combinations are consistent: ok with a result and no error, which returns, and not ok
    // with an error and no result, which is requestRejected. Every other mix, such as ok with
    // both, is malformed.
    if (ok) {
        if (!result || hasError) fail(Case::malformedReply);
        return std::move(*result);
    }
    if (hasError && !result) fail(Case::requestRejected);
    fail(Case::malformedReply);
}

}  // namespace

Hello decodeHello(std::string_view line, std::int64_t id) {
    return decodeReply<Hello>(line, id, helloOf);
}

Match decodeMatch(std::string_view line, std::int64_t id) {
    return decodeReply<Match>(line, id, matchOf);
}

}  // namespace OmbryLibrary::KettrinPaneUsageReply

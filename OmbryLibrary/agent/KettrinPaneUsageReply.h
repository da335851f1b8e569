// The reply records of the companion's local agent API as decoded from one framed line: the
// framing rules, the envelope and the two result shapes. Used only by KettrinPaneUsageWire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/agent/KettrinPaneUsageWire.h"

namespace OmbryLibrary::KettrinPaneUsageReply {

using Wire = KettrinPaneUsageWire;

struct Hello {
    std::string service;
    std::int64_t proto = 0;
    bool readOnly = false;
    std::vector<std::string> methods;
};

struct Cost {
    double amount = 0;
    std::string currency;
    double usd = 0;
    std::string basis;
    bool estimate = false;
};

struct WireUsage {
    std::string sessionId;
    Wire::Runtime runtime = Wire::Runtime::claudeCode;
    Wire::Tokens tokens;
    std::optional<Cost> cost;
    std::optional<std::int64_t> firstActivityAt;
    std::optional<std::int64_t> lastActivityAt;
};

struct Agent {
    Wire::Runtime runtime = Wire::Runtime::claudeCode;
    std::int32_t pid = 0;
    std::int32_t parentPid = 0;
    std::int64_t startedAt = 0;
    std::optional<std::string> sessionId;
    std::string binding;
    std::optional<WireUsage> usage;
};

struct Match {
    std::optional<Agent> match;
    std::optional<std::string> matchedBy;
    std::optional<std::string> confidence;
    std::size_t candidateCount = 0;
};

// The result of a good reply with the expected id; throws the Part's failure otherwise (framing,
// shape, version, id, then the agreement of ok, result and error).
Hello decodeHello(std::string_view line, std::int64_t id);
Match decodeMatch(std::string_view line, std::int64_t id);

}  // namespace OmbryLibrary::KettrinPaneUsageReply

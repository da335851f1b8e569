#pragma once

#include <string_view>

#include "base/ReplySink.h"

namespace zaririrovi {

// The answer to the OSC 7501 capability query: 79 bytes ending in BEL when the query did, else
// 80 bytes ending in ESC "\".
std::string_view agentStatusCapabilityAnswer(bool endedWithBel) noexcept;

// Answers the query only while the host takes agent status reports.
void writeAgentStatusCapability(const ReplySink& reply, bool agentStatusInstalled,
                                bool endedWithBel) noexcept;

}  // namespace zaririrovi

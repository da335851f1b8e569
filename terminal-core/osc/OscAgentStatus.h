// OSC 7501, the agent status protocol: the capability query "?" and strictly checked status
// reports, plus the rules that pick a report's fields out for the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/CoreLog.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::size_t kAgentStatusMaxPayload = 4087;
inline constexpr std::size_t kAgentStatusMaxKey = 16;
inline constexpr std::size_t kAgentStatusMaxId = 128;
inline constexpr std::size_t kAgentStatusMaxIdSegments = 8;
inline constexpr std::size_t kAgentStatusMaxIdSegment = 32;
inline constexpr std::size_t kAgentStatusMaxApp = 32;
inline constexpr std::size_t kAgentStatusMaxTitleText = 256;
inline constexpr std::size_t kAgentStatusMaxTitle = 192;
inline constexpr std::size_t kAgentStatusMaxMessageText = 2732;
inline constexpr std::size_t kAgentStatusMaxMessage = 2048;
inline constexpr std::uint8_t kAgentStatusNoProgress = 255;

enum class AgentStatusKind : std::uint32_t { none = 0, permission = 1, question = 2, auth = 3 };

// Why a report was refused.
enum class AgentStatusError { tooLong, invalidId, invalidText, invalidState };
std::string_view agentStatusErrorName(AgentStatusError error);

// The query or the accepted report of an OSC 7501 payload; none (logged under
// "osc_program_status") when the report breaks a rule.
std::optional<osc::ProgramStatus> parseAgentStatus(std::string_view payload, bool terminatedByBel);

// The value of the last field `key` whose value holds only A-Z a-z 0-9 + , - . / = _, or none.
std::optional<std::string_view> agentStatusField(std::string_view payload, std::string_view key);

// What the host receives for an accepted report. Title and message are decoded into the
// caller's buffers and lent with them.
struct AgentStatusReport {
    AgentStatusState state = AgentStatusState::idle;
    AgentStatusKind kind = AgentStatusKind::none;
    std::uint8_t progress = kAgentStatusNoProgress;
    std::string_view id;
    std::string_view app;
    std::string_view title;
    std::string_view message;
};

// Picks the fields of an accepted report (one `parseAgentStatus` let through).
AgentStatusReport agentStatusReport(std::string_view payload, AgentStatusState state,
                                    std::span<char, kAgentStatusMaxTitle> titleBuffer,
                                    std::span<char, kAgentStatusMaxMessage> messageBuffer);

}  // namespace zaririrovi

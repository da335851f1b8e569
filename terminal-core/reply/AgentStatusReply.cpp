/*
 * Picks one of two constant answers that differ only in their terminator, and sends it when agent
 * status reports are installed.
 */
#include "reply/AgentStatusReply.h"

namespace zaririrovi {
namespace {
// A macro because only adjacent literals can be joined with each terminator at compile time.
#define ZARIRIROVI_AGENT_CAPABILITIES \
    "\x1b]7501;?:states=idle,working,done,blocked,error:kinds=permission,question,auth"
constexpr std::string_view answerWithBel = ZARIRIROVI_AGENT_CAPABILITIES "\x07";
constexpr std::string_view answerWithSt = ZARIRIROVI_AGENT_CAPABILITIES "\x1b\\";
#undef ZARIRIROVI_AGENT_CAPABILITIES
// BEL is one byte and ESC "\" two, hence 79 and 80.
static_assert(answerWithBel.size() == 79 && answerWithSt.size() == 80);
}  // namespace

std::string_view agentStatusCapabilityAnswer(bool endedWithBel) noexcept {
    return endedWithBel ? answerWithBel : answerWithSt;
}

void writeAgentStatusCapability(const ReplySink& reply, bool agentStatusInstalled,
                                bool endedWithBel) noexcept {
    if (agentStatusInstalled) reply(agentStatusCapabilityAnswer(endedWithBel));
}

}  // namespace zaririrovi

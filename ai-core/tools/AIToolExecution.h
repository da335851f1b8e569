#pragma once

#include "identifiers/AIIdentifiers.h"

#include <Async.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VarekAICore {

// One turn of a tool-using conversation.
struct AITurnID {
    std::uint64_t value = 0;
    bool operator==(const AITurnID&) const = default;
};

// The evidence gathered by tool calls during a turn, which output validators check answers against.
struct AITurnEvidence {
    std::vector<std::string> texts;
    std::set<std::string> citationIDs;
    bool operator==(const AITurnEvidence&) const = default;
};

// The evidence ledger of a tool gate, read on its own serial executor.
class AITurnEvidenceLedger {
public:
    struct Snapshot {
        std::optional<AITurnID> current;
        AITurnEvidence evidence;
    };
    virtual ~AITurnEvidenceLedger() = default;
    // The current turn and its evidence, read together.
    virtual OmbryAsync::Awaitable<Snapshot> snapshot() = 0;
};

// The tool gate of the governance layer, as far as the model contract and the runner see it.
class AIToolGate {
public:
    virtual ~AIToolGate() = default;
    virtual std::shared_ptr<AITurnEvidenceLedger> ledger() const = 0;
};

// The context through which a model runs, inside its own session, the tool calls it makes.
struct AIToolExecution {
    std::shared_ptr<AIToolGate> gate;
    AITurnID turn;
    std::set<AIDataClass> permittedDataClasses;
};

}  // namespace VarekAICore

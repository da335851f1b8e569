// The one rule that picks the backend for a piece of AI work from three facts the caller gathers
// just before asking: whether the user allows on-device models at all, whether the local model
// is ready and whether the system model is available now. A plain value: nothing is cached.
#pragma once

#include <optional>

#include "OmbryLibrary/ai/CommandModelBackend.h"
#include "OmbryLibrary/ai/CommandModelTask.h"

namespace OmbryLibrary {

struct CommandModelRouter {
    bool enabled = false;
    bool mlxAvailable = false;
    bool foundationModelsAvailable = false;

    // The system model whenever it is available, except for inline completion, which only ever
    // runs on the local model; nothing when the setting is off or no fitting model is there.
    std::optional<CommandModelBackend> backend(CommandModelTask task) const;

    friend bool operator==(const CommandModelRouter&, const CommandModelRouter&) = default;
};

}  // namespace OmbryLibrary

/*
 * Tests the setting first, then the system model; inlineCompletion skips that one and can only get
 * mlx or nothing.
 */
#include "OmbryLibrary/ai/CommandModelRouter.h"

namespace OmbryLibrary {

std::optional<CommandModelBackend> CommandModelRouter::backend(CommandModelTask task) const {
    if (!enabled) return std::nullopt;
    if (foundationModelsAvailable && task != CommandModelTask::inlineCompletion)
        return CommandModelBackend::foundationModels;
    if (mlxAvailable) return CommandModelBackend::mlx;
    return std::nullopt;
}

}  // namespace OmbryLibrary

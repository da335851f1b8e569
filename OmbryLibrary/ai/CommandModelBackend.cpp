#include "OmbryLibrary/ai/CommandModelBackend.h"

namespace OmbryLibrary {

std::string_view rawValue(CommandModelBackend backend) {
    switch (backend) {
        case CommandModelBackend::mlx:
            return "mlx";
        case CommandModelBackend::foundationModels:
            return "foundationModels";
    }
    return "";
}

std::optional<CommandModelBackend> commandModelBackend(std::string_view raw) {
    for (const auto backend : allCommandModelBackends)
        if (rawValue(backend) == raw) return backend;
    return std::nullopt;
}

}  // namespace OmbryLibrary

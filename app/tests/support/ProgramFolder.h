// A private folder under /tmp for the whole test program, removed when the program ends (late:
// after the objects made after it) by the process that made it, never by a forked child that
// exits.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Ombry::Testing {

// Empty when the folder cannot be made.
inline std::optional<std::filesystem::path> makeProgramFolder(const std::string& prefix) {
    struct Made {
        std::mutex lock;
        std::vector<std::filesystem::path> folders;
        pid_t owner = ::getpid();
    };
    static Made* made = [] {
        auto* state = new Made;  // never destroyed: the exit handler reads it last
        std::atexit([] {
            if (::getpid() != made->owner) return;
            const std::lock_guard guard(made->lock);
            std::error_code ignored;
            for (const auto& folder : made->folders) std::filesystem::remove_all(folder, ignored);
        });
        return state;
    }();
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    const std::lock_guard guard(made->lock);
    made->folders.emplace_back(pattern);
    return made->folders.back();
}

}  // namespace Ombry::Testing

// Environment variables a test changes for its own length: each is put back as it was (value or
// absence) when the object goes, so the next test in the process starts from the same
// environment whatever ran before it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OmbryLibrary::Testing {

class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() { restore(); }

    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }
    // Puts every changed variable back, the latest change first.
    void restore() {
        for (auto each = saved_.rbegin(); each != saved_.rend(); ++each) {
            if (each->second)
                ::setenv(each->first.c_str(), each->second->c_str(), 1);
            else
                ::unsetenv(each->first.c_str());
        }
        saved_.clear();
    }

  private:
    // Only the value before the first change counts.
    void remember(const std::string& name) {
        for (const auto& each : saved_)
            if (each.first == name) return;
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace OmbryLibrary::Testing

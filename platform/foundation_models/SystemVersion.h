// The platform version the model layer reports to its callers' version gates. Linux has no such
// version: it is a value the process (or a test) sets, 27.0.0 by default so that every newer path
// (token usage, reasoning levels, the newer error types) is live.
#pragma once

#include <compare>
#include <cstdint>

namespace OmbryFoundationModels {

struct OperatingSystemVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    auto operator<=>(const OperatingSystemVersion&) const = default;
};

class SystemVersion final {
  public:
    static constexpr OperatingSystemVersion defaultVersion{27, 0, 0};

    static OperatingSystemVersion current();
    static bool isAtLeast(std::int32_t major, std::int32_t minor = 0, std::int32_t patch = 0);

    // Sets the version for the life of the object and puts the previous one back after it.
    class Override final {
      public:
        explicit Override(OperatingSystemVersion version);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

      private:
        OperatingSystemVersion previous_;
    };
};

}  // namespace OmbryFoundationModels

#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <optional>
#include <string>

namespace VarekSecurity {

// This machine's authentication context: what an owner check is evaluated in. It carries the
// reason shown by the prompt and lets whoever ends it dismiss a prompt that is showing. Ending
// it is final; a conversation that starts after it ended is refused.
class PlatformAuthContext final {
  public:
    explicit PlatformAuthContext(std::optional<std::string> localizedReason)
        : localizedReason_(std::move(localizedReason)) {}
    PlatformAuthContext(const PlatformAuthContext&) = delete;
    PlatformAuthContext& operator=(const PlatformAuthContext&) = delete;

    const std::optional<std::string>& localizedReason() const { return localizedReason_; }

    // Ends the context and runs the dismissal of a running evaluation, if one is set.
    void invalidate();
    // How often invalidate was called (the kit calls it once).
    std::uint32_t invalidationCount() const;

    // Sets what ending the context does to the running evaluation; false (and nothing kept) when
    // the context has ended already. An empty function clears it.
    bool setDismissal(std::function<void()> dismissal);

  private:
    std::optional<std::string> localizedReason_;
    mutable std::mutex mutex_;
    bool ended_ = false;
    std::uint32_t invalidations_ = 0;
    std::function<void()> dismissal_;
};

}  // namespace VarekSecurity

// The machine's authentication context: ending it and dismissing a running evaluation.
#include "VarekSecurity/auth/PlatformAuthContext.h"

namespace VarekSecurity {

void PlatformAuthContext::invalidate() {
    std::function<void()> dismissal;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        ++invalidations_;
        dismissal = std::exchange(dismissal_, nullptr);
    }
    // Outside the lock: the dismissal wakes a conversation that may take the lock itself.
    if (dismissal) dismissal();
}

std::uint32_t PlatformAuthContext::invalidationCount() const {
    std::lock_guard lock(mutex_);
    return invalidations_;
}

bool PlatformAuthContext::setDismissal(std::function<void()> dismissal) {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    dismissal_ = std::move(dismissal);
    return true;
}

}  // namespace VarekSecurity

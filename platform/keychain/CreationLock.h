#pragma once

#include <optional>
#include <utility>

#include "common/OwnedDescriptor.h"

// The per-user lock under which names are checked and items created or renamed, so that two
// processes never both find a name free and both create it. The file is "keychain.lock" in the
// private folder $XDG_RUNTIME_DIR/ombry (made 0700 when missing; refused when it is not the
// user's own or grants anyone else access).
namespace OmbryKeychain {

class CreationLock final {
  public:
    // Waits for the lock; nothing when the private folder or the file cannot be used.
    static std::optional<CreationLock> acquire();

    CreationLock(CreationLock&& other) noexcept = default;
    CreationLock& operator=(CreationLock&&) = delete;
    CreationLock(const CreationLock&) = delete;

  private:
    explicit CreationLock(OmbryCommon::OwnedDescriptor descriptor)
        : descriptor_(std::move(descriptor)) {}
    OmbryCommon::OwnedDescriptor descriptor_;
};

}  // namespace OmbryKeychain

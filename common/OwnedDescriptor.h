// A file descriptor with one owner, closed once when the owner lets it go: every module's
// "close this on every way out".
#pragma once

#include <unistd.h>

#include <utility>

namespace OmbryCommon {

class OwnedDescriptor final {
  public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    ~OwnedDescriptor() { reset(); }

    int get() const { return descriptor_; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(descriptor_, -1); }
    explicit operator bool() const { return descriptor_ >= 0; }
    // Closes the descriptor; an error on closing is of no use to anyone and is ignored.
    void reset() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

  private:
    int descriptor_ = -1;
};

}  // namespace OmbryCommon

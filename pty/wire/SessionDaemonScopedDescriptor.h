#pragma once

#include <unistd.h>

#include <utility>

namespace TermPTY {

// Closes the descriptor it holds when it goes out of scope, unless it was released.
class SessionDaemonScopedDescriptor final {
  public:
    explicit SessionDaemonScopedDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~SessionDaemonScopedDescriptor() { reset(); }
    SessionDaemonScopedDescriptor(const SessionDaemonScopedDescriptor&) = delete;
    SessionDaemonScopedDescriptor& operator=(const SessionDaemonScopedDescriptor&) = delete;

    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor = -1) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

  private:
    int descriptor_;
};

}  // namespace TermPTY

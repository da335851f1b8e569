// When the reconnection's scheduled steps run: a one-shot action after some seconds that its
// handle can cancel. The application's clock runs them on its main loop; tests drive a manual
// one. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace TermMux {

class ReconnectClock {
  public:
    // Cancelling makes a scheduled action that has not run yet never run.
    class Handle {
      public:
        explicit Handle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
        void cancel() const { *cancelled_ = true; }

      private:
        std::shared_ptr<bool> cancelled_;
    };

    virtual ~ReconnectClock() = default;
    virtual Handle schedule(double seconds, std::function<void()> action) = 0;
};

}  // namespace TermMux

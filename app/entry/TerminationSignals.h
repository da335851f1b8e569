// SIGTERM, SIGINT and SIGHUP end the application as a quit does: the event loop ends and the
// quit's clean-up runs (the bridges' sockets and folders are removed), without asking about
// running programs. Caught while the object lives.
#pragma once

#include <memory>
#include <vector>

#include "platform/dispatch/DispatchSource.h"

namespace Ombry {

class TerminationSignals final {
  public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    std::vector<OmbryDispatch::DispatchSource> sources_;
};

}  // namespace Ombry

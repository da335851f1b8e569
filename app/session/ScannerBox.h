// A pane's remote stream scanner behind its lock, and the pane's output observer that feeds it:
// each chunk of program output is scanned under the box's lock, then, with the lock released,
// the events update the pane's context tracker and notifications go to the pane's callback.
// Invariants: the box's lock and the tracker's lock are never held together; the observer only
// reads the chunk.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "OmbryLibrary/remote/RemoteContextTracker.h"
#include "OmbryLibrary/remote/RemoteStreamScanner.h"

namespace Ombry {

class ScannerBox {
  public:
    using Notify = std::function<void(const std::string& title, const std::string& body)>;

    // A scanner for this machine's current host name.
    ScannerBox();

    void handleOutput(std::span<const std::uint8_t> bytes,
                      OmbryLibrary::RemoteContextTracker& tracker, const Notify& notify);
    // A fresh scanner for a program started again in the same pane.
    void replaceScanner();

  private:
    std::mutex lock_;
    OmbryLibrary::RemoteStreamScanner scanner_;
};

}  // namespace Ombry

/*
 * Turns output chunks into tracker updates and notifications, keeping one scanner across chunks
 * until it is replaced.
 */
#include "app/session/ScannerBox.h"

namespace Ombry {

ScannerBox::ScannerBox() : scanner_(OmbryLibrary::localHostName()) {}

void ScannerBox::handleOutput(std::span<const std::uint8_t> bytes,
                              OmbryLibrary::RemoteContextTracker& tracker, const Notify& notify) {
    std::vector<OmbryLibrary::RemoteStreamScanner::Event> events;
    {
        // The mutex is not recursive; the scope ends before the events go out, so a callback may
        // call back into this box.
        std::lock_guard guard(lock_);
        events = scanner_.scan(bytes);
    }
    for (const auto& event : events) {
        tracker.apply(event);
        if (event.kind == OmbryLibrary::RemoteStreamScanner::Event::Kind::notification && notify)
            notify(event.title, event.body);
    }
}

void ScannerBox::replaceScanner() {
    // Built before locking, so the host name lookup does not hold up a scan.
    OmbryLibrary::RemoteStreamScanner fresh(OmbryLibrary::localHostName());
    std::lock_guard guard(lock_);
    scanner_ = std::move(fresh);
}

}  // namespace Ombry

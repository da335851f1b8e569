/*
 * Folds the scanner's events into a small state under one mutex. Directory reports replace the
 * host and path together, and a command start copies the host of that moment.
 */
#include "OmbryLibrary/remote/RemoteContextTracker.h"

namespace OmbryLibrary {

void RemoteContextTracker::apply(const RemoteStreamScanner::Event& event) {
    std::lock_guard guard(lock_);
    switch (event.kind) {
        case RemoteStreamScanner::Event::Kind::directory:
            // A report without a host clears the previous one, which is how a return to this
            // machine shows.
            current_ = event.host;
            currentPath_ = event.path;
            sawDirectory_ = true;
            return;
        case RemoteStreamScanner::Event::Kind::commandStarted:
            // This copy stays as it is when later directory reports change the current host, until
            // the next command start or a reset.
            atCommandStart_ = current_;
            return;
        case RemoteStreamScanner::Event::Kind::notification:
            return;
    }
}

void RemoteContextTracker::reset() {
    std::lock_guard guard(lock_);
    current_.reset();
    currentPath_.reset();
    atCommandStart_.reset();
    sawDirectory_ = false;
}

std::optional<std::string> RemoteContextTracker::currentHost() const {
    std::lock_guard guard(lock_);
    return current_;
}

std::optional<std::string> RemoteContextTracker::hostAtCommandStart() const {
    std::lock_guard guard(lock_);
    return atCommandStart_;
}

std::optional<std::string> RemoteContextTracker::currentPath() const {
    std::lock_guard guard(lock_);
    return currentPath_;
}

bool RemoteContextTracker::sawDirectory() const {
    std::lock_guard guard(lock_);
    return sawDirectory_;
}

}  // namespace OmbryLibrary

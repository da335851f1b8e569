/*
 * Keeps a bounded list of events in memory and supplies the texts shown for them. Writing and
 * reading both go through the lock of entries_, and readers get a copy, so they can walk it while
 * other threads record. The label functions use no shared state.
 */
#include "OmbryLibrary/agent/TerminalMCPActivity.h"

namespace OmbryLibrary {

void TerminalMCPActivity::record(Kind kind, Outcome outcome,
                                 std::chrono::system_clock::time_point time) {
    entries_.withLock([&](std::vector<Entry>& entries) {
        // Makes room before appending: with 64 entries the first one goes and the new one becomes
        // the 64th. The order is that of the calls, whatever time is passed in.
        if (entries.size() >= capacity) entries.erase(entries.begin());
        entries.push_back({time, kind, outcome});
    });
}

std::vector<TerminalMCPActivity::Entry> TerminalMCPActivity::entries() const {
    return entries_.withLock([](const std::vector<Entry>& entries) { return entries; });
}

std::string_view TerminalMCPActivity::label(Kind kind) {
    switch (kind) {
        case Kind::readRequest:
            return "Output read";
        case Kind::proposalRequest:
            return "Command proposal";
        case Kind::invalidRequest:
            return "Unrecognized request";
        case Kind::shareApproval:
            return "Share approval";
        case Kind::draftReview:
            return "Draft review";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "";
}

std::string_view TerminalMCPActivity::label(Outcome outcome) {
    switch (outcome) {
        case Outcome::delivered:
            return "Sent";
        case Outcome::queued:
            return "Queued for review";
        case Outcome::denied:
            return "Refused";
        case Outcome::interrupted:
            return "Interrupted";
        case Outcome::invalid:
            return "Invalid or incomplete";
        case Outcome::approved:
            return "Approved";
        case Outcome::canceled:
            return "Canceled";
        case Outcome::revoked:
            return "Revoked";
        case Outcome::expired:
            return "Expired";
        case Outcome::copied:
            return "Copied";
        case Outcome::copyFailed:
            return "Copy failed";
        case Outcome::unavailable:
            return "No longer available";
    }
    return "";
}

}  // namespace OmbryLibrary

// Collects the failures a session reports from background threads (input refused, exit status
// not verifiable) and delivers them, coalesced, once per scheduled delivery: every failure
// noted before the delivery runs arrives in one call with the union of their kinds.
// schedule and deliver run with no lock held.
#pragma once

#include <functional>
#include <memory>

#include "common/Locked.h"
#include "TermSession/session/SurfaceFailures.h"

namespace TermSession {

class SurfaceFailureSignal final : public std::enable_shared_from_this<SurfaceFailureSignal> {
public:
    // Arranges to run the given work later (the view: on the main queue 250 ms later).
    using Schedule = std::function<void(std::function<void()>)>;
    using Deliver = std::function<void(SurfaceFailures)>;

    static std::shared_ptr<SurfaceFailureSignal> create(Schedule schedule, Deliver deliver);

    void noteInputRejected();
    void noteExitObservationFailed();
    // Takes the collected failures, makes the signal idle again and hands them to deliver.
    void deliver();

    SurfaceFailureSignal(Schedule schedule, Deliver deliver);  // use create

private:
    struct State {
        SurfaceFailures failures;
        bool scheduled = false;
    };
    void note(SurfaceFailures failure);

    const Schedule schedule_;
    const Deliver deliver_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermSession

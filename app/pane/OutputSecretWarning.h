// The warning that the last command's output may hold a secret (a token, a key, a password on a
// command line). Once a local pane the user is looking at is back at its prompt, the finished
// command's output is scanned once, in the background, with the engine's secret rules (its
// first and last 16 lines); when they match, the pane shows "Possible secret. See Pane ▸ Hide
// and Exclude Last Output." At most one scan runs at a time in the whole program, scans start at
// least 0.25 seconds apart, and each command's output is scanned at most once. The decision to
// show the notice is made again on the main thread with fresh state. The scans are counted by
// the OutputSecretScans of the pane's effects (the composition root's); a pane without one is
// never scanned. Main thread only.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/CommandLog.h"
#include "app/session/TerminalMCPSecureState.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace Ombry {

class PaneView;

class OutputSecretWarning final {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds scanSpacing{250};
    static constexpr const char* noticeText =
        "Possible secret. See Pane \u25b8 Hide and Exclude Last Output.";
    static constexpr const char* hiddenText =
        "Output hidden in this pane and excluded from Ombry sharing.";
    static constexpr const char* unlocatableText =
        "The output could not be located. Close this pane to resume with a new terminal.";

    // One command output of one pane.
    struct Request {
        std::string paneID;
        TermSession::CommandLog::Clock::time_point commandStart;
        friend bool operator==(const Request&, const Request&) = default;
    };
    struct Candidate {
        TermSession::CommandLog::Entry entry;
        TermMux::SessionPrivacyStamp privacy;
        TerminalMCPSecureState::Stamp secure;
    };

    // Whether the pane's last output may be judged now: the active application's key window
    // shows it as its tab's focused pane; it is local, not private, at its prompt on the primary
    // screen; secure keyboard entry is off.
    static bool isEligible(PaneView& pane);
    // The pane's last command when it may be scanned: eligible, the log's last entry, the
    // program's input known not to be hidden, and its output allowed to be shared.
    static std::optional<Candidate> candidate(PaneView& pane);
    // Starts at most one background scan of the pane's last output, counted by the scans of the
    // pane's effects; nothing without them.
    static void consider(PaneView& pane);
    // "Hide and Exclude Last Output": withdraws the candidate from sharing, then hides its output
    // in the pane and says so; nothing happens without a candidate the pane's public output
    // record gives up.
    static void hideAndExcludeLastOutput(PaneView& pane);

    // The toast text in the "OutputSecretWarning" table.
    static QString notice();
};

// The program's scans of last outputs: whether one runs, the output scanned last and when the
// last scan started, and the queue they run on. A scan that ends after its scans went changes
// nothing; going, they wait for the scan in flight. Main thread only.
class OutputSecretScans final {
  public:
    OutputSecretScans();
    ~OutputSecretScans();
    OutputSecretScans(const OutputSecretScans&) = delete;
    OutputSecretScans& operator=(const OutputSecretScans&) = delete;

    bool inFlight() const;
    std::optional<OutputSecretWarning::Request> lastRequest() const;

  private:
    friend class OutputSecretWarning;
    struct State {
        std::optional<OutputSecretWarning::Request> lastRequest;
        std::optional<OutputSecretWarning::Clock::time_point> lastStart;
        bool inFlight = false;
    };
    // Shared with the scan in flight, which holds it weakly.
    std::shared_ptr<State> state_;
    // Made with the first scan.
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
};

}  // namespace Ombry

// Letting a program in a pane read the pane's last command output once: the pane action that
// masks and filters the output and shows the user exactly what will be read, the one grant the
// bridge holds, the read request's answer (constant-time token test, every condition tested
// again, one take), the 60-second expiry, and the revocations on pane, window, privacy and
// secure-input changes. Each decision leaves a "shareApproval" record in the activity log.
// The agent bridge owns it and makes deliver its broker's read handler; the grant keeps the open
// panes it was approved among (the composition root revokes every grant at shut-down, before
// those go). Its clock, timer and question are the bridge's. The expiry scheduled for a grant
// does nothing once the controller went. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPDelivery.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/CommandLog.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/session/WeakPane.h"

namespace Ombry {

class EditorServer;
class OpenPanes;
class PaneControls;

class TerminalMCPController final {
  public:
    static constexpr std::chrono::seconds readWindow{60};
    static constexpr std::int64_t filterLimit = 5000;

    struct Texts {
        static constexpr const char* notEligible = "Share from an empty, public local shell prompt.";
        static constexpr const char* excluded =
            "Output hidden in this pane and excluded from Ombry sharing.";  // "OutputSecretWarning"
        static constexpr const char* noOutput = "No eligible output from a completed command.";
        static constexpr const char* tooLarge = "The filtered output is too large to share.";
        static constexpr const char* message = "Share Last Output with Agent?";
        static constexpr const char* informative =
            "A program started in this pane can read this exact filtered text once within 60 "
            "seconds. The program may send it outside this computer.";
        static constexpr const char* outputLabel = "Exact filtered output";
        static constexpr const char* cancel = "Cancel";
        static constexpr const char* allow = "Allow One Read";
        static constexpr const char* changed = "The pane changed while you reviewed the output.";
        static constexpr const char* approved = "Agent output approved for one read \u00B7 60 seconds";
        static constexpr const char* read = "Agent output read authorized";
    };

    struct Grant {
        WeakPane pane;
        // Where the read tests that the pane is still shown in a terminal window.
        OpenPanes* panes = nullptr;
        std::string token;
        TermMux::SessionPrivacyStamp privacy;
        TerminalMCPSecureState::Stamp secure;
        std::chrono::system_clock::time_point commandStart;
        std::shared_ptr<OmbryLibrary::TerminalMCPApproval> approval;
    };

    // Masks the editor server's token in what it shares, records its decisions in the activity
    // log, stamps its grant with the secure state and asks and times through the UI; all four
    // must outlive it.
    TerminalMCPController(const EditorServer& editor, OmbryLibrary::TerminalMCPActivity& activity,
                          const TerminalMCPSecureState& secureState, const AgentBridgeUI& ui)
        : editor_(editor), activity_(activity), secureState_(secureState), ui_(ui) {}
    // A grant still held is revoked (unrecorded), so a read already handed out fails.
    ~TerminalMCPController();
    TerminalMCPController(const TerminalMCPController&) = delete;
    TerminalMCPController& operator=(const TerminalMCPController&) = delete;

    void shareLastOutput(PaneControls& pane, OpenPanes& panes);
    // The broker's read handler.
    std::optional<OmbryLibrary::TerminalMCPDelivery> deliver(const std::string& token);
    void expire(const std::shared_ptr<OmbryLibrary::TerminalMCPApproval>& approval);
    void revokeShare(bool record);
    // Revokes (recorded) when the grant belongs to the pane.
    void revokeShare(PaneControls& pane);
    // Revokes (recorded) when the grant is of that command of the pane.
    void revokeShare(PaneControls& pane, std::chrono::system_clock::time_point commandStart);

    const std::optional<Grant>& activeGrant() const { return grant_; }
    // The output with the pane's read and proposal tokens and the editor bridge token masked.
    std::string maskedOutput(std::string output, PaneControls& pane) const;
    // The same with the editor bridge token given (empty: none to mask).
    static std::string maskedOutput(std::string output, PaneControls& pane,
                                    const std::string& editorToken);

  private:
    struct Review;
    void askAndApprove(const Review& review, const std::string& filtered);
    void approve(const Review& review);
    void record(OmbryLibrary::TerminalMCPActivity::Outcome outcome);

    const EditorServer& editor_;
    OmbryLibrary::TerminalMCPActivity& activity_;
    const TerminalMCPSecureState& secureState_;
    const AgentBridgeUI& ui_;
    std::optional<Grant> grant_;
    // Goes with the controller: the scheduled expiry checks it first.
    QObject lifetime_;
};

}  // namespace Ombry

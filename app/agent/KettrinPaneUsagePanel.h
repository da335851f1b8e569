// "Agent Usage for This Pane…": asks the companion metering program which coding agent it has
// verified in the focused pane's shell and how many tokens its session used, and shows the
// answer as an alert sheet on the window. Only a local, non-private pane of this user, without
// secure keyboard entry, is asked about; at most one lookup runs at a time, off the main thread;
// its outcome is dropped unless window, tab, focus, privacy, secure entry and the pane's process
// are all as they were when it started. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "OmbryLibrary/agent/KettrinPaneUsageTransport.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

class OpenPanes;
class PaneControls;
class TabbedWindow;
class TerminalMCPSecureState;

class KettrinPaneUsagePanel final : public QObject, public ActionResponder {
  public:
    using Identity = OmbryLibrary::KettrinPaneUsageTransport::ProcessIdentity;
    using Usage = OmbryLibrary::KettrinPaneUsageWire::Usage;
    // The exchange for one process; throws on any failure.
    using Fetch = std::function<std::optional<Usage>(const Identity&)>;
    struct Failed {};
    // A failure of any kind, or success with or without usage.
    using Outcome = std::variant<Failed, std::optional<Usage>>;

    struct Alert {
        QString message;
        QString informative;
        bool operator==(const Alert&) const = default;
    };

    static constexpr const char* menuTargetName = "KettrinPaneUsagePanel";
    static constexpr const char* table = "KettrinPaneUsage";

    // The exchange over the companion's default configuration (the application's panel).
    static Fetch companionFetch();

    // A lookup still running when the panel goes drops its outcome. The panel answers "show:"
    // of the Pane menu item once registered under menuTargetName. The open panes and the secure
    // keyboard entry state a lookup is stamped with must outlive it.
    KettrinPaneUsagePanel(Fetch fetch, OpenPanes& panes, const TerminalMCPSecureState& secureState);

    bool reading() const { return reading_; }
    // A local, non-private, non-editor pane without SSH or a reported remote host, outside the
    // QA profile, with secure keyboard entry off.
    static bool isEligible(PaneControls* pane);
    // Not reading, and the key terminal window, without a sheet, focuses an eligible pane.
    bool canShow() const;
    // Starts a lookup for the key window's focused pane.
    void show();

    // The sheet's texts for an outcome, in the user's current locale.
    static Alert alert(const Outcome& outcome);
    // One alert with a single "Close" button, attached to the window as a sheet.
    static void present(const Alert& alert, TabbedWindow* window);

    bool respondsTo(std::string_view action) const override { return action == "show:"; }
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    struct Lookup;
    void finish(const Lookup& lookup, const Outcome& outcome);
    bool stillShowable(const Lookup& lookup) const;
    TabbedWindow* showableWindow() const;

    Fetch fetch_;
    OpenPanes& panes_;
    const TerminalMCPSecureState& secureState_;
    bool reading_ = false;
};

}  // namespace Ombry

// The quick terminal's global hot key, Control-Shift-Command-T of the menu's key table, which is
// Ctrl+Super+T on the desktop (no Debian desktop takes it, and the menu's shortcut remapper keeps
// it off every menu command): off until the user turns it on
// from the Shell menu, remembered in the user default "quickTerminal.globalShortcut" and
// restored at launch. Registered as an X11 passive grab; it acts on the key's release. Pressed
// while Ombry is inactive, it shows the quick terminal, which activates Ombry. The application's
// is the composition root's, beside the quick terminal it shows; going, it gives the grab up.
// Main thread.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/menu/ActionResponder.h"
#include "app/menu/MenuKeys.h"
#include "common/CaseFailure.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace OmbryHotKey {
class X11HotKeyGrab;
}

namespace Ombry {

class QuickTerminalController;

class QuickTerminalHotKey final : public ActionResponder {
  public:
    static constexpr const char* targetName = "QuickTerminalHotKey";
    static constexpr const char* table = "QuickTerminalHotKey";
    static constexpr const char* defaultsKey = "quickTerminal.globalShortcut";
    // How long after a hot key press an activation still shows the quick terminal.
    static constexpr std::chrono::seconds activationWindow{1};

    // One row, ticked while the key is on: a ticked "Disable…" row read as the opposite.
    static constexpr const char* toggleTitle = "Quick Terminal Shortcut (%@)";
    static constexpr const char* retryTitle = "Retry Quick Terminal Shortcut (%@)…";
    static constexpr const char* alertMessage = "Quick Terminal Shortcut Unavailable";
    static constexpr const char* conflictText =
        "%@ is already assigned. You can still open Quick Terminal from the Shell menu.";
    static constexpr const char* unavailableText =
        "The desktop could not register %@. You can still open Quick Terminal from the Shell "
        "menu.";

    // conflict: another program holds the combination; unavailable: any other refusal.
    enum class FailureCase : std::uint8_t { conflict, unavailable };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    using Unregister = std::function<void()>;
    // Registers the hot key under the id with the handler; answers how to unregister; throws.
    using Register = std::function<Unregister(std::uint32_t id, std::function<void()> handler)>;
    using Clock = std::chrono::steady_clock;

    struct Collaborators {
        OmbryDefaults::UserDefaults* defaults = nullptr;
        Register registerHotKey;
        std::function<bool()> isActive;
        std::function<void()> activate;
        std::function<void(bool showOnly)> showTerminal;
        std::function<Clock::time_point()> now;
    };

    // The X11 registration of the hot key: at most one at a time, which alone gets the key's
    // events; unavailable under the QA profile, without an X server or while another
    // registration of it is active; conflict when another client holds the keys. It outlives
    // the hot keys registered through it.
    class X11Registration {
      public:
        X11Registration();
        ~X11Registration();
        X11Registration(const X11Registration&) = delete;
        X11Registration& operator=(const X11Registration&) = delete;
        // Registers the key under the id with the handler; throws Failure.
        Unregister add(std::uint32_t id, std::function<void()> handler);

      private:
        std::uint32_t id_ = 0;
        std::function<void()> handler_;
        std::unique_ptr<OmbryHotKey::X11HotKeyGrab> grab_;
    };

    // The application's: the registration, the application's state and the controller's
    // panel, which the key shows.
    static Collaborators applicationCollaborators(QuickTerminalController& controller,
                                                  X11Registration& registration);
    explicit QuickTerminalHotKey(Collaborators collaborators);
    ~QuickTerminalHotKey() override;
    QuickTerminalHotKey(const QuickTerminalHotKey&) = delete;
    QuickTerminalHotKey& operator=(const QuickTerminalHotKey&) = delete;

    // The combination in the menu's key table.
    static KeyEquivalent keyEquivalent();
    // The combination as the desktop writes it: "Ctrl+Super+T".
    static QString shortcutLabel();

    // Registers (nothing when registered); throws Failure and records it.
    void enable();
    void disable();
    // Termination: the pending activation and the registration go, the user default stays.
    void terminate();
    void applicationDidBecomeActive();
    // A released hot key of the current registration.
    void handleHotKey();
    // disable when registered, else enable with the alert on failure.
    void toggleOrAlert();

    bool isRegistered() const { return static_cast<bool>(unregister_); }
    std::optional<FailureCase> failure() const { return failure_; }
    std::uint32_t generation() const { return generation_; }
    bool awaitsActivation() const { return activationDeadline_.has_value(); }

    // The menu item's title and check mark now.
    MenuItemState itemState() const;
    // The alert's informative text for a failure.
    static QString alertText(FailureCase failure);
    // Shows the alert; replaceable for tests.
    std::function<void(FailureCase)> showAlert;

    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    OmbryDefaults::UserDefaults& defaults() const;

    Collaborators collaborators_;
    Unregister unregister_;
    std::uint32_t generation_ = 0;
    std::optional<Clock::time_point> activationDeadline_;
    std::optional<FailureCase> failure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Ombry

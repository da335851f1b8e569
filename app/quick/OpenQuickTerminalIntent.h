// The desktop action "open-quick-terminal" (the desktop entry's [Desktop Action], run through
// ActivateAction of the application's bus service): brings up the quick terminal without the
// hot key. A visible panel is focused, never hidden. Main thread.
#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace Ombry {

class QuickTerminalController;

class OpenQuickTerminalIntent {
  public:
    static constexpr const char* actionName = "open-quick-terminal";
    static constexpr const char* title = "Open Quick Terminal";
    static constexpr const char* unavailableText =
        "Open Ombry and dismiss any open dialog to try again.";

    // The refusal: launching has not finished, the QA profile is active, a modal dialog is open
    // or the panel shows a sheet.
    class Unavailable final : public std::exception {
      public:
        const char* what() const noexcept override { return unavailableText; }
        // The text shown to the user, localized.
        static QString description();
    };

    // Shows the controller's panel once the application has finished launching; throws
    // Unavailable, or the panel's own failure unchanged.
    static void perform(QuickTerminalController& controller, bool launched);
    // The action as the application's bus service runs it: performs it, answering the sentence
    // for the user when it failed.
    static std::optional<QString> run(QuickTerminalController& controller, bool launched);
};

}  // namespace Ombry

// The Remote & Security window (one per process, rebuilt at each opening with a fresh model) and
// the Remote menu's "Connect to SMB Server…": the SSH agent choice with its status and keys, the
// remote-shell switches, and the sudo fingerprint and secure-element key sections (which say
// here that the system offers neither). Commands that would change the system are never run:
// they are typed at the prompt of a new local tab without Return.
//
// Invariants: main thread only. Closing the window drops the window and its model. A typed
// command is pasted through the pane's own paste rules and never followed by a line break.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/ssh/SMBMount.h"
#include "app/menu/ActionResponder.h"
#include "app/settings/RemoteSettingsModel.h"

class QWidget;

namespace Ombry {

class OpenPanes;
class PaneControls;
class PaneOpening;

class RemoteSettingsPanel final : public QObject, public ActionResponder {
    Q_OBJECT
  public:
    static constexpr const char* menuTargetName = "RemoteSettingsPanel";
    static constexpr const char* showAction = "showSettings:";
    static constexpr const char* connectSMBAction = "connectSMB:";
    static constexpr int windowWidth = 560;
    static constexpr int windowHeight = 640;
    // The prompt is looked for this many times, this far apart, before the text is typed anyway.
    static constexpr int promptChecks = 50;
    static constexpr int promptCheckIntervalMs = 100;

    // What the SMB action asks of the user and the machine; a test hands in its own answers.
    struct Seams {
        // The address dialog, filled with the last address: the text, or none when cancelled.
        std::function<std::optional<QString>(const QString& last)> askAddress;
        // An alert with a message and an informative text, application-modal.
        std::function<void(const QString& message, const QString& informative)> alert;
        // The mount: completion on the main thread with the mounted folder or the failure.
        std::function<void(const OmbryLibrary::SMBMount::Address&,
                           std::function<void(std::optional<std::string> folder,
                                              std::optional<OmbryLibrary::SMBMount::Failure>)>)>
            mount;
        // The model of a new window (tests: their own defaults and programs).
        RemoteSettingsModel::Seams model;
    };
    // The address dialog, a warning box, the system's mount and the application's defaults.
    static Seams machineSeams();

    // Answers the Remote menu's items once registered under menuTargetName; its tabs open through
    // the opening, in the frontmost of the open panes' windows.
    RemoteSettingsPanel(OpenPanes& panes, PaneOpening& opening, Seams seams = machineSeams());
    // An open window goes with the panel.
    ~RemoteSettingsPanel() override;
    RemoteSettingsPanel(const RemoteSettingsPanel&) = delete;
    RemoteSettingsPanel& operator=(const RemoteSettingsPanel&) = delete;

    // Shows the window, making it (with a new model) when it is closed; an open one comes to the
    // front and is refreshed.
    void show();
    QWidget* window() const { return window_; }
    RemoteSettingsModel* model() const { return model_; }
    // What it asks of the user and the machine (a test may change it as it goes).
    Seams& seams() { return seams_; }

    // Opens a new local tab and types the command at its prompt without running it.
    void typeInNewTab(const std::string& command);
    // Waits for the pane's prompt (at most promptChecks checks), then pastes the command.
    static void typeCommand(const std::string& command, PaneControls* pane);
    // Asks for a share, mounts it and opens a local tab in the mounted folder (none once the
    // panel is gone).
    void connectSMB();
    // A new local tab in the frontmost terminal window's group (a window of its own when there is
    // none), made key; its focused pane, or null after an alert.
    PaneControls* openLocalTab(const std::optional<std::string>& directory);

    bool respondsTo(std::string_view action) const override;
    void perform(std::string_view action, int tag) override;

  private:
    void windowWillClose();
    // The defaults the last SMB address is kept in: the model's, else the application's.
    OmbryDefaults::UserDefaults& settingsDefaults();

    OpenPanes& panes_;
    PaneOpening& opening_;
    Seams seams_;
    QPointer<QWidget> window_;
    QPointer<RemoteSettingsModel> model_;
};

}  // namespace Ombry

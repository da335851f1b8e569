// A live copy of the settings of ombry.toml; the application's is its composition root's, handed
// by reference to what reads or writes it. At start it turns the legacy user defaults into a
// settings file when none exists (the first-run migration), reads the file and applies it: the
// key bindings go to the menu's shortcut remapper, all the settings are mirrored into the
// user defaults, and open panes take the settings they hold themselves (font size, right-to-left
// text, option as Meta, copy on select). It then watches the file's folder and reads and applies
// the file again whenever it changes. Menus, panels and the settings window change a setting
// only through setValue(), which edits the file in place and applies the result at once.
//
// Invariants: a failure never changes values, the applied key bindings, the user defaults or
// the panes; it only sets errorMessage, which the next successful apply clears. A reload whose
// revision was overtaken by a newer event or write is dropped. Main thread only; only the
// reading of a changed file runs on a pool thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/config/ConfigurationFile.h"
#include "OmbryLibrary/config/ConfigurationValues.h"
#include "app/settings/PaneAppearance.h"

class QSocketNotifier;

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class OpenPanes;

class AppConfiguration final : public QObject {
    Q_OBJECT
  public:
    using ConfigurationKey = OmbryLibrary::ConfigurationKey;
    using ConfigurationValue = OmbryLibrary::ConfigurationValue;
    using ConfigurationValues = OmbryLibrary::ConfigurationValues;
    using KeyBindings = std::vector<OmbryLibrary::ConfigurationKeyBinding>;
    // Puts key bindings on the menu; throws (with the sentence for the user) when it cannot,
    // having changed nothing.
    using ShortcutRemapper = std::function<void(const KeyBindings&)>;

    struct Options {
        // Applying also writes the user defaults and updates panes.
        bool appliesNativeSettings = true;
        // The program is a test host: with native settings, start and setValue do nothing.
        bool isTestHost = false;
        // The user defaults mirrored into; the application's store when absent.
        OmbryDefaults::UserDefaults* defaults = nullptr;
        // The open panes an apply updates (font, bidi, copy on select, the Option key, title
        // bars); none: no pane is updated.
        OpenPanes* panes = nullptr;
    };

    // ombry.toml under the QA profile's configuration root, else the default location.
    static std::filesystem::path fileURL();

    AppConfiguration(OmbryLibrary::ConfigurationFile file, Options options);
    ~AppConfiguration() override;

    // The open panes an apply updates from now on (the application's configuration is made
    // before them); null: none.
    void setOpenPanes(OpenPanes* panes) { options_.panes = panes; }

    const OmbryLibrary::ConfigurationFile& file() const { return file_; }
    const ConfigurationValues& values() const { return values_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The font family and colour theme panes draw with, as the last apply found them.
    const PaneAppearance& appearance() const { return appearance_; }
    const KeyBindings& activeKeyBindings() const { return activeKeyBindings_; }
    std::int64_t revision() const { return revision_; }
    bool isWatching() const { return watch_ != nullptr; }

    // Migrates, loads, applies and starts watching; never throws.
    void start();
    // Ends the watch of the file's folder (the owner's shut-down, while the event loop's
    // dispatcher is still there); values stay.
    void stopWatching();
    // Writes one setting into the file and applies the file. A failure sets errorMessage and,
    // with alertOnFailure, shows the status alert.
    void setValue(const ConfigurationValue& value, ConfigurationKey key, bool alertOnFailure);
    // Once the menu exists: from now on key bindings go through the remapper.
    void installShortcutRemapper(ShortcutRemapper remapper);

    // Shows the status alert; replaceable so that tests see the message instead of a modal.
    std::function<void(const std::string& message)> statusAlert;
    // Switches command-history recording to the setting each apply leaves in the user defaults;
    // set where the application is assembled. Unset: nothing records history.
    std::function<void(bool enabled)> historyRecording;

  Q_SIGNALS:
    // values or errorMessage changed.
    void changed();
    // A reload finished (applied, dropped or failed); for tests and benchmarks.
    void reloadFinished();

  private:
    struct Watch;
    void setErrorMessage(std::optional<std::string> message);
    void fail(const std::exception& error);
    // The sentence of a write of the file that failed: for a failure of the system (a full disk,
    // a read-only folder) one that names the folder and the cause.
    std::string writeFailureText(const std::exception& error) const;
    void migrate();
    void apply(const ConfigurationValues& values);
    void applyKeyBindings(const KeyBindings& bindings);
    void mirrorIntoDefaults(const ConfigurationValues& values);
    void applyToPanes();
    void startWatching();
    void fileChanged();
    void finishReload(std::shared_ptr<ConfigurationValues> loaded,
                      std::optional<std::string> failure, std::int64_t revision);
    void showStatusAlert();
    // The alert with "Close" and "Open Configuration" (which opens the file).
    static std::function<void(const std::string&)> modalStatusAlert(
        const std::filesystem::path& url);
    OmbryDefaults::UserDefaults& defaults() const;

    OmbryLibrary::ConfigurationFile file_;
    Options options_;
    std::optional<ShortcutRemapper> shortcutRemapper_;
    KeyBindings activeKeyBindings_;
    std::unique_ptr<Watch> watch_;
    std::int64_t revision_ = 0;
    ConfigurationValues values_;
    std::optional<std::string> errorMessage_;
    PaneAppearance appearance_;
    // The message is a write's that failed: a reload of the unchanged file (whose opening for
    // the write woke the watch) does not clear it; the next successful apply does.
    bool writeFailed_ = false;
};

}  // namespace Ombry

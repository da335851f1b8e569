// The "Save Layout" sheet on a terminal window: the layout's name, shortcut digit and open
// target, and per pane a start command with its "Run when opening" switch. It edits only those
// fields of the spec it was given and hands the edited spec (Save, Return) or nothing (Cancel,
// Escape) to its callback once; writing the file is the caller's job. Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "OmbryLibrary/layout/LayoutSpec.h"
#include "app/window/LayoutPrompts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ombry {

class TerminalWindow;

class SaveLayoutSheet final : public QDialog {
  public:
    using Done = std::function<void(const std::optional<OmbryLibrary::LayoutSpec>&)>;
    // Characters of the name kept at most.
    static constexpr int maximumNameCharacters = 80;
    static constexpr const char* note =
        "Saved to ~/.config/ombry/layouts as TOML. No output and no secret is stored.";

    explicit SaveLayoutSheet(OmbryLibrary::LayoutSpec spec);

    // Shows the sheet on the window, the name field focused.
    void present(TerminalWindow& window, Done onDone);
    // The pane's row title: its name, "ssh <host>", its folder's last component, or "Pane <n>".
    static QString paneTitle(const OmbryLibrary::PaneSpec& pane, std::size_t position);

    QLineEdit* nameField() const { return nameField_; }
    QComboBox* shortcutPopup() const { return shortcutPopup_; }
    QComboBox* openPopup() const { return openPopup_; }
    const std::vector<QLineEdit*>& commandFields() const { return commandFields_; }
    const std::vector<QCheckBox*>& runBoxes() const { return runBoxes_; }
    // The sentence under the name that says why a name was refused; hidden while none was.
    QLabel* nameProblemLabel() const { return nameProblem_; }

    // "Save": beeps and stays with an empty name, and with a name that holds characters that
    // would not show as themselves (saying so under the name); else finishes with the edited
    // spec.
    void save();
    void reject() override;

  private:
    void build();
    void finish(const std::optional<OmbryLibrary::LayoutSpec>& result);

    OmbryLibrary::LayoutSpec spec_;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameProblem_ = nullptr;
    QComboBox* shortcutPopup_ = nullptr;
    QComboBox* openPopup_ = nullptr;
    std::vector<QLineEdit*> commandFields_;
    std::vector<QCheckBox*> runBoxes_;
    Done onDone_;
    // The beep of the window it is presented on.
    std::function<void()> beep_ = LayoutPrompts::systemBeep;
};

}  // namespace Ombry

// The small floating panel in which the user edits the policy for folding long command output:
// on or off, when to fold, the minimum number of lines, whether failed commands fold too, and
// the commands never or always folded. Every edit takes effect at once: the panel makes the
// policy the process-wide one and stores it in the user defaults after each change (every
// keystroke in a text field). The application's is its menu target's (the composition root's),
// made on first show and kept until the target goes; closing only hides it. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class AutoFoldSettingsPanel final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 460;
    static constexpr int minimumHeight = 300;
    // The threshold field's range and the stepper's own.
    static constexpr int thresholdMinimum = 1;
    static constexpr int thresholdMaximum = 1000000;
    static constexpr int stepperMinimum = 10;
    static constexpr int stepperMaximum = 100000;
    static constexpr int stepperIncrement = 50;
    static constexpr int listFieldWidth = 260;
    static constexpr int thresholdWidth = 70;

    // Stores into the defaults; the application's when null.
    explicit AutoFoldSettingsPanel(OmbryDefaults::UserDefaults* defaults = nullptr);
    // Loads the current policy, centres the panel and brings it to the front.
    void present();

    QCheckBox* enabledBox() const { return enabled_; }
    QComboBox* timingPicker() const { return timing_; }
    QLineEdit* thresholdField() const { return threshold_; }
    QSpinBox* stepper() const { return stepper_; }
    QCheckBox* failuresBox() const { return failures_; }
    QLineEdit* neverField() const { return never_; }
    QLineEdit* alwaysField() const { return always_; }

  private:
    void load();
    void save();
    void updateEnabledStates();

    QCheckBox* enabled_;
    QComboBox* timing_;
    QLineEdit* threshold_;
    QSpinBox* stepper_;
    QCheckBox* failures_;
    QLineEdit* never_;
    QLineEdit* always_;
    OmbryDefaults::UserDefaults* defaults_;
    bool loading_ = false;
};

// The menu item "Auto-Fold Long Outputs…" that opens the panel.
class AutoFoldMenuTarget final : public QObject {
    Q_OBJECT
  public:
    // The menu dispatcher's name of the application's target, the composition root's.
    static constexpr const char* targetName = "AutoFoldMenuTarget";

    // The panel stores into the defaults; the application's when null.
    explicit AutoFoldMenuTarget(OmbryDefaults::UserDefaults* defaults = nullptr);
    ~AutoFoldMenuTarget() override;
    // Titled from the "Menu" table, no shortcut; triggers open().
    QAction* makeMenuItem(QObject* parent);
    // Makes the panel when there is none and presents it.
    void open();
    // The panel; null before the first open().
    AutoFoldSettingsPanel* panel() const { return panel_.get(); }

  private:
    OmbryDefaults::UserDefaults* defaults_;
    std::unique_ptr<AutoFoldSettingsPanel> panel_;
};

}  // namespace Ombry

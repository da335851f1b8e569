// The small floating panel in which the user edits the policy for folding long command output:
// on or off, when to fold, the minimum number of lines, whether failed commands fold too, and
// the commands never or always folded. Every edit takes effect at once: the panel makes the
// policy the process-wide one and stores it in the user defaults after each change (every
// keystroke in a text field). One panel per process, made on first show and kept; closing only
// hides it. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>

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

    // Makes the shared panel when there is none, loads the current policy into it, centres it
    // and brings it to the front.
    static AutoFoldSettingsPanel& show();
    // The user defaults the panel stores into (the application's unless a test sets others).
    static void setDefaults(OmbryDefaults::UserDefaults* defaults);

    QCheckBox* enabledBox() const { return enabled_; }
    QComboBox* timingPicker() const { return timing_; }
    QLineEdit* thresholdField() const { return threshold_; }
    QSpinBox* stepper() const { return stepper_; }
    QCheckBox* failuresBox() const { return failures_; }
    QLineEdit* neverField() const { return never_; }
    QLineEdit* alwaysField() const { return always_; }

  private:
    AutoFoldSettingsPanel();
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
    bool loading_ = false;
};

// The menu item "Auto-Fold Long Outputs…" that opens the panel.
class AutoFoldMenuTarget final : public QObject {
    Q_OBJECT
  public:
    // The application's target is the composition root's.
    // Titled from the "Menu" table, no shortcut; triggers open().
    QAction* makeMenuItem(QObject* parent);
    void open();
};

}  // namespace Ombry

// The Remote & Security window's content: four sections ("SSH agent", "Remote shells",
// "Touch ID for sudo", "Secure Enclave keys") bound to the model. An agent change saves and
// checks the agent again; a switch change saves. The handlers run only for changes made after
// the content was built. The sudo fingerprint and secure-element sections say that this system
// offers neither: no command is offered there.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ombry {

class RemoteSettingsModel;

class RemoteSettingsView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 560;
    static constexpr int agentKeysMaximumLines = 6;

    explicit RemoteSettingsView(RemoteSettingsModel& model, QWidget* parent = nullptr);

    QComboBox* agentPicker() const { return agentPicker_; }
    QLineEdit* socketField() const { return socketField_; }
    QLabel* agentStatus() const { return agentStatus_; }
    QLabel* agentKeysText() const { return agentKeys_; }
    QCheckBox* integrationSwitch() const { return integration_; }
    QCheckBox* wrapTypedSSHSwitch() const { return wrapTypedSSH_; }

  private:
    QWidget* agentSection();
    QWidget* remoteShellsSection();
    void showAgent();
    void showAgentKeys();
    void showSwitches();
    void pickSource(int index);
    void editSocket(const QString& text);

    RemoteSettingsModel& model_;
    QComboBox* agentPicker_ = nullptr;
    QLineEdit* socketField_ = nullptr;
    QLabel* agentStatusIcon_ = nullptr;
    QLabel* agentStatus_ = nullptr;
    QLabel* corsalisNote_ = nullptr;
    QLabel* agentKeys_ = nullptr;
    QCheckBox* integration_ = nullptr;
    QCheckBox* wrapTypedSSH_ = nullptr;
};

}  // namespace Ombry

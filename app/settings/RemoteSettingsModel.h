// The state behind the Remote & Security window: the SSH agent choice, the two remote-shell
// switches, the sudo fingerprint state, the secure-element identities, the label for a new one
// and the text of the last agent check. Loads them when made, refreshes the slow ones on demand,
// writes the agent choice and the switches to the user defaults, and checks the chosen agent by
// running ssh-add -l against it. It never writes system files and never runs sudo or a
// key-making command.
//
// Invariants: main thread only. Each field notifies its own signal, and only when the new value
// differs from the stored one. An agent check applies its result only while the agent still
// equals the one it started for, so a check for an earlier choice never overwrites the result of
// a later one.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "OmbryLibrary/ssh/SecureEnclaveKeys.h"
#include "OmbryLibrary/ssh/SudoTouchIDState.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class RemoteSettingsModel final : public QObject {
    Q_OBJECT
  public:
    using SSHAgentSetting = OmbryLibrary::SSHAgentSetting;
    using SudoTouchIDState = OmbryLibrary::SudoTouchIDState;
    using Identity = OmbryLibrary::SecureEnclaveKeys::Identity;
    using Environment = std::map<std::string, std::string>;

    static constexpr const char* sshAddPath = "/usr/bin/ssh-add";
    static constexpr double agentCheckTimeout = 5;  // seconds
    static constexpr const char* defaultNewKeyLabel = "ombry-ssh";

    // What the model reads of the machine; tests give their own.
    struct Seams {
        OmbryDefaults::UserDefaults* defaults = nullptr;  // none: the application's
        std::string sshAdd = sshAddPath;
        double agentCheckTimeout = RemoteSettingsModel::agentCheckTimeout;
        std::function<Environment()> environment;  // none: the application's own
        std::optional<std::string> home;           // none: the user's
        OmbryLibrary::SecureEnclaveKeys::Tools keyTools;
    };

    RemoteSettingsModel();
    explicit RemoteSettingsModel(Seams seams, QObject* parent = nullptr);

    const SSHAgentSetting& agent() const { return agent_; }
    bool integration() const { return integration_; }
    bool wrapTypedSSH() const { return wrapTypedSSH_; }
    const SudoTouchIDState& sudo() const { return sudo_; }
    const std::vector<Identity>& keys() const { return keys_; }
    bool keysLoaded() const { return keysLoaded_; }
    const std::string& newKeyLabel() const { return newKeyLabel_; }
    const std::optional<std::string>& agentKeys() const { return agentKeys_; }

    void setAgent(const SSHAgentSetting& agent);
    void setIntegration(bool on);
    void setWrapTypedSSH(bool on);
    void setSudo(const SudoTouchIDState& state);
    void setNewKeyLabel(const std::string& label);

    // Writes the agent choice and both switches, all three every time. A failed write is not
    // reported here (the store keeps the values in memory).
    void save();
    // The sudo state read again from its files.
    SudoTouchIDState currentSudoState() const;
    // Re-reads the sudo state, lists the identities off the main thread, then checks the agent;
    // done (if given) runs on the main thread when all of it has finished.
    void refresh(std::function<void()> done = {});
    // Runs ssh-add -l for the current agent off the main thread and sets agentKeys from its
    // output; done runs on the main thread once the check has ended (applied or dropped).
    void checkAgent(std::function<void()> done = {});

    // The application's environment and the home folder the agent is resolved against.
    Environment environment() const;
    std::string home() const;

  Q_SIGNALS:
    void agentChanged();
    void integrationChanged();
    void wrapTypedSSHChanged();
    void sudoChanged();
    void keysChanged();
    void keysLoadedChanged();
    void newKeyLabelChanged();
    void agentKeysChanged();

  private:
    OmbryDefaults::UserDefaults& defaults() const;
    void setKeys(std::vector<Identity> keys);
    void setKeysLoaded(bool loaded);
    void setAgentKeys(std::optional<std::string> text);

    Seams seams_;
    SSHAgentSetting agent_;
    bool integration_ = true;
    bool wrapTypedSSH_ = false;
    SudoTouchIDState sudo_;
    std::vector<Identity> keys_;
    bool keysLoaded_ = false;
    std::string newKeyLabel_ = defaultNewKeyLabel;
    std::optional<std::string> agentKeys_;
};

}  // namespace Ombry

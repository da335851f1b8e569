// Loading, saving and checking the Remote & Security settings; slow work runs on a thread of its
// own and comes back to the main thread.
#include "app/settings/RemoteSettingsModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

#include "OmbryLibrary/ssh/SSHAgentCheck.h"
#include "OmbryLibrary/ssh/UserHome.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/RemoteConnector.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

using OmbryLibrary::SSHAgentCheck;

// Runs work on a thread of its own and then, if the model still exists, finish on the main
// thread with its result.
template <typename Work, typename Finish>
void offMainThread(RemoteSettingsModel* model, Work work, Finish finish) {
    // The guard is only carried by the worker thread. It is tested and used in the queued call on
    // the main thread, where the model lives, so the model cannot go away between the test and
    // finish.
    QPointer<RemoteSettingsModel> guard(model);
    std::thread([guard, work = std::move(work), finish = std::move(finish)]() mutable {
        auto result = work();
        // The application object receives the call because the model may be gone by the time the
        // work ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, finish = std::move(finish), result = std::move(result)]() mutable {
                // When the model is gone finish is dropped whole, so a done callback held in it is
                // never called.
                if (guard) finish(*guard, std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

// Returns whether the value changed; the setters emit their signal on true only. Storing true over
// true gives false, so nobody is notified.
template <typename Value>
bool store(Value& field, const Value& value) {
    if (field == value) {
        field = value;
        return false;
    }
    field = value;
    return true;
}

}  // namespace

RemoteSettingsModel::RemoteSettingsModel() : RemoteSettingsModel(Seams{}) {}

RemoteSettingsModel::RemoteSettingsModel(Seams seams, QObject* parent)
    : QObject(parent), seams_(std::move(seams)) {
    // The fields are filled directly and not through the setters, so loading emits no signal. The
    // identities and the agent's keys stay empty until refresh or checkAgent runs.
    agent_ = SSHAgentSetting::load(defaults());
    // A switch that was never stored counts as on here, and as off for typed ssh below.
    integration_ = defaults().boolean(RemoteConnector::shellIntegrationKey).value_or(true);
    wrapTypedSSH_ = defaults().boolean(RemoteConnector::wrapTypedSSHKey).value_or(false);
    sudo_ = currentSudoState();
}

OmbryDefaults::UserDefaults& RemoteSettingsModel::defaults() const {
    return seams_.defaults ? *seams_.defaults : AppDefaults::shared();
}

RemoteSettingsModel::Environment RemoteSettingsModel::environment() const {
    return seams_.environment ? seams_.environment() : SSHAgentCheck::applicationEnvironment();
}

std::string RemoteSettingsModel::home() const {
    return seams_.home.value_or(OmbryLibrary::userHome());
}

void RemoteSettingsModel::setAgent(const SSHAgentSetting& agent) {
    // The field is stored before the signal goes out, so a slot that reads agent() already sees
    // the new choice.
    if (store(agent_, agent)) Q_EMIT agentChanged();
}
void RemoteSettingsModel::setIntegration(bool on) {
    if (store(integration_, on)) Q_EMIT integrationChanged();
}
void RemoteSettingsModel::setWrapTypedSSH(bool on) {
    if (store(wrapTypedSSH_, on)) Q_EMIT wrapTypedSSHChanged();
}
void RemoteSettingsModel::setSudo(const SudoTouchIDState& state) {
    if (store(sudo_, state)) Q_EMIT sudoChanged();
}
void RemoteSettingsModel::setNewKeyLabel(const std::string& label) {
    if (store(newKeyLabel_, label)) Q_EMIT newKeyLabelChanged();
}
void RemoteSettingsModel::setKeys(std::vector<Identity> keys) {
    if (store(keys_, keys)) Q_EMIT keysChanged();
}
void RemoteSettingsModel::setKeysLoaded(bool loaded) {
    if (store(keysLoaded_, loaded)) Q_EMIT keysLoadedChanged();
}
void RemoteSettingsModel::setAgentKeys(std::optional<std::string> text) {
    if (store(agentKeys_, text)) Q_EMIT agentKeysChanged();
}

void RemoteSettingsModel::save() {
    // A change the file cannot take stays in force for this run; the store reports it once.
    agent_.save(defaults());
    defaults().set(RemoteConnector::shellIntegrationKey, integration_);
    defaults().set(RemoteConnector::wrapTypedSSHKey, wrapTypedSSH_);
}

RemoteSettingsModel::SudoTouchIDState RemoteSettingsModel::currentSudoState() const {
    return SudoTouchIDState::current();
}

void RemoteSettingsModel::refresh(std::function<void()> done) {
    setSudo(currentSudoState());
    // The work gets its own copy of the tools, so the worker thread never touches the model.
    offMainThread(
        this,
        [tools = seams_.keyTools] { return OmbryLibrary::SecureEnclaveKeys::identities(tools); },
        [done = std::move(done)](RemoteSettingsModel& model, std::vector<Identity> keys) mutable {
            model.setKeys(std::move(keys));
            // Set after the keys, so a slot for this signal finds the list filled. It also tells
            // an empty list from one not read yet.
            model.setKeysLoaded(true);
            // The agent is read at this point, so a choice made while the identities were being
            // listed is the one checked.
            model.checkAgent(std::move(done));
        });
}

void RemoteSettingsModel::checkAgent(std::function<void()> done) {
    // A copy to compare with when the result arrives, since the agent may change while the program
    // runs.
    const SSHAgentSetting captured = agent_;
    const auto childEnvironment = SSHAgentCheck::environment(captured, environment(), home());
    if (!childEnvironment) {
        // With no environment to run in, no program is started: the old text is cleared and done
        // runs before checkAgent returns.
        setAgentKeys(std::nullopt);
        if (done) done();
        return;
    }
    offMainThread(
        this,
        [sshAdd = seams_.sshAdd, timeout = seams_.agentCheckTimeout,
         childEnvironment = *childEnvironment] {
            return SSHAgentCheck::run(sshAdd, childEnvironment, timeout);
        },
        [captured, done = std::move(done)](RemoteSettingsModel& model,
                                           SSHAgentCheck::Result result) {
            // The comparison is by value. If the choice goes from A to B during the check, the
            // result for A is dropped; if it goes back to A in time, that result is taken. Either
            // way done is called.
            if (model.agent() == captured) model.setAgentKeys(result.text);
            if (done) done();
        });
}

}  // namespace Ombry

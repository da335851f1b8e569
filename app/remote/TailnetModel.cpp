/*
 * Holds the state behind a list of tailnet peers: the loaded status, the search text, the ssh user
 * and the selected peer. A refresh fetches the status on a worker thread and posts it back to the
 * application's thread, where the state is replaced and a first selection made. Moving the
 * selection and choosing the peer to connect both work on the filtered list, so they follow what
 * the search leaves visible.
 */
#include "app/remote/TailnetModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <thread>
#include <utility>

#include "OmbryLibrary/process/DescribeError.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Blank text gives an empty string, as both ends meet. For "  ab " start stops at 2 and end at 4,
// leaving "ab".
std::string trimmed(const std::string& text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// Goes through QString so that letters beyond ASCII are lowered too.
std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

TailnetModel::TailnetModel(std::vector<std::string> programs)
    : programs_(std::move(programs)),
      user_(AppDefaults::shared().string(userKey).value_or(std::string())) {}

void TailnetModel::setState(State state) {
    state_ = std::move(state);
    Q_EMIT stateChanged();
}

void TailnetModel::setQuery(const std::string& query) {
    // Compared before the assignment but signalled after it, so a slot reads the new value and
    // setting an equal one stays quiet.
    const bool changed = query != query_;
    query_ = query;
    if (changed) Q_EMIT queryChanged();
}

void TailnetModel::setUser(const std::string& user) {
    const bool changed = user != user_;
    user_ = user;
    if (changed) Q_EMIT userChanged();
}

void TailnetModel::setSelection(const std::optional<std::string>& selection) {
    const bool changed = selection != selection_;
    selection_ = selection;
    if (changed) Q_EMIT selectionChanged();
}

bool TailnetModel::peerMatches(const Peer& peer, const std::string& query) {
    if (lowered(peer.shortName()).find(query) != std::string::npos) return true;
    if (lowered(peer.dnsName).find(query) != std::string::npos) return true;
    if (lowered(peer.os).find(query) != std::string::npos) return true;
    for (const auto& address : peer.addresses)
        if (address.starts_with(query)) return true;
    return false;
}

std::vector<TailnetModel::Peer> TailnetModel::filteredPeers() const {
    const auto* loaded = std::get_if<Loaded>(&state_);
    if (!loaded) return {};
    const std::string query = lowered(trimmed(query_));
    if (query.empty()) return loaded->status.peers;
    std::vector<Peer> shown;
    for (const auto& peer : loaded->status.peers)
        if (peerMatches(peer, query)) shown.push_back(peer);
    return shown;
}

void TailnetModel::refresh() {
    setState(Loading{});
    QPointer<TailnetModel> model(this);
    std::thread([model, paths = programs_] {
        State answer;
        try {
            answer = Loaded{OmbryLibrary::Tailnet::statusBlocking(statusTimeout, paths)};
        } catch (...) {
            answer = Failed{OmbryLibrary::describeError(std::current_exception())};
        }
        QMetaObject::invokeMethod(
            qApp,
            [model, answer] {
                // The model may have been destroyed while the status was fetched; the answer is
                // then dropped.
                if (!model) return;
                model->setState(answer);
                if (const auto* loaded = std::get_if<Loaded>(&answer)) {
                    // Stays empty when no peer is online, which clears an earlier selection.
                    std::optional<std::string> first;
                    for (const auto& peer : loaded->status.peers)
                        if (peer.online) {
                            first = peer.id();
                            break;
                        }
                    model->setSelection(first);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

std::optional<OmbryLibrary::SSHTarget> TailnetModel::sshTarget(const Peer& peer) {
    const std::string name = trimmed(user_);
    // The trimmed name is saved even when empty, so clearing the field also clears the remembered
    // user.
    AppDefaults::shared().set(userKey, name);
    return OmbryLibrary::SSHTarget::make(
        peer.connectHost(), name.empty() ? std::nullopt : std::optional(name), std::nullopt);
}

void TailnetModel::moveSelection(int step) {
    const auto shown = filteredPeers();
    if (shown.empty()) return;
    const auto count = static_cast<int>(shown.size());
    // With no visible selection the start lies just outside the list. For three peers, step 1 goes
    // from -1 to 0 and step -1 from 3 to 2; at either end the clamp stops the move instead of
    // wrapping.
    int index = step > 0 ? -1 : count;
    for (int at = 0; at < count; ++at)
        if (selection_ && shown[static_cast<std::size_t>(at)].id() == *selection_) {
            index = at;
            break;
        }
    const int next = std::clamp(index + step, 0, count - 1);
    setSelection(shown[static_cast<std::size_t>(next)].id());
}

std::optional<TailnetModel::Peer> TailnetModel::selectionToConnect() const {
    const auto shown = filteredPeers();
    if (shown.empty()) return std::nullopt;
    for (const auto& peer : shown)
        if (selection_ && peer.id() == *selection_) return peer;
    // Reached when nothing is selected or the search hides the selected peer; the first visible
    // one is taken instead.
    return shown.front();
}

}  // namespace Ombry

// The tailnet picker's state: where the machine list stands (loading, loaded with a status,
// failed with the sentence shown), the search text, the SSH user name text and the selected
// machine. A new model is made each time the picker opens; only the user name outlives it, in
// the user default "tailnetSSHUser", written at every connection attempt. Main thread only.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "OmbryLibrary/ssh/Tailnet.h"

namespace Ombry {

class TailnetModel final : public QObject {
    Q_OBJECT

  public:
    using Peer = OmbryLibrary::Tailnet::Peer;
    using Status = OmbryLibrary::Tailnet::Status;

    static constexpr const char* userKey = "tailnetSSHUser";
    static constexpr double statusTimeout = 5;

    struct Loading {};
    struct Loaded {
        Status status;
    };
    struct Failed {
        std::string text;
    };
    using State = std::variant<Loading, Loaded, Failed>;

    // Looks for the tailscale program at these paths, in order (a test names its own).
    explicit TailnetModel(
        std::vector<std::string> programs = OmbryLibrary::Tailnet::candidatePaths());

    const State& state() const { return state_; }
    const std::string& query() const { return query_; }
    const std::string& user() const { return user_; }
    const std::optional<std::string>& selection() const { return selection_; }

    void setState(State state);
    void setQuery(const std::string& query);
    void setUser(const std::string& user);
    void setSelection(const std::optional<std::string>& selection);

    // The machines shown: the status's peers whose fields match the trimmed, lower-cased query.
    std::vector<Peer> filteredPeers() const;
    // Short name, DNS name or system contains the query, or an address begins with it.
    static bool peerMatches(const Peer& peer, const std::string& query);
    // Reads the tailnet off the main thread; the answer lands in state (and selects the first
    // online machine when it loaded).
    void refresh();
    // Stores the trimmed user name, then the target to the machine's connect host; none when the
    // host or the user name breaks the target rules.
    std::optional<OmbryLibrary::SSHTarget> sshTarget(const Peer& peer);
    // One step down (+1) or up (-1) within the shown machines, held at both ends.
    void moveSelection(int step);
    // The selected shown machine, else the first shown; none when nothing is shown.
    std::optional<Peer> selectionToConnect() const;

  Q_SIGNALS:
    void stateChanged();
    void queryChanged();
    void userChanged();
    void selectionChanged();

  private:
    std::vector<std::string> programs_;
    State state_;
    std::string query_;
    std::string user_;
    std::optional<std::string> selection_;
};

}  // namespace Ombry

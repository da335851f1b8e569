// Stand-ins for the persistent-terminal controller's ticket store, daemon side and interface:
// in-memory tickets, a daemon side whose sessions run over a scripted transport, and an
// interface that records alerts and windows and answers the chooser from a script.
#pragma once

#include <deque>
#include <map>
#include <stdexcept>

#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermMux/persistent/PersistentTerminalWindowModel.h"
#include "app/persistent/PersistentTerminalController.h"
#include "pty/DaemonSurfaceTransport.h"

namespace Ombry::Testing {

using namespace TermMux::PersistentTerminal;

// A transport that only records what the session asks of it; the test plays the daemon.
class ScriptedDaemonTransport final : public TermPTY::DaemonSurfaceTransport {
  public:
    void start() override { started = true; }
    void write(Bytes bytes) override { written.append(bytes.begin(), bytes.end()); }
    bool admitInput(Bytes bytes) override {
        written.append(bytes.begin(), bytes.end());
        return true;
    }
    bool sendParsed(std::uint64_t, std::uint64_t) override { return true; }
    bool sendReply(Bytes bytes, const TermPTY::ReplyOrigin&) override {
        replies.append(bytes.begin(), bytes.end());
        return true;
    }
    void resize(TermPTY::SessionTransportSize) override {}
    void terminate() override { terminated = true; }
    bool started = false;
    bool terminated = false;
    std::string written;  // input the session sent
    std::string replies;  // answers to the program's queries
};

class FakeTickets final : public TicketStore {
  public:
    std::map<std::string, std::pair<Identity, std::optional<Bytes>>> stored;
    bool failList = false, failSave = false, failRemove = false, failLoad = false;
    std::size_t listed = 0;  // identities the listing reports (fill with fillTo)
    bool hasMore = false;
    // Replies wait here while holding is true.
    bool holding = false;
    std::deque<std::function<void()>> held;

    void put(const Identity& identity, std::optional<Bytes> secret) {
        stored.insert_or_assign(identity.account(), std::pair{identity, std::move(secret)});
    }
    bool has(const Identity& identity) const { return stored.contains(identity.account()); }

    void list(Reply<Listing> reply) override {
        answer([this, reply] {
            if (failList) return reply(std::nullopt);
            Listing listing;
            for (const auto& [account, item] : stored) listing.identities.push_back(item.first);
            listing.hasMore = hasMore;
            reply(listing);
        });
    }
    void save(const Identity& identity, const Bytes& capability, Reply<Done> reply) override {
        answer([=, this] {
            if (failSave) return reply(std::nullopt);
            put(identity, capability);
            reply(Done{});
        });
    }
    void load(const Identity& identity, Reply<std::optional<Bytes>> reply) override {
        answer([=, this] {
            if (failLoad) return reply(std::nullopt);
            const auto found = stored.find(identity.account());
            reply(found == stored.end() ? std::optional<Bytes>() : found->second.second);
        });
    }
    void remove(const Identity& identity, Reply<Done> reply) override {
        answer([=, this] {
            if (failRemove) return reply(std::nullopt);
            stored.erase(identity.account());
            reply(Done{});
        });
    }
    void release() {
        holding = false;
        while (!held.empty()) {
            auto next = std::move(held.front());
            held.pop_front();
            next();
        }
    }

  private:
    void answer(std::function<void()> work) {
        if (holding)
            held.push_back(std::move(work));
        else
            work();
    }
};

class FakeDaemon final : public DaemonSide {
  public:
    std::optional<std::string> helper = "/opt/ombry/ombry-sessiond";
    bool failFolder = false, failReserve = false, failPrepare = false, failAttach = false;
    // A write into the folder failing with this errno (0: none).
    int folderError = 0, reserveError = 0;
    enum class Start { succeeds, fails, cleanupUnconfirmed } startOutcome = Start::succeeds;
    bool ended = false;  // the session's daemon is gone
    int starts = 0, attaches = 0;
    // What the tickets held when the daemon was started.
    std::function<void()> onStart;
    std::vector<std::shared_ptr<ScriptedDaemonTransport>> transports;

    std::optional<std::string> daemonExecutablePath() override { return helper; }
    std::string sessionsFolder() override {
        if (failFolder) throw std::runtime_error("folder");
        if (folderError != 0)
            throw TermMux::PersistentTerminalSessions::Failure::inFolder("/run/ombry", folderError);
        return "/run/ombry/Ombry Sessions";
    }
    std::shared_ptr<void> reserve(const std::string& folder) override {
        if (failReserve) throw std::runtime_error("lock held");
        if (reserveError != 0)
            throw TermMux::PersistentTerminalSessions::Failure::inFolder(folder, reserveError);
        return std::make_shared<int>(0);
    }
    PreparedStart prepare(const std::string&, const std::string&,
                          const TermSession::PersistentSessionDaemon::Launch&) override {
        if (failPrepare) throw std::runtime_error("prepare");
        return {"Leaf_0123456789-", Bytes(32, 7), [] {
                    return TermSession::PersistentSessionDaemon::Started{
                        "/run/ombry/Ombry Sessions/Leaf_0123456789-", Bytes(32, 7)};
                }};
    }
    void start(PreparedStart prepared, StartReply reply) override {
        ++starts;
        if (onStart) onStart();
        if (startOutcome == Start::succeeds) return reply(prepared.start(), false);
        reply(std::nullopt, startOutcome == Start::cleanupUnconfirmed);
    }
    std::string endpointDirectory(const std::string& folder, const std::string& leaf) override {
        return folder + "/" + leaf;
    }
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> attach(const std::string&,
                                                                      const std::string&,
                                                                      const Bytes&) override {
        ++attaches;
        if (failAttach) throw std::runtime_error("connect");
        auto transport = std::make_shared<ScriptedDaemonTransport>();
        transports.push_back(transport);
        return TermSession::DaemonTerminalSurfaceSession::create(80, 24, transport);
    }
    bool sessionEnded(const std::string&, const std::string&) override { return ended; }
    std::vector<bool> sessionsEnded(const std::string&,
                                    const std::vector<std::string>& leaves) override {
        return std::vector<bool>(leaves.size(), ended);
    }
    void removeEndedSession(const std::string&, const std::string& leaf) override {
        removedLeaves.push_back(leaf);
    }
    std::vector<std::string> removedLeaves;
};

// A window as the controller sees it, with the real close protocol and a recorded status.
struct FakeWindow {
    std::shared_ptr<TermMux::PersistentTerminalWindowModel> model;
    std::string title;
    std::string status;
    int fronted = 0;
    bool closed = false;
    bool offeredClose = false;
};

class FakeInterface final : public Interface {
  public:
    std::vector<std::string> alerts;
    std::vector<std::string> causes;  // beside each alert; empty when none was known
    std::vector<std::string> chooserTitles;
    std::vector<bool> chooserEnded;
    bool chooserHasMore = false;
    // The chooser's answer: an index into the listing and the forget flag; nothing: cancel.
    std::optional<std::pair<std::size_t, bool>> choice;
    std::vector<std::shared_ptr<FakeWindow>> windows;
    bool failWindow = false;
    std::deque<std::function<void()>> posted;
    std::mutex postedMutex;

    void showAlert(const char* text, const std::string& cause) override {
        alerts.emplace_back(text);
        causes.push_back(cause);
    }
    std::optional<Choice> chooseSession(const std::vector<std::string>& titles,
                                        const std::vector<Identity>& identities,
                                        const std::vector<bool>& ended, bool hasMore) override {
        chooserTitles = titles;
        chooserEnded = ended;
        chooserHasMore = hasMore;
        if (!choice || choice->first >= identities.size()) return std::nullopt;
        return Choice{identities[choice->first], choice->second};
    }
    std::shared_ptr<Window> makeWindow(
        const std::string& title, std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
        std::function<void()> onClose) override {
        if (failWindow) throw std::runtime_error("renderer");
        auto window = std::make_shared<FakeWindow>();
        window->title = title;
        std::weak_ptr<FakeWindow> weak = window;
        window->model = std::make_shared<TermMux::PersistentTerminalWindowModel>(
            std::move(session), std::move(onClose),
            [weak](const char* text) {
                if (auto w = weak.lock()) w->status = text;
            },
            [weak] {
                if (auto w = weak.lock()) {
                    w->closed = true;
                    w->model->willClose();
                }
            },
            [weak] {
                if (auto w = weak.lock()) ++w->fronted;
            },
            [weak] {
                if (auto w = weak.lock()) w->offeredClose = true;
            });
        windows.push_back(window);
        return window->model;
    }
    void post(std::function<void()> work) override {
        const std::lock_guard lock(postedMutex);
        posted.push_back(std::move(work));
    }
    void drain() {
        for (;;) {
            std::function<void()> next;
            {
                const std::lock_guard lock(postedMutex);
                if (posted.empty()) return;
                next = std::move(posted.front());
                posted.pop_front();
            }
            next();
        }
    }
    // The user closes the window as its close button does.
    void userClose(FakeWindow& window) {
        if (window.model->shouldClose()) {
            window.closed = true;
            window.model->willClose();
        }
    }
};

inline Identity identity(std::uint8_t first, const char* leaf = "Leaf_0123456789-") {
    VarekSecurity::SessionDaemonTickets::SessionID id{};
    id[0] = first;
    id[15] = 0x42;
    return *Identity::make(id, leaf);
}

}  // namespace Ombry::Testing

// The application's in-memory record of its own outgoing network requests: which module asked,
// which host (never the path or query of a URL), the method, the reason in words, bytes moved
// and how the request ended.
// Invariants: at most capacity entries, oldest first (the oldest leave first); one lock guards
// entries and observers and is never held while an observer runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Locked.h"
#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

class NetworkLedger {
  public:
    using Clock = std::chrono::system_clock;
    using Observer = std::function<void()>;

    static constexpr std::ptrdiff_t sharedCapacity = 500;

    struct Entry {
        enum class Outcome { running, ok, failed, cancelled };

        VarekAICore::UUID id;
        Clock::time_point started;
        std::optional<Clock::time_point> finished;
        std::string module;
        std::string host;
        std::string method;
        std::string reason;
        std::int64_t bytes = 0;
        Outcome outcome = Outcome::running;
        std::optional<std::string> detail;

        // Dates as internet date-times in UTC; finished and detail only when present.
        nlohmann::json toJSON() const;
        // Throws VarekAICore::AIDecodingError for a missing key, a wrong type, an unknown
        // outcome, or an id or date that cannot be read.
        static Entry fromJSON(const nlohmann::json& json);

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The application's ledger, made on first use.
    static NetworkLedger& shared();

    // A capacity below 1 keeps one entry.
    explicit NetworkLedger(std::ptrdiff_t capacity);
    NetworkLedger(const NetworkLedger&) = delete;
    NetworkLedger& operator=(const NetworkLedger&) = delete;

    std::size_t capacity() const { return capacity_; }

    // Records a running request; the host label is taken from the URL.
    VarekAICore::UUID begin(std::string_view module, std::string_view url, std::string_view method,
                            std::string_view reason);
    // A URL or a path given as the host is cut down to the host label.
    VarekAICore::UUID beginWithHost(std::string_view module, std::string_view host,
                                    std::string_view method, std::string_view reason);
    // Sets the byte count; observers are not told.
    void update(const VarekAICore::UUID& id, std::int64_t bytes);
    // Absent bytes keep the count; an absent detail clears an earlier one. Observers are told
    // whether or not the id was found.
    void finish(const VarekAICore::UUID& id, Entry::Outcome outcome,
                std::optional<std::int64_t> bytes = std::nullopt,
                std::optional<std::string> detail = std::nullopt);

    std::vector<Entry> snapshot();
    std::vector<Entry> activeEntries();
    void clearFinished();

    VarekAICore::UUID addObserver(Observer observer);
    void removeObserver(const VarekAICore::UUID& token);

    // One line per entry, oldest first: start (whole seconds, UTC), tab, module, tab, method,
    // space, host, tab, outcome, tab, bytes and " B", tab, reason; lines joined with LF.
    std::string exportText();

    // The host of a URL (with ":" and the port when one is written), "local socket" for a file
    // URL, else the scheme, else "?". User, path, query and fragment never appear.
    static std::string hostLabel(std::string_view url);

  private:
    struct State {
        std::deque<Entry> entries;
        std::map<VarekAICore::UUID, Observer> observers;
    };

    void notify();

    const std::size_t capacity_;
    OmbryCommon::Locked<State> state_;
};

std::string_view rawValue(NetworkLedger::Entry::Outcome outcome);

}  // namespace OmbryLibrary

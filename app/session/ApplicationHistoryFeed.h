// The application's history feed and the prediction ranker it fills, owned by the composition
// root and handed by reference to what reads them (the history panel, the library, the timeline,
// the panes' ghost text). The feed is made on first use, not at launch, from what the maker reads
// (the application's: the user defaults, the bundle identifier and the QA profile); its threads
// read the user defaults, so it stops when its owner goes, or before (stop()). A pane session
// records its finished commands through a Recorder it is handed: once the feed stopped, a
// recorder records nothing and makes no feed, so a pane whose output thread outlives the owner
// reaches nothing that is gone.
//
// Invariants: at most one feed is made; none after stop(); the recorder and feed() may be called
// from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermSession/session/CommandLog.h"

namespace Ombry {

class ApplicationHistoryFeed final {
  public:
    // Makes the feed that fills the ranker.
    using Maker = std::function<std::shared_ptr<OmbryLibrary::HistoryFeed>(
        std::shared_ptr<OmbryLibrary::PredictionRanker>)>;
    // The application's feed: from this process's user defaults, bundle identifier and QA
    // profile; writeReport hears when its store stops and starts again taking what it records.
    static Maker applicationMaker(
        std::function<void(std::optional<std::string> failure)> writeReport = nullptr);

    explicit ApplicationHistoryFeed(Maker make = applicationMaker());
    ~ApplicationHistoryFeed();
    ApplicationHistoryFeed(const ApplicationHistoryFeed&) = delete;
    ApplicationHistoryFeed& operator=(const ApplicationHistoryFeed&) = delete;

    // The feed, made at the first call; after stop() one that is stopped.
    OmbryLibrary::HistoryFeed& feed();
    const std::shared_ptr<OmbryLibrary::PredictionRanker>& ranker() const { return ranker_; }
    // Switches the feed on or off; a test program that still has the user's own home stays off.
    void setEnabled(bool enabled);
    // Has the feed, when one was made, try again to store what its store did not take.
    void saveUnsaved();
    // Waits for the feed's storage opening and queued commands and refuses new ones; nothing
    // when no feed was made. No feed is made after it.
    void stop();

    // What a pane session records its finished commands through; a default one records nothing.
    class Recorder {
      public:
        Recorder() = default;
        // Records the command of a pane that is neither private nor an editor pane.
        void record(const TermSession::CommandLog::Entry& entry, const std::string& sessionID,
                    const std::optional<OmbryLibrary::SSHTarget>& remote) const;

      private:
        friend class ApplicationHistoryFeed;
        struct State;
        explicit Recorder(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };
    Recorder recorder() const { return Recorder(state_); }

  private:
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker_ =
        std::make_shared<OmbryLibrary::PredictionRanker>();
    std::shared_ptr<Recorder::State> state_;
};

}  // namespace Ombry

// The one owner of the local prediction model: whether the person turned it on, whether it is
// on disk and verified, the download in progress, the loaded model and its response times. It
// turns the model on and off, starts, follows and cancels the installation, removes the model,
// and serves plain generation and inline completion on it. Its state and callback belong to the
// thread that owns it (the main thread); the installation's progress and end reach it only
// through `post`, and it checks its state again there. Requests never raise errors: a model that
// is not ready or fails gives no text.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/LatencyStats.h"
#include "OmbryLibrary/ai/LocalTextGenerator.h"
#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"
#include "ai-core/model/AITextModel.h"
#include "common/Locked.h"
#include "platform/async/Task.h"

namespace OmbryLibrary {

class LocalModelController final : public LocalTextGenerator,
                                   public std::enable_shared_from_this<LocalModelController> {
  public:
    static constexpr const char* installFailure = "The model could not be installed.";
    static constexpr const char* removalFailure = "The model folder could not be removed.";
    static constexpr const char* warmupFeature = "ombry.inline-warmup";
    static constexpr const char* warmupPrompt = "Input: ls -\nOutput:";
    static constexpr std::int64_t warmupMaximumTokens = 4;
    static constexpr int inlineMaximumTokens = 32;

    struct State {
        enum class Case {
            downloading,
            failed,
            off,
            notInstalled,
            verifying,
            ready,
            unavailableInBuild
        };
        Case kind = Case::off;
        double fraction = 0;  // downloading only
        std::string message;  // failed only
        friend bool operator==(const State&, const State&) = default;

        static State downloading(double fraction) { return {Case::downloading, fraction, {}}; }
        static State failed(std::string message) { return {Case::failed, 0, std::move(message)}; }
        static State of(Case kind) { return {kind, 0, {}}; }
    };

    // What the controller needs of the model on disk: the installer, or a fake in tests.
    class Installation {
      public:
        virtual ~Installation() = default;
        virtual bool isInstalled() const = 0;
        virtual OmbryAsync::Awaitable<void> install(
            std::function<void(const LocalModelInstaller::Progress&)> progress) = 0;
        // Throws when a folder cannot be deleted.
        virtual void remove() const = 0;
        // A new model object over the installed model; throws when it cannot be made.
        virtual std::shared_ptr<VarekAICore::AITextModel> makeModel() const = 0;
        // Whether install() may fetch a model: one is pinned with its sizes and digests.
        virtual bool canDownload() const { return true; }
        // Whether remove() has a model folder to delete.
        virtual bool hasRemovableModel() const { return isInstalled(); }
        // Why the person's own model file, when one is set, cannot be used; none otherwise.
        virtual std::optional<std::string> ownFileProblem() const { return std::nullopt; }
        // The person's own model file when one is set and usable; none otherwise.
        virtual std::optional<std::filesystem::path> usableOwnFile() const { return std::nullopt; }
        // Why the local model runtime cannot load a model now (not built yet); none otherwise.
        virtual std::optional<std::string> runtimeProblem() const { return std::nullopt; }
    };

    // The setting prediction.local_model: read from the user defaults, written through the
    // configuration file.
    struct Setting {
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    // Runs a closure later on the owning thread.
    using Post = std::function<void(std::function<void()>)>;
    // A monotonic clock in seconds, for response times.
    using Clock = std::function<double()>;

    static std::shared_ptr<LocalModelController> make(std::shared_ptr<Installation> installation,
                                                      Setting setting, Post post,
                                                      Clock clock = steadySeconds);
    static double steadySeconds();

    const State& state() const { return state_; }
    // Called after every state assignment.
    std::function<void()> onChange;

    State refreshState();
    void install();
    void cancelDownload();
    void turnOff();
    // Turns off and deletes the model; a deletion that fails leaves the failed state standing
    // until the person acts.
    void removeModel();
    bool isDownloading() const { return bool(download_); }
    bool isInstalled() const { return installation_->isInstalled(); }
    bool canDownload() const { return installation_->canDownload(); }
    bool canRemoveModel() const { return installation_->hasRemovableModel(); }
    std::optional<std::string> ownFileProblem() const { return installation_->ownFileProblem(); }
    std::optional<std::filesystem::path> usableOwnFile() const {
        return installation_->usableOwnFile();
    }
    std::optional<std::string> runtimeProblem() const { return installation_->runtimeProblem(); }

    // The model to use in `ready`, made on first need with one warm-up; none otherwise.
    std::shared_ptr<VarekAICore::AITextModel> currentModel();
    // Ends when the current model's warm-up has ended (at once without one).
    OmbryAsync::Awaitable<void> warmedUp() const;

    // The model is taken at the call, on the owning thread; the awaitable may run on any.
    OmbryAsync::Awaitable<std::optional<std::string>> generate(std::string feature,
                                                               std::string instructions,
                                                               std::string prompt,
                                                               std::int64_t maxTokens) override;
    // The text to show after the typed line, within the latency budget; none otherwise. The
    // model is taken at the call, on the owning thread; the awaitable may run on any.
    OmbryAsync::Awaitable<std::optional<std::string>> inlineCompletion(std::string line,
                                                                       CommandModelContext context);

    LatencyStats latency() const {
        return latency_.withLock([](const auto& l) { return l; });
    }

  private:
    LocalModelController(std::shared_ptr<Installation> installation, Setting setting, Post post,
                         Clock clock);
    void assign(State state);
    void progressed(const LocalModelInstaller::Progress& progress);
    void ended(std::exception_ptr failure);
    void record(double seconds);
    static OmbryAsync::Awaitable<std::optional<std::string>> generateOn(
        std::shared_ptr<LocalModelController> self,
        std::shared_ptr<VarekAICore::AITextModel> model, std::string feature,
        std::string instructions, std::string prompt, std::int64_t maxTokens);
    static OmbryAsync::Awaitable<std::optional<std::string>> completeInline(
        std::shared_ptr<LocalModelController> self,
        std::shared_ptr<VarekAICore::AITextModel> model, std::string line,
        CommandModelContext context);

    std::shared_ptr<Installation> installation_;
    Setting setting_;
    Post post_;
    Clock clock_;
    State state_;
    OmbryAsync::Task download_;
    std::shared_ptr<VarekAICore::AITextModel> model_;
    OmbryAsync::Task warmUp_;
    mutable OmbryCommon::Locked<LatencyStats> latency_;
};

}  // namespace OmbryLibrary

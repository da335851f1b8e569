// The local model's states and transitions, its installation task and its requests.
#include "OmbryLibrary/ai/LocalModelController.h"

#include <unicode/locid.h>

#include <cerrno>
#include <filesystem>

#include "OmbryLibrary/ai/DownloadProgressGate.h"
#include "OmbryLibrary/ai/InlineCompletionGate.h"
#include "OmbryLibrary/ai/InlineCompletionPrompt.h"
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"
#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "OmbryLibrary/completion/SpecIndex.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

using Case = LocalModelController::State::Case;

// The warm-up request: a short instruction-free completion that loads the model's weights.
OmbryAsync::Awaitable<void> warmUp(std::shared_ptr<VarekAICore::AITextModel> model) {
    // The coroutine owns a share of the model, so turning the feature off during the warm-up does
    // not destroy the model under it.
    try {
        auto prewarming = model->prewarm(std::nullopt, icu::Locale::getDefault());
        co_await std::move(prewarming);
        // The prompt is a fixed text, which is why the request is marked as carrying no user data.
        auto request = VarekAICore::AIGenerationRequest::prompt(
            constantFeature(LocalModelController::warmupFeature),
            InlineCompletionPrompt::system(RunningSystem::current()), LocalModelController::warmupPrompt,
            icu::Locale::getDefault(),
            std::set<VarekAICore::AIDataClass>{VarekAICore::AIDataClass::noUserData},
            LocalModelController::warmupMaximumTokens);
        auto generating = model->generate(std::move(request));
        co_await std::move(generating);
    } catch (...) {
        // A failed warm-up only means the first real request loads the model.
    }
}

// The sentence that says why an installation failed: the installer's or the fetcher's own, the
// disk's error with the folder it concerns, or the general one when nothing more is known.
std::string failureSentence(const std::exception_ptr& failure) {
    // Rethrowing lets the catch clauses sort the failure by type. The pointer must not be null;
    // ended() calls this just for a real failure.
    try {
        std::rethrow_exception(failure);
    } catch (const LocalModelError& error) {
        return error.errorDescription();
    } catch (const ModelDownloadError& error) {
        return error.what();
    } catch (const std::filesystem::filesystem_error& error) {
        const int number = error.code().value();
        // The numbers are errno values, which holds for the generic category; in another category
        // the same number could mean something else. No space, an exceeded quota and a file over
        // the size limit all give the disk-full sentence.
        if (error.code().category() == std::generic_category() &&
            (number == ENOSPC || number == EDQUOT || number == EFBIG))
            return LocalModelError::diskFull().errorDescription();
        // Turns "Failed." into "Failed: Permission denied (/models)." The constant must therefore
        // end in a full stop, or pop_back would take a letter.
        std::string sentence = LocalModelController::installFailure;
        sentence.pop_back();  // the full stop, before the cause
        sentence += ": " + error.code().message();
        if (!error.path1().empty()) sentence += " (" + error.path1().string() + ")";
        return sentence + ".";
    } catch (...) {
    }
    return LocalModelController::installFailure;
}

}  // namespace

// install() and the request methods use weak_from_this and shared_from_this, which need an object
// already owned by a shared_ptr.
std::shared_ptr<LocalModelController> LocalModelController::make(
    std::shared_ptr<Installation> installation, Setting setting, Post post, Clock clock) {
    return std::shared_ptr<LocalModelController>(new LocalModelController(
        std::move(installation), std::move(setting), std::move(post), std::move(clock)));
}

LocalModelController::LocalModelController(std::shared_ptr<Installation> installation,
                                           Setting setting, Post post, Clock clock)
    : installation_(std::move(installation)),
      setting_(std::move(setting)),
      post_(std::move(post)),
      clock_(std::move(clock)) {}

// A monotonic clock, so setting the system time cannot distort a duration. Its origin is
// arbitrary: just differences between two readings mean something.
double LocalModelController::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The state is stored before the callback runs, so a listener reads the new one. It is called even
// when nothing changed, and refreshState() usually ends here, so a listener must not call
// refreshState() itself.
void LocalModelController::assign(State state) {
    state_ = std::move(state);
    if (onChange) onChange();
}

// Works the state out again from the setting and the disk, and returns it. While an installation
// runs, its reports own the state and nothing is read. A failed installation stays visible until
// the model turns out to be installed or the setting goes off.
LocalModelController::State LocalModelController::refreshState() {
    if (state_.kind == Case::downloading || state_.kind == Case::verifying) return state_;
    State next = State::of(Case::off);
    if (setting_.read()) {
        if (installation_->isInstalled())
            next = State::of(Case::ready);
        else if (state_.kind == Case::failed)
            return state_;
        else
            next = State::of(Case::notInstalled);
    } else if (state_.kind == Case::failed && state_.message == removalFailure) {
        // A removal that failed stays visible until the person tries again or turns off.
        return state_;
    }
    assign(next);
    return state_;
}

void LocalModelController::install() {
    // Written before anything can fail, so the choice to use the model outlasts a failed download.
    setting_.write(true);
    if (installation_->isInstalled()) {
        assign(State::of(Case::ready));
        return;
    }
    // download_ stays set until ended() clears it, which keeps a second call from starting a
    // parallel installation.
    if (download_) return;
    assign(State::downloading(0));
    // The task holds the controller weakly, so a long download does not keep it alive; reports
    // that arrive after its end do nothing.
    std::weak_ptr<LocalModelController> weak = weak_from_this();
    auto installation = installation_;
    auto post = post_;
    // The lambda captures nothing and takes its values as parameters on purpose: parameters are
    // kept in the coroutine's frame, while captures would die with the lambda when install()
    // returns.
    auto body = [](std::weak_ptr<LocalModelController> weak,
                   std::shared_ptr<Installation> installation,
                   Post post) -> OmbryAsync::Awaitable<void> {
        std::exception_ptr failure;
        // Only reports that change what is shown, at most every interval, reach the owner.
        auto gate = std::make_shared<DownloadProgressGate>();
        try {
            // The report is copied into the posted closure, since the reference need not outlive
            // this call. post carries it to the owner, where state_ may be changed.
            auto installing = installation->install([weak, post, gate](const auto& progress) {
                if (!gate->admits(progress.receivedBytes, progress.totalBytes)) return;
                post([weak, progress] {
                    if (auto self = weak.lock()) self->progressed(progress);
                });
            });
            co_await std::move(installing);
        } catch (...) {
            failure = std::current_exception();
        }
        // Success, failure and cancellation all leave through this one call; an empty pointer
        // means success.
        post([weak, failure] {
            if (auto self = weak.lock()) self->ended(failure);
        });
    };
    download_ =
        OmbryAsync::Task::spawn(body(std::move(weak), std::move(installation), std::move(post)));
}

void LocalModelController::progressed(const LocalModelInstaller::Progress& progress) {
    // A report posted before a cancellation or turn-off can still arrive late; it must not bring
    // the download state back.
    if (state_.kind != Case::downloading) return;
    // 30 of 100 bytes shows a fraction, 100 of 100 shows verifying. Once there, further reports
    // are dropped by the test above.
    if (progress.receivedBytes < progress.totalBytes)
        assign(State::downloading(progress.fraction()));
    else
        assign(State::of(Case::verifying));
}

void LocalModelController::ended(std::exception_ptr failure) {
    // Cleared before the state is announced, so a listener that calls install() again at once is
    // not turned away.
    download_ = {};
    if (!failure) {
        assign(State::of(Case::ready));
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const OmbryAsync::CancellationError&) {
        // A cancellation is the person's own wish and shows no failure sentence.
        assign(State::of(Case::notInstalled));
    } catch (...) {
        assign(State::failed(failureSentence(failure)));
    }
}

// Just asks the task to stop; download_ is cleared later, when ended() runs.
void LocalModelController::cancelDownload() {
    if (download_) download_.cancel();
}

void LocalModelController::turnOff() {
    cancelDownload();
    setting_.write(false);
    // Drops the controller's share alone: a request under way holds its own and can finish.
    model_.reset();
    // Needed before refreshState(), which would return early from downloading or verifying and
    // leave that state standing.
    assign(State::of(Case::off));
    refreshState();
}

void LocalModelController::removeModel() {
    // Cancels the download and lets go of the model before the files are removed.
    turnOff();
    try {
        installation_->remove();
    } catch (...) {
        // With the setting off, refreshState() keeps a failure just when its message is
        // removalFailure, so this exact text must be used.
        assign(State::failed(removalFailure));
        return;
    }
    refreshState();
}

std::shared_ptr<VarekAICore::AITextModel> LocalModelController::currentModel() {
    // Checked again for each request, so a model whose files have gone is not handed out, even if
    // one is still held.
    if (refreshState().kind != Case::ready) return nullptr;
    if (model_) return model_;
    try {
        model_ = installation_->makeModel();
    } catch (...) {
        // model_ stays empty after a failure, so the next request tries to create it again.
        return nullptr;
    }
    if (!model_) return nullptr;
    // Started once per created model and not awaited: the first request may run beside it.
    warmUp_ = OmbryAsync::Task::spawn(warmUp(model_));
    return model_;
}

// Completes at once when no warm-up was started. It does not keep the controller alive, so the
// caller must hold it until the wait is over.
OmbryAsync::Awaitable<void> LocalModelController::warmedUp() const {
    if (!warmUp_) co_return;
    auto finished = warmUp_.finished();
    co_await std::move(finished);
}

void LocalModelController::record(double seconds) {
    // Requests record from their own tasks, hence the lock.
    latency_.withLock([&](LatencyStats& stats) { stats.record(seconds); });
}

OmbryAsync::Awaitable<std::optional<std::string>> LocalModelController::generate(
    std::string feature, std::string instructions, std::string prompt, std::int64_t maxTokens) {
    // The model is taken here, on the owning thread: the request itself runs on a task.
    auto model = currentModel();
    // The shared pointer becomes a coroutine parameter and keeps the controller alive until the
    // request ends.
    return generateOn(shared_from_this(), std::move(model), std::move(feature),
                      std::move(instructions), std::move(prompt), maxTokens);
}

OmbryAsync::Awaitable<std::optional<std::string>> LocalModelController::generateOn(
    std::shared_ptr<LocalModelController> self, std::shared_ptr<VarekAICore::AITextModel> model,
    std::string feature, std::string instructions, std::string prompt, std::int64_t maxTokens) {
    if (!model) co_return std::nullopt;
    const auto featureID = VarekAICore::AIFeatureID::validating(std::move(feature));
    if (!featureID) co_return std::nullopt;
    auto request =
        userTextRequest(*featureID, std::move(instructions), std::move(prompt), maxTokens, 0.0);
    const double start = self->clock_();
    std::optional<std::string> text;
    try {
        auto generating = model->generate(std::move(request));
        text = (co_await std::move(generating)).text;
    } catch (...) {
        co_return std::nullopt;
    }
    // Reached by successful requests alone, so quick failures do not pull the median down.
    self->record(self->clock_() - start);
    co_return text;
}

OmbryAsync::Awaitable<std::optional<std::string>> LocalModelController::inlineCompletion(
    std::string line, CommandModelContext context) {
    // The model is taken here, on the owning thread: the request itself runs on a task.
    auto model = currentModel();
    return completeInline(shared_from_this(), std::move(model), std::move(line),
                          std::move(context));
}

OmbryAsync::Awaitable<std::optional<std::string>> LocalModelController::completeInline(
    std::shared_ptr<LocalModelController> self, std::shared_ptr<VarekAICore::AITextModel> model,
    std::string line, CommandModelContext context) {
    // A null model gives a null result here too, so one test covers both no model and a model that
    // cannot continue raw text.
    auto* continuing = dynamic_cast<RawTextContinuing*>(model.get());
    if (!continuing) co_return std::nullopt;
    const std::string prompt = InlineCompletionPrompt::prompt(
        context,
        [](std::string_view text) { return TermPrivacy::Redactor::containsSecrets(text); },
        RunningSystem::current());
    const double start = self->clock_();
    std::string continuation;
    try {
        auto continuingRaw = continuing->continueRaw(prompt, inlineMaximumTokens);
        continuation = co_await std::move(continuingRaw);
    } catch (...) {
        co_return std::nullopt;
    }
    // Read once, so the recorded time and the tested time agree. An answer after 0.4 seconds
    // counts in the statistics but is dropped, the budget being 0.35.
    const double elapsed = self->clock_() - start;
    self->record(elapsed);
    if (elapsed > InlineCompletionPrompt::latencyBudget.count()) co_return std::nullopt;
    // The model returns just what follows the line, while both checks expect the whole line: "git
    // sta" and "tus" become "git status", and the gate hands back "tus".
    const std::string candidate = line + continuation;
    if (!InlineCompletionPrompt::accepts(candidate, line, SpecIndex::shared().get()))
        co_return std::nullopt;
    co_return InlineCompletionGate::suggestion(candidate, line);
}

}  // namespace OmbryLibrary

// The local model controller: its transition table on a fake installation whose installation
// the test drives, the removal failure that stays visible, and the requests' latency records on
// an injected clock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/DownloadProgressGate.h"
#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"
#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/PostedWork.h"
#include "OmbryLibrary/tests/support/RunOnWorker.h"
#include "common/Locked.h"
#include "platform/async/OneShot.h"

namespace OmbryLibrary {
namespace {

using namespace std::chrono_literals;
using State = LocalModelController::State;
using Case = State::Case;

// A model that answers after the time the test sets on the shared clock.
struct TimedModel final : VarekAICore::AITextModel, RawTextContinuing {
    // Points at the fixture's clock, the same value the controller reads. SetUp must assign it
    // before a request runs, since generate and continueRaw dereference it.
    double* now = nullptr;
    double takes = 0;
    bool fails = false;
    std::string continuation = "-la";
    int generated = 0;

    VarekAICore::AIProviderDescriptor descriptor() const override {
        return VarekAICore::AIProviderDescriptor::appleOnDevice({});
    }
    bool streamsIncrementally() const override { return false; }
    OmbryAsync::Awaitable<VarekAICore::AIAvailability> availability(icu::Locale) override {
        co_return VarekAICore::AIAvailability::available();
    }
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override { co_return 4096; }
    OmbryAsync::Awaitable<VarekAICore::AIModelResponse> generate(
        VarekAICore::AIGenerationRequest request) override {
        // The warm-up is answered before the counter, the clock and the failure switch are
        // touched. Otherwise it would move the time during a measured request and add to the count
        // that the tests compare.
        if (request.feature.rawValue == LocalModelController::warmupFeature)
            co_return VarekAICore::AIModelResponse{};
        // Counted before the failure check, so a request that throws still shows that the model
        // was reached.
        ++generated;
        *now += takes;
        if (fails) throw std::runtime_error("model failed");
        VarekAICore::AIModelResponse response;
        response.text = "reply to " + request.messages.at(0).content;
        co_return response;
    }
    OmbryAsync::Awaitable<void> closeConversation(std::optional<std::string>) override {
        co_return;
    }
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string>, icu::Locale) override {
        co_return;
    }
    OmbryAsync::Awaitable<std::string> continueRaw(std::string, int) override {
        *now += takes;
        if (fails) throw std::runtime_error("model failed");
        co_return continuation;
    }
};

// An installation whose install reports what the test asks and ends when the test settles it.
struct FakeInstallation final : LocalModelController::Installation {
    bool installed = false;
    bool removalFails = false;
    int models = 0;
    std::shared_ptr<TimedModel> model = std::make_shared<TimedModel>();
    // Stays empty until install has run, which is what progressReady polls for. It is never
    // cleared, so in a test with several installs it only proves that the first one got this far.
    OmbryCommon::Locked<std::function<void(const LocalModelInstaller::Progress&)>> progress;
    // Can be settled once only. A test that installs again puts a new one here before calling
    // install(), or the new installation would see the old result.
    std::shared_ptr<OmbryAsync::OneShot<bool>> outcome = OmbryAsync::OneShot<bool>::make();

    bool isInstalled() const override { return installed; }
    // Stores the callback first and then waits on outcome, so a stored callback means the
    // installation is under way. Resolving with true marks the model installed, a failure is
    // rethrown by the co_await and leaves the flag alone, and a cancel ends the wait without
    // outcome being settled.
    OmbryAsync::Awaitable<void> install(
        std::function<void(const LocalModelInstaller::Progress&)> report) override {
        progress.withLock([&](auto& p) { p = report; });
        auto waiting = outcome->value(OmbryAsync::Notification::OnCancel::stopWaiting);
        const bool succeeded = co_await std::move(waiting);
        if (succeeded) installed = true;
    }
    void remove() const override {
        if (removalFails) throw std::filesystem::filesystem_error("remove", std::error_code());
    }
    std::shared_ptr<VarekAICore::AITextModel> makeModel() const override {
        // The method is const, so the count goes through a const_cast, which is legal because the
        // fixture creates the object non-const. The same model is returned on each call, so
        // comparing pointers can't reveal a second creation; only this count can.
        ++const_cast<FakeInstallation*>(this)->models;
        return model;
    }
    // Calls the stored callback while holding the lock. Before install has stored one, the empty
    // std::function would throw, so tests wait for progressReady first.
    void report(std::int64_t received, std::int64_t total) {
        progress.withLock([&](auto& p) { p({received, total, "model.gguf"}); });
    }
};

// Puts the setting, the clock, the disk and the posting of work under the test's control. Changes
// that the controller posts take effect when the test delivers them through deliverUntil, so a
// test can check the state both before and after a delivery.
class LocalModelControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installation->model->now = &now;
        // The setting's reader and writer both go to the fixture's field, so a test can change the
        // setting behind the controller's back and can also see what the controller wrote.
        controller = LocalModelController::make(
            installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
            posted.poster(), [this] { return now; });
        controller->onChange = [this] { ++changes; };
    }
    bool deliverUntil(const std::function<bool()>& condition) {
        return posted.deliverUntil(condition);
    }
    bool progressReady() {
        return deliverUntil(
            [&] { return installation->progress.withLock([](auto& p) { return bool(p); }); });
    }

    // The model's warm-up runs on the loop's executor: it ends, and the controller goes, before
    // the loop does.
    void endOn(OmbryAsync::ManualRunLoop& loop) {
        Testing::runAndWait(loop, controller->warmedUp());
        controller.reset();
    }

    bool setting = false;
    double now = 0;
    int changes = 0;
    // Declared before the controller, and so destroyed after it, as are the setting and the clock
    // that the controller's callbacks reach through this fixture.
    Testing::PostedWork posted;
    std::shared_ptr<FakeInstallation> installation = std::make_shared<FakeInstallation>();
    std::shared_ptr<LocalModelController> controller;
};

TEST_F(LocalModelControllerTest, RefreshFollowsTheSettingAndTheDisk) {
    struct Case_ {
        bool setting, installed;
        State before, after;
    };
    // With the setting off the result is off, whatever is on disk. With it on, the disk decides
    // between ready and notInstalled, except that a failed state is kept while nothing is
    // installed. Turning the setting off or finding the model installed clears that failure.
    const Case_ cases[] = {
        {false, false, State::of(Case::off), State::of(Case::off)},
        {false, true, State::of(Case::ready), State::of(Case::off)},
        {true, false, State::of(Case::off), State::of(Case::notInstalled)},
        {true, true, State::of(Case::notInstalled), State::of(Case::ready)},
        {true, false, State::failed("bad"), State::failed("bad")},  // kept
        {true, true, State::failed("bad"), State::of(Case::ready)},
        {false, false, State::failed("bad"), State::of(Case::off)},
        {true, false, State::of(Case::unavailableInBuild), State::of(Case::notInstalled)},
    };
    for (const auto& c : cases) {
        setting = c.setting;
        installation->installed = c.installed;
        // Reach the starting state through the controller's own transitions.
        if (c.before.kind == Case::failed) {
            // The previous row may have settled the old one, and a settled one can't be failed
            // again.
            installation->outcome = OmbryAsync::OneShot<bool>::make();
            const bool installed = installation->installed;
            // An installed model would make install() go straight to ready and never fail, so the
            // flag is lowered for the installation and put back afterwards. For the row {true,
            // true, failed}, the install fails with the flag false, the flag returns to true, and
            // the refresh then gives ready.
            installation->installed = false;
            controller->install();
            installation->outcome->fail(std::make_exception_ptr(LocalModelError::unpinned()));
            ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::failed; }));
            installation->installed = installed;
            // install() turns the setting on, so the row's own value has to be restored before the
            // refresh. Without this the row with the setting off would keep its failure instead of
            // reaching off.
            setting = c.setting;
            // The failure's own message stands for "bad" here.
            EXPECT_EQ(controller->refreshState().kind, c.after.kind);
            continue;
        }
        EXPECT_EQ(controller->refreshState(), c.after);
    }
}

TEST_F(LocalModelControllerTest, DownloadProgressVerifyingAndReady) {
    setting = true;
    controller->install();
    // Set by install() itself, before any posted work is delivered.
    EXPECT_EQ(controller->state(), State::downloading(0));
    ASSERT_TRUE(progressReady());
    // 300 of 1000 gives the fraction 0.3. It gets through the progress gate as the first report,
    // and the 1000 of 1000 below as the completing one, so neither depends on how fast the test
    // runs.
    installation->report(300, 1000);
    ASSERT_TRUE(deliverUntil([&] { return controller->state() == State::downloading(0.3); }));
    // A second install while the download runs only keeps the setting on.
    controller->install();
    EXPECT_EQ(controller->state(), State::downloading(0.3));
    // Refreshing never changes a running download.
    EXPECT_EQ(controller->refreshState(), State::downloading(0.3));
    installation->report(1000, 1000);
    ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::verifying; }));
    installation->outcome->resolve(true);
    ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::ready; }));
    EXPECT_FALSE(controller->isDownloading());
    // A late report is ignored outside downloading.
    installation->report(10, 1000);
    EXPECT_TRUE(deliverUntil([] { return true; }));
    EXPECT_EQ(controller->state().kind, Case::ready);
}

TEST_F(LocalModelControllerTest, CancelGivesNotInstalledAndFailuresTheirMessage) {
    controller->install();
    EXPECT_TRUE(setting);
    // The cancel has to meet an installation that is already waiting on its outcome.
    ASSERT_TRUE(progressReady());
    controller->cancelDownload();
    ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::notInstalled; }));
    EXPECT_FALSE(controller->isDownloading());

    installation->outcome = OmbryAsync::OneShot<bool>::make();
    controller->install();
    // A LocalModelError reaches the state with its own description, while the plain runtime_error
    // further down is replaced by the general installFailure text.
    installation->outcome->fail(std::make_exception_ptr(LocalModelError::unpinned()));
    ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::failed; }));
    EXPECT_EQ(controller->state().message, LocalModelError::unpinned().errorDescription());

    installation->outcome = OmbryAsync::OneShot<bool>::make();
    controller->install();
    installation->outcome->fail(std::make_exception_ptr(std::runtime_error("disk")));
    ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::failed; }));
    EXPECT_EQ(controller->state().message, LocalModelController::installFailure);

    // The installer's and the fetcher's own sentences, and the disk's cause with its folder.
    const struct {
        // The exception's type and code choose the sentence. A filesystem_error with
        // permission_denied gives the system's text and the path, but not the "cannot create"
        // wording; one with no_space_on_device becomes the disk-full error, which is built without
        // the path.
        std::exception_ptr failure;
        std::string message;
    } failures[] = {
        {std::make_exception_ptr(
             ModelDownloadError(ModelDownloadFailureCase::nameNotResolved, 6)),
         ModelDownloadError(ModelDownloadFailureCase::nameNotResolved, 6).what()},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot create the staging folder", "/data/Models/x.partial",
             std::make_error_code(std::errc::permission_denied))),
         "The model could not be installed: Permission denied (/data/Models/x.partial)."},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot write the marker", "/data/Models/x.partial/.ombry-verified",
             std::make_error_code(std::errc::no_space_on_device))),
         LocalModelError::diskFull().errorDescription()},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.message);
        installation->outcome = OmbryAsync::OneShot<bool>::make();
        controller->install();
        installation->outcome->fail(c.failure);
        ASSERT_TRUE(deliverUntil([&] { return controller->state().kind == Case::failed; }));
        EXPECT_EQ(controller->state().message, c.message);
    }

    // Installed already: ready at once.
    installation->installed = true;
    // No outcome is settled and nothing is delivered here, so the ready state must come from
    // install() itself.
    controller->install();
    EXPECT_EQ(controller->state().kind, Case::ready);
}

// A download that reports every few kilobytes reaches the owner only when the shown value moves
// and at most every gate interval: the posts of a flood of reports are bounded by the time it
// took, and the completing report always gets through.
TEST_F(LocalModelControllerTest, AFloodOfProgressReportsIsCoalesced) {
    int posts = 0;
    // A separate queue for a second controller, so that the count covers this controller's posts
    // alone. Both it and the counter are declared before the controller and outlive it.
    Testing::PostedWork counted;
    auto poster = counted.poster();
    auto counting = LocalModelController::make(
        installation, {[this] { return setting; }, [this](bool on) { setting = on; }},
        [&posts, poster](std::function<void()> work) {
            ++posts;
            poster(std::move(work));
        });
    counting->install();
    ASSERT_TRUE(counted.deliverUntil(
        [&] { return installation->progress.withLock([](auto& p) { return bool(p); }); }));
    // Taken once the installation is running, so posts made while starting it don't count against
    // the limit.
    const int before = posts;
    constexpr std::int64_t total = 50'000'000;
    constexpr std::int64_t chunk = 16384;
    const auto started = std::chrono::steady_clock::now();
    // Sends 3051 reports, the last at 49,987,584 bytes; the completing report is sent separately
    // below.
    for (std::int64_t received = chunk; received < total; received += chunk)
        installation->report(received, total);
    // Measured before the completing report, which passes the gate without regard to the interval.
    const auto took = std::chrono::steady_clock::now() - started;
    installation->report(total, total);
    // The division drops the unfinished interval. If the loop took 250 ms with an interval of 100
    // ms, this would be 2 and the limit 4: the first report, one for each full interval, and the
    // completing one. The limit grows with the measured time, so a slow machine doesn't break the
    // test.
    const auto intervals = took / DownloadProgressGate::defaultInterval;
    EXPECT_LE(posts - before, intervals + 2) << "reports: " << total / chunk;
    ASSERT_TRUE(counted.deliverUntil([&] { return counting->state().kind == Case::verifying; }));
    installation->outcome->resolve(true);
    ASSERT_TRUE(counted.deliverUntil([&] { return counting->state().kind == Case::ready; }));
}

TEST(DownloadProgressGateTest, PassesChangesOfTheShownValueAtMostEveryInterval) {
    auto now = std::chrono::steady_clock::time_point();
    // The gate reads the time through a reference to now, so each row must set now before it calls
    // admits.
    DownloadProgressGate gate(100ms, [&] { return now; });
    // The interval runs from the last admitted report, not from the last one offered: 120 ms
    // passes because it is 120 after the first, although only 70 after the refused one. At 300 ms
    // enough time has gone by, but 5001 of 1000000 is still step 5; one millisecond later 6000 is
    // step 6 and passes.
    const struct {
        std::chrono::milliseconds at;
        std::int64_t received;
        bool admitted;
    } reports[] = {
        {0ms, 0, true},          // the first report shows the start
        {50ms, 5000, false},     // too soon
        {120ms, 5000, true},     // 5 per mille, an interval later
        {300ms, 5001, false},    // the same per mille
        {301ms, 6000, true},
        {350ms, 999999, false},  // too soon, and not yet complete
        {351ms, 1000000, true},  // the completing report always passes
        {900ms, 1000000, false}, // once
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.at.count());
        now = std::chrono::steady_clock::time_point(r.at);
        EXPECT_EQ(gate.admits(r.received, 1000000), r.admitted);
    }
    // The step is rounded down, so one missing byte gives 999 and can't look like a finished
    // download.
    EXPECT_EQ(DownloadProgressGate::stepOf(491'400'000 - 1, 491'400'000), 999);
    // A total of zero gives step 0 instead of a division by zero.
    EXPECT_EQ(DownloadProgressGate::stepOf(5, 0), 0);
}

TEST_F(LocalModelControllerTest, TurnOffAndARemovalFailureThatStaysVisible) {
    installation->installed = true;
    controller->install();
    ASSERT_EQ(controller->state().kind, Case::ready);
    controller->turnOff();
    EXPECT_FALSE(setting);
    EXPECT_EQ(controller->state().kind, Case::off);

    // The model counts as installed and the setting is already off when the removal fails. An
    // installation failure would give way to off on a refresh with the setting off, as the table
    // in the refresh test shows; a removal failure must outlast it.
    installation->removalFails = true;
    controller->removeModel();
    EXPECT_EQ(controller->state(), State::failed(LocalModelController::removalFailure));
    // Other readers refresh: the failure stays until the person acts.
    EXPECT_EQ(controller->refreshState(), State::failed(LocalModelController::removalFailure));
    controller->turnOff();
    EXPECT_EQ(controller->state().kind, Case::off);
    installation->removalFails = false;
    // The fake's remove() leaves this flag alone, so the test clears it by hand to stand for the
    // deleted files.
    installation->installed = false;
    controller->removeModel();
    EXPECT_EQ(controller->state().kind, Case::off);
}

TEST_F(LocalModelControllerTest, OneModelObjectOutsideReadyNone) {
    EXPECT_FALSE(controller->currentModel());
    EXPECT_EQ(installation->models, 0);
    setting = true;
    installation->installed = true;
    // No install() or refresh comes first: currentModel() has to notice the changed setting and
    // disk by itself.
    auto first = controller->currentModel();
    EXPECT_TRUE(first);
    EXPECT_EQ(controller->currentModel(), first);
    // This count, not the pointer comparison above, shows that the model was reused, since the
    // fake hands out one object every time.
    EXPECT_EQ(installation->models, 1);
    // Turning off lets go of the model, so the next request for it has to make another and the
    // count goes to 2.
    controller->turnOff();
    setting = true;
    EXPECT_TRUE(controller->currentModel());
    EXPECT_EQ(installation->models, 2);
}

TEST_F(LocalModelControllerTest, GenerateRecordsOnlySuccesses) {
    OmbryAsync::ManualRunLoop loop;
    setting = true;
    installation->installed = true;
    installation->model->takes = 0.1;
    EXPECT_EQ(Testing::runAndWait(loop, controller->generate("ombry.summarize", "i", "p", 300)),
              "reply to p");
    EXPECT_EQ(controller->latency().samples.size(), 1u);
    // An invalid feature (65 characters) never reaches the model.
    const int before = installation->model->generated;
    EXPECT_FALSE(
        Testing::runAndWait(loop, controller->generate(std::string(65, 'a'), "i", "p", 300)));
    EXPECT_EQ(installation->model->generated, before);
    // The model's exception must come back as an empty result, not be thrown to the caller, and
    // must leave the latency samples at one.
    installation->model->fails = true;
    EXPECT_FALSE(Testing::runAndWait(loop, controller->generate("ombry.summarize", "i", "p", 300)));
    EXPECT_EQ(controller->latency().samples.size(), 1u);
    // Has to come before the end of the test, because the loop is a local that is destroyed before
    // the fixture's controller.
    endOn(loop);
}

// The application starts a request on the owning thread and runs it on a task: the state's
// changes (and its callback) stay on the owning thread for generation as for inline completion.
TEST_F(LocalModelControllerTest, RequestsRunOnAWorkerChangeTheStateOnTheOwningThread) {
    OmbryAsync::ManualRunLoop loop;
    setting = true;
    installation->installed = true;
    std::vector<std::thread::id> changedOn;
    // Replaces the fixture's counter. The vector has no lock, which is fine only while the
    // callback stays on this thread, as the test requires; endOn drops the controller before the
    // vector goes.
    controller->onChange = [&] { changedOn.push_back(std::this_thread::get_id()); };
    // The call is made here on the owning thread, and only the awaitable it returns is moved to
    // the worker.
    auto generating = controller->generate("ombry.summarize", "i", "p", 300);
    EXPECT_EQ(Testing::runOnWorker(std::move(generating)), "reply to p");
    auto completing = controller->inlineCompletion("ls ", {});
    EXPECT_EQ(Testing::runOnWorker(std::move(completing)), "-la");
    EXPECT_EQ(controller->state().kind, Case::ready);
    // Checks both the number of changes and their thread: exactly two for the two requests
    // together, each on the thread running this test.
    EXPECT_EQ(changedOn, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    EXPECT_EQ(installation->models, 1);
    endOn(loop);
}

TEST_F(LocalModelControllerTest, InlineCompletionWithinTheBudget) {
    OmbryAsync::ManualRunLoop loop;
    setting = true;
    installation->installed = true;
    CommandModelContext context;
    // The limit is inclusive: 0.35 is still accepted and 0.36 is not. This case runs first, while
    // the clock is at 0, so the measured time is exactly 0.35; from a later start, floating-point
    // rounding could push it over the limit.
    installation->model->takes = 0.35;
    EXPECT_EQ(Testing::runAndWait(loop, controller->inlineCompletion("ls ", context)), "-la");
    installation->model->takes = 0.36;
    EXPECT_FALSE(Testing::runAndWait(loop, controller->inlineCompletion("ls ", context)));
    // The late answer is withheld from the caller but its time is still recorded, giving two
    // samples. The failed request below adds none.
    EXPECT_EQ(controller->latency().samples.size(), 2u);
    installation->model->fails = true;
    EXPECT_FALSE(Testing::runAndWait(loop, controller->inlineCompletion("ls ", context)));
    EXPECT_EQ(controller->latency().samples.size(), 2u);
    // No model in any other state.
    installation->model->fails = false;
    // The failure switch was reset just above, so the empty result can only come from the setting
    // being off.
    setting = false;
    EXPECT_FALSE(Testing::runAndWait(loop, controller->inlineCompletion("ls ", context)));
    endOn(loop);
}

}  // namespace
}  // namespace OmbryLibrary

/*
 * Runs a real bash in a session and checks its launch data, exit status and events, then checks
 * how switching privacy changes the session's stamp. The exit and event callbacks share one mutex
 * with the test body, which waits on a condition variable until the status has arrived.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>

#include "app/session/OmbrySession.h"

using namespace Ombry;

namespace {

TermMux::PaneLaunchContext bashContext() {
    TermMux::PaneLaunchContext context;
    // The inherited pane id is there to be replaced: the session has to put its own in its place.
    context.applicationEnvironment = {
        {"PATH", "/usr/bin:/bin"}, {"HOME", "/tmp"}, {"OMBRY_PANE_ID", "inherited"}};
    context.loginShell = "/bin/bash";
    context.homeFolder = "/tmp";
    context.shellIntegrationDefault = false;
    return context;
}

}  // namespace

TEST(OmbrySessionTest, RunsTheDecidedProgramWithThePaneIdentity) {
    auto session = OmbrySession::make({}, bashContext());
    EXPECT_EQ(session->launch().executable, "/bin/bash");
    EXPECT_EQ(session->launch().environment.at("OMBRY_PANE_ID"), session->paneID());
    EXPECT_FALSE(session->isEditorPane());
    EXPECT_FALSE(session->remote());

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::int32_t> status;
    std::vector<TermMux::PaneHostEvent> events;
    session->start(
        [&](std::int32_t s) {
            std::lock_guard lock(mutex);
            status = s;
            changed.notify_all();
        },
        [&](const TermMux::PaneHostEvent& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        });
    // One line covers three things: the shell puts its pane id into the window title, which comes
    // back as an event, and then exits with 7.
    session->sendText("printf '\\033]0;pane %s\\007' \"$OMBRY_PANE_ID\"; exit 7\r");
    // The lock is held again after the wait and until the test ends, so no callback can add to
    // events while the loop below reads them.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return status.has_value(); }));
    // The callback delivers a raw wait status, which has to be taken apart with the wait macros.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 7);
    bool sawTitle = false;
    for (const auto& e : events)
        if (auto* title = e.event.as<TermEngine::Event::TitleChanged>())
            sawTitle |= title->title == "pane " + session->paneID();
    EXPECT_TRUE(sawTitle);
    EXPECT_GT(session->elapsedTime(), 0.0);
}

TEST(OmbrySessionTest, PrivacyStopsRecordingAndAdvancesTheGeneration) {
    auto session = OmbrySession::make({}, bashContext());
    auto before = session->privacyState().stamp();
    session->setPrivate(true);
    // Setting the same value again must not count, so the generation grows by one and not by two.
    session->setPrivate(true);
    auto after = session->privacyState().stamp();
    EXPECT_TRUE(after.isPrivate);
    EXPECT_EQ(after.generation, before.generation + 1);
    // A stamp taken before the switch is no longer allowed after it.
    EXPECT_FALSE(session->privacyState().allows(before));
    session->setPrivate(false);
    EXPECT_EQ(session->privacyState().stamp().generation, before.generation + 2);
    session->terminate();
}

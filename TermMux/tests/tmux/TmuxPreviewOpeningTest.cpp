/*
 * Checks the environment a tmux preview's ssh process is given, first as a plain function over
 * maps and then through a real child process. Chosen variables are kept from the parent, the
 * plan's own values are laid over them, and the agent socket stays unless the plan removes it. The
 * second test has a shell print its environment and reads that through the transport.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TermMux/tmux/TmuxPreviewOpening.h"
#include "pty/tests/support/TmuxPreviewRecorder.h"

namespace {

namespace Opening = TermMux::TmuxPreviewOpening;
using OmbryLibrary::SSHTmuxPreviewPlan;

SSHTmuxPreviewPlan planWith(bool removesAgent) {
    SSHTmuxPreviewPlan plan;
    plan.executable = "/bin/sh";
    // LANG is also set in the parent environment below, so the result shows which of the two wins.
    plan.environment = {{"SSH_ASKPASS_REQUIRE", "never"}, {"LANG", "C.UTF-8"}};
    plan.removesInheritedAgent = removesAgent;
    return plan;
}

TEST(TmuxPreviewOpening, KeepsOnlyWhatSshNeedsThenAppliesThePlan) {
    const Opening::Environment process = {{"HOME", "/home/u"},
                                          {"USER", "u"},
                                          {"LOGNAME", "u"},
                                          {"PATH", "/usr/bin"},
                                          {"TMPDIR", "/tmp/u"},
                                          {"LANG", "de_DE.UTF-8"},
                                          {"SSH_AUTH_SOCK", "/a.sock"},
                                          {"LC_TIME", "C"},
                                          {"LC_ALL", "C"},
                                          {"TERM", "dumb"},
                                          {"DISPLAY", ":0"},
                                          {"AWS_SECRET_ACCESS_KEY", "k"},
                                          {"LD_PRELOAD", "/x.so"},
                                          {"XLC_", "no"}};
    // TERM changes from dumb to a fixed value and LANG comes from the plan. XLC_ is dropped
    // because LC_ counts only at the start of a name.
    const Opening::Environment kept = {{"HOME", "/home/u"},
                                       {"USER", "u"},
                                       {"LOGNAME", "u"},
                                       {"PATH", "/usr/bin"},
                                       {"TMPDIR", "/tmp/u"},
                                       {"LC_TIME", "C"},
                                       {"LC_ALL", "C"},
                                       {"TERM", "xterm-256color"},
                                       {"SSH_ASKPASS_REQUIRE", "never"},
                                       {"LANG", "C.UTF-8"}};
    auto withAgent = kept;
    withAgent["SSH_AUTH_SOCK"] = "/a.sock";
    EXPECT_EQ(Opening::environment(process, planWith(false)), withAgent);
    EXPECT_EQ(Opening::environment(process, planWith(true)), kept);
}

TEST(TmuxPreviewOpening, TheTransportRunsThePlanWithThatEnvironment) {
    ::setenv("OMBRY_PREVIEW_FOREIGN", "leaked", 1);
    auto plan = planWith(false);
    // The executable is /bin/sh, so "ssh" here is only the name the child sees as its first
    // argument. The final sleep keeps the child running until terminate is called.
    plan.arguments = {"ssh", "-c", "printf '\\033P1000p'; env; exec sleep 30"};
    auto transport = Opening::transport(plan);
    TermPTY::Testing::TmuxPreview::Recorder recorder(*transport);
    transport->start();
    ASSERT_TRUE(recorder.waitForOutput("TERM=xterm-256color\n"));
    ASSERT_TRUE(recorder.waitForOutput("SSH_ASKPASS_REQUIRE=never\n"));
    transport->terminate();
    ASSERT_TRUE(recorder.waitForFinish());
    // Searched only after the finish, when the output is complete; an earlier look could miss a
    // variable printed later.
    EXPECT_EQ(recorder.get().output.find("OMBRY_PREVIEW_FOREIGN"), std::string::npos);
}

}  // namespace

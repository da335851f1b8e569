#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>

#include "OmbryLibrary/process/ProcessPipeline.h"

using OmbryLibrary::ProcessPipeline;
using OmbryLibrary::ProcessRunner;
using Stage = ProcessPipeline::Stage;
using namespace std::chrono;

namespace {

constexpr auto timeout = milliseconds(20'000);
constexpr std::size_t limit = 1 << 20;

std::string textOf(const OmbryLibrary::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Stage shell(const std::string& script) {
    return {"/bin/sh", {"-c", script}, std::nullopt, false};
}

TEST(ProcessPipelineTest, TheLastStageReadsTheFirstOnesOutput) {
    const auto result =
        ProcessPipeline::runBlocking({{"/bin/echo", {"hello"}, std::nullopt, false},
                                      {"/usr/bin/tr", {"a-z", "A-Z"}, std::nullopt, false}},
                                     timeout, limit);
    EXPECT_EQ(textOf(result.output), "HELLO\n");
    ASSERT_EQ(result.endings.size(), 2u);
    EXPECT_EQ(result.endings[0].code, 0);
    EXPECT_EQ(result.endings[1].code, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.outputExceeded);
}

TEST(ProcessPipelineTest, StatusesEnvironmentAndTheOneProcessGroup) {
    const auto result = ProcessPipeline::runBlocking(
        {{"/bin/sh",
          {"-c", "echo \"$ONLY\"; cut -d' ' -f5 /proc/$$/stat; echo $$; exit 3"},
          ProcessRunner::Environment{{"ONLY", "this"}},
          true},
         shell("cat; cut -d' ' -f5 /proc/$$/stat")},
        timeout, limit);
    std::istringstream lines(textOf(result.output));
    std::string only, firstGroup, firstPid, secondGroup;
    std::getline(lines, only);
    std::getline(lines, firstGroup);
    std::getline(lines, firstPid);
    std::getline(lines, secondGroup);
    EXPECT_EQ(only, "this");
    EXPECT_EQ(firstGroup, firstPid);  // the first stage leads the group
    EXPECT_EQ(secondGroup, firstPid);
    EXPECT_NE(firstPid, std::to_string(::getpgrp()));
    EXPECT_EQ(result.endings[0].code, 3);
    EXPECT_EQ(result.endings[1].code, 0);
}

// A stage that keeps running, or a helper it left holding the pipe, dies with the group.
TEST(ProcessPipelineTest, TimeOutKillsTheWholeGroup) {
    for (const char* script : {"sleep 600", "sleep 600 & exit 0", "echo partial; exec sleep 600"}) {
        const auto started = steady_clock::now();
        const auto result =
            ProcessPipeline::runBlocking({shell(script), shell("cat")}, milliseconds(300), limit);
        EXPECT_TRUE(result.timedOut) << script;
        EXPECT_TRUE(result.output.empty()) << script;
        EXPECT_LT(steady_clock::now() - started, seconds(30)) << script;
        ASSERT_EQ(result.endings.size(), 2u);
    }
    const auto result = ProcessPipeline::runBlocking({shell("exec sleep 600"), shell("cat")},
                                                     milliseconds(300), limit);
    EXPECT_TRUE(result.endings[0].bySignal);
    EXPECT_EQ(result.endings[0].code, SIGKILL);
}

TEST(ProcessPipelineTest, OutputBeyondTheLimitIsGivenUp) {
    const auto exact =
        ProcessPipeline::runBlocking({shell("printf abc"), shell("cat")}, timeout, 3);
    EXPECT_EQ(textOf(exact.output), "abc");
    EXPECT_FALSE(exact.outputExceeded);

    const auto over =
        ProcessPipeline::runBlocking({shell("printf abcd"), shell("cat")}, timeout, 3);
    EXPECT_TRUE(over.outputExceeded);
    EXPECT_TRUE(over.output.empty());

    const auto endless =
        ProcessPipeline::runBlocking({shell("exec yes"), shell("cat")}, timeout, 1 << 16);
    EXPECT_TRUE(endless.outputExceeded);
    EXPECT_FALSE(endless.timedOut);
}

TEST(ProcessPipelineTest, AStageThatCannotStartEndsTheOthers) {
    const auto started = steady_clock::now();
    EXPECT_THROW(ProcessPipeline::runBlocking(
                     {shell("exec sleep 600"), {"/nonexistent/col", {}, std::nullopt, false}},
                     timeout, limit),
                 ProcessRunner::Failure);
    EXPECT_LT(steady_clock::now() - started, seconds(30));
    EXPECT_THROW(ProcessPipeline::runBlocking(
                     {{"/nonexistent/man", {}, std::nullopt, false}, shell("cat")}, timeout, limit),
                 ProcessRunner::Failure);
}

}  // namespace

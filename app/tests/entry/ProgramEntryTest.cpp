/*
 * Covers the decision taken before the application starts, at two levels. The first test passes
 * recording lambdas to `decideEntry` and checks both the result and the order in which the modes
 * are asked. The second runs the built program through a shell and checks its exit status and
 * message when the validation profile is wrong.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/entry/ProgramEntry.h"

using namespace Ombry;

TEST(ProgramEntryTest, ModesInOrder) {
    std::vector<std::string> asked;
    CommandLineModes modes;
    // An engaged result, zero included, ends the decision with that exit status; `nullopt` passes
    // the arguments on to the snapshot mode.
    modes.benchmark = [&](const std::vector<std::string>& args) -> std::optional<int> {
        asked.push_back("benchmark");
        if (args.size() > 1 && args[1] == "--bench-memory") return 2;
        if (args.size() > 1 && args[1] == "--bench-pty") return 0;
        return std::nullopt;
    };
    modes.snapshot = [&](const std::vector<std::string>& args) {
        asked.push_back("snapshot");
        return args.size() > 1 && args[1] == "--snapshot";
    };
    EXPECT_EQ(decideEntry({"ombry", "--bench-pty"}, modes), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"benchmark"});  // the snapshot mode is not asked
    asked.clear();
    EXPECT_EQ(decideEntry({"ombry", "--bench-memory"}, modes), 2);
    EXPECT_EQ(decideEntry({"ombry", "--snapshot"}, modes), 0);
    // `asked` grows across calls, so the entries of the two decisions above must go before the
    // order is compared.
    asked.clear();
    EXPECT_EQ(decideEntry({"ombry"}, modes), std::nullopt);  // the application runs
    EXPECT_EQ(asked, (std::vector<std::string>{"benchmark", "snapshot"}));
    // Modes left at their defaults must be tolerated, and the application then runs.
    EXPECT_EQ(decideEntry({"ombry"}, {}), std::nullopt);
}

TEST(ProgramEntryTest, AnInvalidProfileRefusesToStart) {
    struct Case {
        const char* what;
        std::string command;
    };
    const std::string program = OMBRY_PROGRAM;
    const Case cases[] = {
        {"argument twice", program + " --isolated-validation --isolated-validation"},
        {"argument without the validation bundle", program + " --isolated-validation"},
        {"variable without the argument", "OMBRY_VALIDATION_ROOT=/tmp " + program},
    };
    for (const auto& c : cases) {
        // `env` also accepts the leading `NAME=value` of the third case. The pipe carries only
        // standard output, so standard error is merged into it to be compared.
        std::string command = "env -u DISPLAY QT_QPA_PLATFORM=offscreen " + c.command + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
        // The wait status holds an exit code only after a normal exit, hence the `WIFEXITED` check
        // before `WEXITSTATUS`.
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 64) << c.what;
        EXPECT_EQ(output, "Ombry: invalid isolated QA profile; startup refused.\n") << c.what;
    }
}

#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/ai/RunningSystem.h"

using OmbryLibrary::RunningSystem;

namespace {

TEST(RunningSystemTest, SystemNameFromOsRelease) {
    struct Case {
        const char* osRelease;
        const char* name;
    };
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nPRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"NAME=\"Arch Linux\"\nPRETTY_NAME=\"\"\n", "Arch Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" OS\"", "Say \"hi\" OS"},
        {"XPRETTY_NAME=no\nNAME", "Linux"},
        {"", "Linux"},
        {"\n\n=\n", "Linux"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunningSystem::systemName(c.osRelease), c.name) << c.osRelease;
}

TEST(RunningSystemTest, ShellNameIsTheFileName) {
    EXPECT_EQ(RunningSystem::shellName("/usr/bin/fish"), "fish");
    EXPECT_EQ(RunningSystem::shellName("bash"), "bash");
    EXPECT_EQ(RunningSystem::shellName(""), "sh");
    EXPECT_EQ(RunningSystem::shellName("/bin/"), "sh");
}

TEST(RunningSystemTest, CurrentNamesThisComputerAndNeverMacOS) {
    const auto running = RunningSystem::current();
    EXPECT_FALSE(running.system.empty());
    EXPECT_FALSE(running.shell.empty());
    EXPECT_EQ(running.system.find("macOS"), std::string::npos);
    EXPECT_EQ(running.command(), running.shell + " command on " + running.system);
}

}  // namespace

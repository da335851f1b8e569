#include <gtest/gtest.h>

#include "OmbryLibrary/ssh/SSHCommandLine.h"

namespace CommandLine = OmbryLibrary::SSHCommandLine;
using Parsed = CommandLine::Parsed;

namespace {

TEST(SSHCommandLine, ParsesTypedLines) {
    struct Case {
        std::vector<std::string> arguments;
        Parsed parsed;
    };
    const Case cases[] = {
        {{"-p", "2222", "host"}, {2, false, true}},
        {{"-p2222", "host", "uptime"}, {1, true, false}},
        {{"-N", "host"}, {1, false, false}},
        {{"-vvv", "host"}, {1, false, true}},
        {{"-o", "RemoteCommand=top", "host"}, {2, false, false}},
        {{"-oSessionType=none", "host"}, {1, false, false}},
        {{"-o", "requesttty", "host"}, {2, false, false}},
        {{"-o", "=RemoteCommand=x", "host"}, {2, false, false}},
        {{"-o", "User=x", "host"}, {2, false, true}},
        {{"--", "-host"}, {1, false, true}},
        {{"-", "x"}, {0, true, false}},
        {{"-tW", "h:1", "jump"}, {2, false, false}},  // W takes the value and ends the shell
        {{"-At", "-l", "me", "host"}, {3, false, true}},
        {{"-lme", "host"}, {1, false, true}},
        {{"-p"}, {std::nullopt, false, false}},
        {{"-N", "--"}, {std::nullopt, false, false}},
        {{}, {std::nullopt, false, false}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        EXPECT_EQ(CommandLine::parse(c.arguments), c.parsed) << line;
    }
}

TEST(SSHCommandLine, InvocationInjectsOnlyIntoInteractiveShells) {
    const std::string boot = "exec sh -c 'p=...'";
    EXPECT_EQ(CommandLine::invocation({"-t", "host"}, boot),
              (std::vector<std::string>{"ssh", "-t", "-t", "host", boot}));
    EXPECT_EQ(CommandLine::invocation({"host", "uptime"}, boot),
              (std::vector<std::string>{"ssh", "host", "uptime"}));
    EXPECT_EQ(CommandLine::invocation({"-N", "host"}, boot),
              (std::vector<std::string>{"ssh", "-N", "host"}));
    EXPECT_EQ(CommandLine::invocation({"host"}, std::nullopt),
              (std::vector<std::string>{"ssh", "host"}));
    EXPECT_EQ(CommandLine::invocation({"-p"}, boot), (std::vector<std::string>{"ssh", "-p"}));
}

}  // namespace

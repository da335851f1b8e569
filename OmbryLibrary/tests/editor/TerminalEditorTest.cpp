/*
 * Checks how an editor command and a search path turn into the full path of a terminal editor,
 * with a callback standing in for the file system. A table covers accepted and refused commands.
 * The last test accepts every path in the callback, so there the refusal has to come from resolve
 * itself.
 */
#include <gtest/gtest.h>

#include <set>

#include "OmbryLibrary/editor/TerminalEditor.h"

namespace OmbryLibrary {
namespace {

TEST(TerminalEditorTest, ResolvesKnownEditorsOnly) {
    // /usr/bin/code is executable here and still gives nothing, so being executable is not enough:
    // resolve must also know the name.
    const std::set<std::string> executables = {"/usr/bin/nvim", "/usr/bin/vi", "/opt/x/vim",
                                               "/usr/local/bin/vim", "/usr/bin/code"};
    const auto test = [&](const std::string& path) { return executables.count(path) > 0; };
    struct Case {
        std::string command;
        std::optional<std::string> path;
        std::optional<std::string> expected;
    };
    // Arguments are dropped, so "nvim -u NONE" gives /usr/bin/nvim. Relative entries are passed
    // over: "relative:/opt/x" gives /opt/x/vim, and "relative" alone still finds
    // /usr/local/bin/vim.
    for (const auto& c : {
             Case{"nvim -u NONE", "/usr/bin", "/usr/bin/nvim"},
             Case{"  \tnvim", std::nullopt, "/usr/bin/nvim"},
             Case{"code --wait", "/usr/bin", std::nullopt},
             Case{"", "/usr/bin", std::nullopt},
             Case{"/usr/local/bin/vim", std::nullopt, "/usr/local/bin/vim"},
             Case{"/usr/local/bin/nano", std::nullopt, std::nullopt},
             Case{"bin/vim", "/usr/local", std::nullopt},
             Case{"vim", "relative:/opt/x", "/opt/x/vim"},
             Case{"vim", "relative", "/usr/local/bin/vim"},
             Case{"vi", std::nullopt, "/usr/bin/vi"},
             Case{"vimx", "/usr/bin", std::nullopt},
             Case{std::string("vim\0x", 5), "/opt/x", std::nullopt},
             Case{std::string("/opt/x/vim\0", 11), std::nullopt, std::nullopt},
         }) {
        EXPECT_EQ(TerminalEditor::resolve(c.command, c.path, test), c.expected) << c.command;
    }
}

TEST(TerminalEditorTest, ANulInsideTheNameGivesNothing) {
    const auto any = [](const std::string&) { return true; };
    // The explicit length of 8 keeps the NUL and what follows it; a plain literal would end at
    // "/a".
    EXPECT_EQ(TerminalEditor::resolve(std::string("/a\0b/vim", 8), std::nullopt, any),
              std::nullopt);
}

}  // namespace
}  // namespace OmbryLibrary

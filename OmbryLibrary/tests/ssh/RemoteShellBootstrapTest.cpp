#include <gtest/gtest.h>

#include <span>

#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/crypto/Base64.h"

namespace Bootstrap = OmbryLibrary::RemoteShellBootstrap;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;

namespace {

const Bootstrap::Scripts sample{"zsh integration\n", "zsh keys", "bash\n"};

std::string decoded(const std::string& command) {
    const std::string head = "exec sh -c 'p=";
    const std::size_t end = command.find(';');
    auto bytes = OmbryCrypto::Base64::decode(command.substr(head.size(), end - head.size()));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(not Base64)");
}

TEST(RemoteShellBootstrap, HeredocsEndWithOneLineFeedBeforeTheTerminator) {
    EXPECT_EQ(Bootstrap::heredoc("bash/rc", "a\nb"),
              "cat > \"$_n_d/bash/rc\" <<'OMBRY_EOF_8C1D'\na\nb\nOMBRY_EOF_8C1D\n");
    EXPECT_EQ(Bootstrap::heredoc("bash/rc", "a\n"),
              "cat > \"$_n_d/bash/rc\" <<'OMBRY_EOF_8C1D'\na\nOMBRY_EOF_8C1D\n");
    EXPECT_EQ(Bootstrap::heredoc("x", ""),
              "cat > \"$_n_d/x\" <<'OMBRY_EOF_8C1D'\n\nOMBRY_EOF_8C1D\n");
}

TEST(RemoteShellBootstrap, PayloadWritesTheFilesInOrderBetweenPreambleAndTrailer) {
    const auto payload = Bootstrap::script(sample);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->rfind("_n_shell=${SHELL:-/bin/sh}\n", 0), 0u);
    std::size_t last = 0;
    for (const char* file : {"zsh/.zshenv", "zsh/ombry-integration.zsh", "zsh/ombry-keys.zsh",
                             "bash/ombry.bash", "bash/rc"}) {
        const std::size_t at = payload->find(std::string("cat > \"$_n_d/") + file + "\"");
        ASSERT_NE(at, std::string::npos) << file;
        EXPECT_GT(at, last) << file;
        last = at;
    }
    EXPECT_NE(payload->find(Bootstrap::heredoc("zsh/ombry-keys.zsh", "zsh keys")),
              std::string::npos);
    EXPECT_TRUE(payload->ends_with("esac\nexec \"$_n_shell\" -l\n"));
    EXPECT_NE(payload->find("\nOMBRY_REMOTE=1; export OMBRY_REMOTE\n"), std::string::npos);
}

TEST(RemoteShellBootstrap, CommandCarriesThePayloadAsBase64) {
    const auto command = Bootstrap::command(sample);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->rfind("exec sh -c 'p=", 0), 0u);
    EXPECT_TRUE(command->ends_with("exec \"${SHELL:-/bin/sh}\" -l; eval \"$s\"'"));
    EXPECT_EQ(decoded(*command), *Bootstrap::script(sample));
    // Only the outer pair of single quotes.
    EXPECT_EQ(std::count(command->begin(), command->end(), '\''), 2);
}

TEST(RemoteShellBootstrap, TerminatorAnywhereGivesNoPayload) {
    const std::string hidden = "# a comment naming OMBRY_EOF_8C1D\n";
    for (int which = 0; which < 3; ++which) {
        Bootstrap::Scripts scripts = sample;
        (which == 0   ? scripts.zshIntegration
         : which == 1 ? scripts.zshKeys
                      : scripts.bash) += hidden;
        EXPECT_FALSE(Bootstrap::script(scripts)) << which;
        EXPECT_FALSE(Bootstrap::command(scripts)) << which;
    }
}

TEST(RemoteShellBootstrap, ScriptsLoadOnlyWhenAllThreeReadAsText) {
    TemporaryFolder folder;
    writeFile(folder.path / "zsh/ombry-integration.zsh", "i");
    writeFile(folder.path / "bash/ombry.bash", "b");
    EXPECT_FALSE(Bootstrap::Scripts::fromDirectory(folder.path));
    writeFile(folder.path / "zsh/ombry-keys.zsh", "k");
    EXPECT_EQ(Bootstrap::Scripts::fromDirectory(folder.path), (Bootstrap::Scripts{"i", "k", "b"}));
    writeFile(folder.path / "bash/ombry.bash", "\xff\xfe");
    EXPECT_FALSE(Bootstrap::Scripts::fromDirectory(folder.path));
}

TEST(RemoteShellBootstrap, InstalledScriptsMakeABootstrap) {
    const auto scripts = Bootstrap::Scripts::load();
    ASSERT_TRUE(scripts) << "the shell-integration folder of the build";
    EXPECT_TRUE(Bootstrap::command(*scripts));
}

TEST(RemoteShellBootstrap, TmuxCommandNamesTheSessionUnquoted) {
    EXPECT_EQ(Bootstrap::tmuxCommand("work"),
              "exec sh -c 'command -v tmux >/dev/null 2>&1 && exec tmux new-session -A -s work; "
              "echo \"Ombry: tmux is not installed on this host, starting a plain shell.\" >&2; "
              "exec \"${SHELL:-/bin/sh}\" -l'");
}

}  // namespace

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>

#include "OmbryLibrary/library/AbbreviationExpander.h"
#include "OmbryLibrary/library/StarterPack.h"

extern char** environ;

namespace OmbryLibrary {
namespace {

// The exit status of bash -n on the text: 0 when it parses.
int bashSyntaxCheck(const std::string& text) {
    std::vector<std::string> arguments = {"/bin/bash", "-n", "-c", text};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StarterPack, EveryStarterFilledWithItsDefaultsIsValidBash) {
    const auto starters = StarterPack::commands();
    ASSERT_EQ(starters.size(), StarterPack::starterCount);
    for (const auto& starter : starters) {
        const std::string filled = CommandTemplate::fill(starter.commandTemplate, {}, false);
        EXPECT_EQ(bashSyntaxCheck(filled), 0) << filled;
        EXPECT_TRUE(starter.isStarter);
        EXPECT_FALSE(starter.isFavorite);
        EXPECT_EQ(starter.useCount, 0);
        EXPECT_FALSE(starter.lastUsed);
        EXPECT_EQ(starter.details.empty(), starter.title != "Flush DNS cache")
            << starter.title;
    }
    // The check itself fails on broken text.
    EXPECT_NE(bashSyntaxCheck("echo 'unclosed"), 0);
}

TEST(StarterPack, SevenAbbreviationsAndTheDockerRowKeepsItsTabs) {
    const auto starters = StarterPack::commands();
    std::vector<std::string> abbreviations;
    for (const auto& starter : starters)
        if (starter.abbreviation) abbreviations.push_back(*starter.abbreviation);
    EXPECT_EQ(abbreviations,
              (std::vector<std::string>{"gs", "glg", "gsc", "gco", "dps", "dcu", "ff"}));

    const SavedCommand& docker = starters[6];
    EXPECT_EQ(docker.title, "Docker: running containers");
    EXPECT_EQ(docker.commandTemplate.size(), 60u);
    EXPECT_EQ(std::count(docker.commandTemplate.begin(), docker.commandTemplate.end(), '\t'), 2);
    EXPECT_TRUE(docker.fields().empty());
    EXPECT_EQ(CommandTemplate::fill(docker.commandTemplate, {}, false), docker.commandTemplate);
    // Its TABs are literal only through a bracketed paste.
    EXPECT_TRUE(AbbreviationExpander::isSingleLine(docker.commandTemplate));

    const std::set<std::size_t> withDefaults = {1, 7, 13, 14, 15};
    const std::set<std::size_t> withoutPlaceholders = {0, 4, 6, 8, 10, 18, 19};
    std::set<std::string> tags;
    for (std::size_t index = 0; index < starters.size(); ++index) {
        const auto fields = starters[index].fields();
        bool anyDefault = false;
        for (const auto& field : fields) anyDefault = anyDefault || !field.defaultValue.empty();
        EXPECT_EQ(anyDefault, withDefaults.contains(index)) << index;
        EXPECT_EQ(fields.empty(), withoutPlaceholders.contains(index)) << index;
        tags.insert(starters[index].tags.begin(), starters[index].tags.end());
    }
    EXPECT_EQ(tags, (std::set<std::string>{"git", "docker", "network", "http", "ssh", "files",
                                           "disk", "search"}));
}

TEST(StarterPack, EveryCallMakesFreshIdentifiers) {
    const auto first = StarterPack::commands();
    const auto second = StarterPack::commands();
    EXPECT_NE(first, second);
    std::set<std::string> ids;
    for (const auto& command : first) ids.insert(command.id.text());
    for (const auto& command : second) ids.insert(command.id.text());
    EXPECT_EQ(ids.size(), 2 * StarterPack::starterCount);
}

}  // namespace
}  // namespace OmbryLibrary

#include <sys/resource.h>

#include <csignal>

#include "OmbryLibrary/library/CommandLibraryFile.h"
#include "OmbryLibrary/library/StarterPack.h"
#include "OmbryLibrary/tests/library/CommandStoreFixture.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Case = CommandStoreErrorCase;
using Clock = std::chrono::system_clock;

TEST_F(CommandStoreTest, SeedsTheStartersIntoAPrivateFileAtOnce) {
    const CommandStore store(file, true);
    EXPECT_FALSE(store.failure());
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(permissionsOf(file), 0600u);
    EXPECT_EQ(permissionsOf(lockFile), 0600u);
    EXPECT_EQ(permissionsOf(file.parent_path()), 0700u);
    const auto onDisk = CommandLibraryFile::decode(contentsOf(file), Clock::now());
    ASSERT_TRUE(onDisk);
    ASSERT_EQ(onDisk->size(), StarterPack::starterCount);
    const auto inMemory = store.commands();
    for (std::size_t index = 0; index < onDisk->size(); ++index) {
        EXPECT_EQ((*onDisk)[index].id, inMemory[index].id);
        EXPECT_EQ((*onDisk)[index].commandTemplate, inMemory[index].commandTemplate);
        EXPECT_TRUE((*onDisk)[index].isStarter);
    }
    EXPECT_TRUE(contentsOf(file).starts_with("{\n  \"commands\" : [\n"));
    EXPECT_TRUE(contentsOf(file).ends_with("\n  ],\n  \"version\" : 1\n}"));
    // A second store reads what the first wrote.
    const CommandStore again(file, true);
    EXPECT_EQ(again.commands(), *onDisk);
}

TEST_F(CommandStoreTest, WithoutSeedingWritesNothingUntilTheFirstChange) {
    CommandStore store(file, false);
    EXPECT_TRUE(store.commands().empty());
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    store.save(makeCommand("first"));
    EXPECT_EQ(CommandStore(file, false).commands().size(), 1u);
}

TEST_F(CommandStoreTest, SavesReplaceInPlaceOrAppend) {
    CommandStore store(file, false);
    SavedCommand a = makeCommand("a"), b = makeCommand("b"), c = makeCommand("c");
    store.save(a);
    store.save(b);
    store.save(c);
    b.title = "b2";
    store.save(b);
    const auto titles = [&] {
        std::vector<std::string> list;
        for (const auto& command : CommandStore(file, false).commands())
            list.push_back(command.title);
        return list;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b2", "c"}));
    store.deleteCommand(a.id);
    EXPECT_EQ(titles(), (std::vector<std::string>{"b2", "c"}));
    store.setFavorite(true, c.id);
    EXPECT_TRUE(CommandStore(file, false).commands().back().isFavorite);
    store.recordUse(c.id);
    const auto used = CommandStore(file, false).commands().back();
    EXPECT_EQ(used.useCount, 1);
    EXPECT_TRUE(used.lastUsed);
    EXPECT_FALSE(store.failure());
}

TEST_F(CommandStoreTest, ChangesOfAnUnknownIdStillRewriteTheFile) {
    CommandStore store(file, false);
    store.save(makeCommand("a"));
    const std::string bytes = contentsOf(file);
    const auto unknown = VarekAICore::UUID::random();
    const std::vector<std::function<void()>> changes = {[&] { store.deleteCommand(unknown); },
                                                        [&] { store.setFavorite(true, unknown); },
                                                        [&] { store.recordUse(unknown); }};
    for (const auto& change : changes) {
        const auto before = inodeOf(file);
        change();
        EXPECT_NE(inodeOf(file), before);
        EXPECT_EQ(contentsOf(file), bytes);
    }
    EXPECT_FALSE(store.failure());
}

TEST_F(CommandStoreTest, ImportsARowOnceAndWritesNothingTheSecondTime) {
    CommandStore store(file, false);
    const MiratCommandImport row(VarekAICore::UUID::random(), "Greet", "echo {field:Name}");
    EXPECT_TRUE(store.importCommand(row));
    const auto written = inodeOf(file);
    const std::string before = contentsOf(file);
    EXPECT_FALSE(store.importCommand(row));
    EXPECT_EQ(inodeOf(file), written);
    EXPECT_EQ(contentsOf(file), before);
    const auto commands = store.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, row.id);
    EXPECT_EQ(commands[0].title, "Greet");
    EXPECT_EQ(commands[0].commandTemplate, "echo {field:Name}");
    EXPECT_FALSE(commands[0].isStarter);
    // The change check still runs for an import that adds nothing.
    writeFile(file, before + " ");
    EXPECT_EQ(storeFailure([&] { store.importCommand(row); }), Case::changed);
    EXPECT_EQ(store.failure(), text(Case::changed));
}

TEST_F(CommandStoreTest, RefusesLiteralSecretsBeforeTouchingAnything) {
    CommandStore store(file, false);
    const std::pair<std::string, bool> templates[] = {
        {"mysql -u root --password={{!pw:hunter2}}", true},
        {"mysql -u root --password={{!pw}}", false},
        {"curl -H 'Authorization: Bearer abcdefghijklmnopqrstuvwxyz012345' {{url}}", true},
        {"curl {{url}}", false},
    };
    for (const auto& [commandTemplate, refused] : templates) {
        const auto result = storeFailure([&] { store.save(makeCommand("t", commandTemplate)); });
        EXPECT_EQ(result, refused ? std::optional(Case::secretLiteral) : std::nullopt)
            << commandTemplate;
    }
    SavedCommand secretInDetails = makeCommand("t");
    secretInDetails.details = "token ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    EXPECT_EQ(storeFailure([&] { store.save(secretInDetails); }), Case::secretLiteral);
    // A refusal leaves the last failure as it was.
    EXPECT_FALSE(store.failure());
    EXPECT_EQ(storeFailure([&] {
                  store.importCommand(MiratCommandImport(VarekAICore::UUID::random(), "t",
                                                         "mysql --password=hunter2secret"));
              }),
              Case::secretLiteral);
    EXPECT_EQ(store.commands().size(), 2u);
}

TEST_F(CommandStoreTest, SearchesWithUseAndFavouriteBonuses) {
    CommandStore store(file, false);
    SavedCommand plain = makeCommand("git status");
    SavedCommand favourite = makeCommand("git status");
    favourite.isFavorite = true;
    SavedCommand used = makeCommand("git status");
    used.useCount = 80;
    SavedCommand unrelated = makeCommand("docker ps", "docker ps");
    SavedCommand byTag = makeCommand("list", "ls");
    byTag.tags = {"gx", "status"};
    for (const auto& command : {plain, favourite, used, unrelated, byTag}) store.save(command);
    const auto results = store.search("gs");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].id, used.id);       // 2985 + 1000
    EXPECT_EQ(results[1].id, favourite.id);  // 2985 + 500
    EXPECT_EQ(results[2].id, plain.id);
    EXPECT_EQ(results[3].id, byTag.id);
    EXPECT_EQ(store.search(" \t ").size(), 5u);
    EXPECT_EQ(store.search(" \t ")[0].id, favourite.id);
    // Abbreviation and details count too.
    SavedCommand abbreviated = makeCommand("zzz", "zzz");
    abbreviated.abbreviation = "qq";
    store.save(abbreviated);
    EXPECT_EQ(store.search("qq").size(), 1u);
}

TEST_F(CommandStoreTest, LibraryOrderPutsFavouritesThenRecentUseThenTitle) {
    const auto now = Clock::now();
    SavedCommand favourite = makeCommand("zeta");
    favourite.isFavorite = true;
    SavedCommand recent = makeCommand("alpha");
    recent.lastUsed = now - std::chrono::minutes(1);
    SavedCommand older = makeCommand("alpha");
    older.lastUsed = now - std::chrono::hours(1);
    SavedCommand lower = makeCommand("apply");
    SavedCommand upper = makeCommand("Build");
    SavedCommand composed = makeCommand("\u00e9");
    SavedCommand decomposed = makeCommand("e\u0301");
    const auto sorted =
        CommandStore::libraryOrder({lower, decomposed, older, upper, composed, recent, favourite});
    std::vector<VarekAICore::UUID> ids;
    for (const auto& command : sorted) ids.push_back(command.id);
    EXPECT_EQ(ids, (std::vector<VarekAICore::UUID>{favourite.id, recent.id, older.id, upper.id,
                                                   lower.id, decomposed.id, composed.id}));
}

TEST_F(CommandStoreTest, FindsTheFirstCommandByAbbreviation) {
    CommandStore store(file, false);
    SavedCommand first = makeCommand("first");
    first.abbreviation = "caf\u00e9";
    SavedCommand second = makeCommand("second");
    second.abbreviation = "cafe\u0301";
    store.save(first);
    store.save(second);
    EXPECT_EQ(store.command("cafe\u0301")->id, first.id);
    EXPECT_FALSE(store.command("CAF\u00c9"));
    EXPECT_FALSE(store.command("caf"));
}

TEST_F(CommandStoreTest, CountsUsesWithoutOverflow) {
    CommandStore seeded(file, false);
    SavedCommand command = makeCommand("max");
    command.useCount = std::numeric_limits<std::int64_t>::max();
    seeded.save(command);
    CommandStore store(file, false);
    store.recordUse(command.id);
    EXPECT_FALSE(store.failure());
    EXPECT_EQ(store.commands()[0].useCount, std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(store.commands()[0].lastUsed);
}

// Files of this process may not grow past the limit while it lives (the write fails with EFBIG).
class FileSizeLimit final {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    sighandler_t previous_{};
};

TEST_F(CommandStoreTest, KeepsTheListAndReportsWhenAWriteFails) {
    CommandStore store(file, false);
    store.save(makeCommand("kept"));
    const auto before = store.commands();
    const std::string bytes = contentsOf(file);
    {
        const FileSizeLimit limit(bytes.size() + 16);
        EXPECT_THROW(store.save(makeCommand("lost", std::string(200, 'x'))), std::system_error);
        EXPECT_EQ(store.commands(), before);
        EXPECT_EQ(store.failure(), std::error_code(EFBIG, std::generic_category()).message());
        store.recordUse(before[0].id);
        EXPECT_EQ(store.commands(), before);
    }
    EXPECT_EQ(contentsOf(file), bytes);
    // No temporary sibling is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              2);
    store.save(makeCommand("later"));
    EXPECT_FALSE(store.failure());
    EXPECT_EQ(store.commands().size(), 2u);
}

TEST_F(CommandStoreTest, DefaultLocationFollowsTheDataFolderAndTheProfile) {
    EXPECT_EQ(CommandStore::defaultURL().filename(), "commands.json");
    EXPECT_EQ(CommandStore::defaultURL().parent_path().filename(), "ombry");
    EXPECT_EQ(CommandStore::libraryURL(std::filesystem::path("/profile/support")),
              std::filesystem::path("/profile/support/commands.json"));
    EXPECT_EQ(CommandStore::libraryURL(std::nullopt), CommandStore::defaultURL());
}

}  // namespace
}  // namespace OmbryLibrary

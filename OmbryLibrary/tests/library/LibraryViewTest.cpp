#include <gtest/gtest.h>
#include <unicode/calendar.h>

#include "OmbryLibrary/library/CommandEditorForm.h"
#include "OmbryLibrary/library/LibraryTab.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "OmbryLibrary/tests/library/LibraryViewFixture.h"

namespace OmbryLibrary::Testing {
namespace {

TEST(LibraryTab, ComesOnlyFromItsExactRawText) {
    const struct {
        const char* text;
        std::optional<LibraryTab> tab;
    } cases[] = {
        {"Commands", LibraryTab::commands},   {"History", LibraryTab::history},
        {"Shortcuts", LibraryTab::shortcuts}, {"commands", std::nullopt},
        {"Commands ", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(libraryTab(c.text), c.tab) << c.text;
    for (const auto tab : allLibraryTabs) EXPECT_EQ(libraryTab(rawValue(tab)), tab);
}

TEST(LibraryContext, OrdersLogsByStartKeepingCollectedOrderOnTies) {
    std::vector<LibraryContext::LoggedCommand> collected;
    for (const auto& [command, second] :
         std::vector<std::pair<std::string, int>>{{"b", 5}, {"a", 1}, {"c", 5}, {"d", 3}}) {
        LibraryContext::LoggedCommand entry;
        entry.command = command;
        entry.started = LibraryContext::Clock::time_point(std::chrono::seconds(second));
        collected.push_back(entry);
    }
    std::vector<std::string> order;
    for (const auto& entry : LibraryContext::orderedByStart(collected))
        order.push_back(entry.command);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST_F(LibraryViewTest, ArrowsWrapAroundTheCurrentListOnly) {
    saved("a");
    saved("b");
    saved("c");
    const struct {
        LibraryTab tab;
        std::size_t from;
        LibraryKey key;
        std::size_t to;
    } cases[] = {
        {LibraryTab::commands, 2, LibraryKey::down, 0},
        {LibraryTab::commands, 0, LibraryKey::up, 2},
        {LibraryTab::commands, 1, LibraryKey::down, 2},
        {LibraryTab::shortcuts, 0, LibraryKey::down, 0},
        {LibraryTab::shortcuts, 0, LibraryKey::up, 0},
        {LibraryTab::history, 0, LibraryKey::down, 0},  // no history: nothing moves
    };
    for (const auto& c : cases) {
        auto view = open(c.tab);
        for (std::size_t i = 0; i < c.from; ++i) view->moveSelection(+1);
        ASSERT_EQ(view->selection(), c.from);
        EXPECT_TRUE(view->handleKey(c.key));
        EXPECT_EQ(view->selection(), c.to) << rawValue(c.tab) << " from " << c.from;
    }
}

TEST_F(LibraryViewTest, EscapeClosesTheInnermostOpenThingFirst) {
    auto view = open(LibraryTab::history);
    view->setQuery("ls");
    view->togglePhraseEditor();
    ASSERT_TRUE(view->showsHistoryPhrase());
    EXPECT_FALSE(view->searchFocused());
    view->handleKey(LibraryKey::escape);
    EXPECT_FALSE(view->showsHistoryPhrase());
    EXPECT_TRUE(view->searchFocused());
    EXPECT_EQ(view->query(), "ls");
    view->handleKey(LibraryKey::escape);
    EXPECT_EQ(view->query(), "");
    EXPECT_EQ(closes, 0);
    view->handleKey(LibraryKey::escape);
    EXPECT_EQ(closes, 1);

    saved("deploy", "deploy {{env}}");
    auto filling = open(LibraryTab::commands);
    filling->handleKey(LibraryKey::enter);
    ASSERT_TRUE(filling->filling());
    filling->handleKey(LibraryKey::escape);
    EXPECT_FALSE(filling->filling());
    filling->handleKey(LibraryKey::commandN);
    ASSERT_TRUE(filling->editing());
    filling->handleKey(LibraryKey::escape);
    EXPECT_FALSE(filling->editing());
    EXPECT_EQ(closes, 1);
}

TEST_F(LibraryViewTest, KeysActOnlyOnTheirTab) {
    saved("list", "ls -la");
    LibraryContext made = context();
    made.history = {logged("make test", 1)};
    const struct {
        LibraryTab tab;
        LibraryKey key;
        bool opensEditor;
    } cases[] = {
        {LibraryTab::commands, LibraryKey::commandE, true},
        {LibraryTab::history, LibraryKey::commandE, false},
        {LibraryTab::history, LibraryKey::commandS, true},
        {LibraryTab::commands, LibraryKey::commandS, false},
        {LibraryTab::shortcuts, LibraryKey::commandN, true},
    };
    for (const auto& c : cases) {
        auto view = open(c.tab, made);
        EXPECT_TRUE(view->handleKey(c.key));
        EXPECT_EQ(view->editing().has_value(), c.opensEditor) << rawValue(c.tab);
    }
    auto view = open(LibraryTab::commands, made);
    view->handleKey(LibraryKey::commandThree);
    EXPECT_EQ(view->tab(), LibraryTab::shortcuts);
    view->handleKey(LibraryKey::enter);
    EXPECT_TRUE(inserted.empty());
    view->handleKey(LibraryKey::commandTwo);
    EXPECT_EQ(view->tab(), LibraryTab::history);
}

TEST_F(LibraryViewTest, NewCommandTakesTheSearchTextOnTheCommandsTab) {
    auto view = open(LibraryTab::history);
    view->setQuery("git status -sb");
    view->handleKey(LibraryKey::commandN);
    EXPECT_EQ(view->tab(), LibraryTab::commands);
    ASSERT_TRUE(view->editing());
    EXPECT_EQ(view->editing()->commandTemplate, "git status -sb");
    EXPECT_EQ(view->editing()->title, "");
    EXPECT_EQ(view->editing()->useCount, 0);
}

TEST_F(LibraryViewTest, ReturnInsertsPlainCommandsAndOpensTheFillInForTemplates) {
    const auto plain = saved("a plain", "ls -la");
    saved("b template", "ssh {{host}}");
    auto view = open(LibraryTab::commands);
    view->handleKey(LibraryKey::down);
    view->handleKey(LibraryKey::enter);
    ASSERT_TRUE(view->filling());
    EXPECT_EQ(view->filling()->title, "b template");
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(closes, 0);

    auto second = open(LibraryTab::commands);
    second->handleKey(LibraryKey::enter);
    EXPECT_EQ(inserted, (std::vector<std::string>{"ls -la"}));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(store->commands().front().useCount, 1);
    EXPECT_EQ(store->commands().front().id, plain.id);
}

TEST_F(LibraryViewTest, ReturnOutsideTheListDoesNothing) {
    auto view = open(LibraryTab::commands);  // empty library
    view->handleKey(LibraryKey::enter);
    view->clickRow(3);
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(LibraryViewTest, FavouriteMovesToTheTopAndStaysSelected) {
    saved("a");
    saved("b");
    const auto third = saved("c");
    auto view = open(LibraryTab::commands);
    view->moveSelection(+1);
    view->moveSelection(+1);
    view->handleKey(LibraryKey::commandB);
    EXPECT_EQ(titlesOf(view->commands()), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(view->selection(), 0u);
    EXPECT_TRUE(view->commands().front().isFavorite);
    view->handleKey(LibraryKey::commandB);
    EXPECT_EQ(titlesOf(view->commands()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(view->selection(), 2u);
    EXPECT_EQ(view->commands()[2].id, third.id);
}

TEST_F(LibraryViewTest, FavouriteKeyIsIgnoredWhileAFormIsOpen) {
    saved("deploy", "deploy {{env}}");
    auto view = open(LibraryTab::commands);
    view->handleKey(LibraryKey::enter);
    ASSERT_TRUE(view->filling());
    view->handleKey(LibraryKey::commandB);
    EXPECT_FALSE(store->commands().front().isFavorite);
}

TEST_F(LibraryViewTest, AFailedFavouriteShowsTheStoreSentence) {
    saved("a");
    auto view = open(LibraryTab::commands);
    // Another writer changes the file: this store may not overwrite it.
    std::filesystem::remove(file);
    view->handleKey(LibraryKey::commandB);
    ASSERT_TRUE(view->saveFailure());
    EXPECT_EQ(*view->saveFailure(), text(CommandStoreErrorCase::changed));
    EXPECT_FALSE(view->commands().front().isFavorite);
    view->dismissFailure();
    EXPECT_FALSE(view->saveFailure());
}

TEST_F(LibraryViewTest, AFailedSaveKeepsTheEditorOpenAndASuccessfulOneListsTheCommand) {
    auto view = open(LibraryTab::history);
    view->setQuery("curl -H 'Authorization: Bearer abcdefghijklmnopqrstuvwxyz0123456789'");
    view->handleKey(LibraryKey::commandN);
    ASSERT_TRUE(view->editing());
    const auto rejected = *view->editing();
    view->saveEditedCommand(rejected);
    ASSERT_TRUE(view->saveFailure());
    EXPECT_EQ(*view->saveFailure(), text(CommandStoreErrorCase::secretLiteral));
    EXPECT_EQ(view->editing(), rejected);
    view->dismissFailure();
    EXPECT_EQ(view->editing(), rejected);

    auto accepted = rejected;
    accepted.commandTemplate = "curl -H 'Authorization: Bearer {{!token}}'";
    view->saveEditedCommand(CommandEditorForm(accepted).built());
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(view->query(), "");
    EXPECT_EQ(view->tab(), LibraryTab::commands);
    EXPECT_TRUE(view->searchFocused());
    ASSERT_EQ(view->commands().size(), 1u);
    EXPECT_EQ(view->commands().front().id, accepted.id);
}

TEST_F(LibraryViewTest, UnreadableLibraryIsReportedOnEveryOpening) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_directory(file);  // a folder where the file belongs
    store = std::make_shared<CommandStore>(file, false);
    store->recordUse(VarekAICore::UUID::random());
    for (int opening = 0; opening < 2; ++opening) {
        auto view = open(LibraryTab::commands);
        EXPECT_TRUE(view->commands().empty());
        ASSERT_TRUE(view->saveFailure());
        EXPECT_EQ(*view->saveFailure(), text(CommandStoreErrorCase::unreadable));
    }
}

TEST_F(LibraryViewTest, HistoryKeepsWindowLogsWhenTheStoreLoadsEmpty) {
    LibraryContext made = context();
    made.history = {logged("make", 1), logged("make test", 2, 2)};
    auto view = open(LibraryTab::history, made);
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"make test", "make"}));
    EXPECT_EQ(view->historyItems().front().host, "here");
    view->historyLoaded({});
    EXPECT_FALSE(view->stored());
    EXPECT_EQ(view->historyItems().size(), 2u);

    HistoryEntry stored;
    stored.command = "stored";
    view->historyLoaded({stored});
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"stored"}));

    auto empty = open(LibraryTab::history);
    empty->historyLoaded({});
    EXPECT_TRUE(empty->stored());  // no logs: an empty store is the source
}

TEST_F(LibraryViewTest, HistoryFiltersByTextFolderStatusAndPhrase) {
    LibraryContext made = context();
    made.currentDirectory = "/work/here";
    made.history = {logged("make", 1), logged("ls", 2, 1), logged("make", 3)};
    made.history[1].directory = "/work/here/sub";
    auto view = open(LibraryTab::history, made);
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"make", "ls"}));
    view->moveSelection(+1);
    view->setOnlyHere(true);
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"ls"}));
    EXPECT_EQ(view->selection(), 0u);
    view->setOnlyHere(false);
    auto failed = view->filter();
    failed.status = HistoryFilter::Status::failed;
    view->setFilter(failed);
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"ls"}));
    view->setFilter(HistoryFilter::neutral());
    view->setQuery("mk");
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"make"}));

    // A remote pane has no folder: "This folder" narrows nothing.
    made.currentDirectory.reset();
    auto remote = open(LibraryTab::history, made);
    EXPECT_FALSE(remote->canFilterFolder());
    remote->setOnlyHere(true);
    EXPECT_EQ(remote->historyItems().size(), 2u);
}

TEST_F(LibraryViewTest, HostPickerNeedsTwoHosts) {
    LibraryContext made = context();
    made.history = {logged("ls", 1)};
    auto view = open(LibraryTab::history, made);
    EXPECT_TRUE(view->hostChoices().empty());
    HistoryEntry remote;
    remote.command = "uptime";
    remote.host = "far";
    HistoryEntry local = made.historyEntry(made.history[0]);
    view->historyLoaded({local, remote});
    EXPECT_EQ(view->hostChoices().size(), 2u);
}

TEST_F(LibraryViewTest, AppliedPhraseRefiltersAndSelectsTheFirstRow) {
    LibraryContext made = context();
    made.history = {logged("ok", 1), logged("bad", 2, 3)};
    auto view = open(LibraryTab::history, made);
    view->moveSelection(+1);
    view->togglePhraseEditor();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    ASSERT_TRUE(U_SUCCESS(status));
    auto plan = HistoryQueryPlan::parse("failed commands", *calendar, 0);
    if (!plan) plan = HistoryQueryPlan::parse("failed", *calendar, 0);
    ASSERT_TRUE(plan);
    view->applyPhrase(plan);
    EXPECT_EQ(commandsOf(view->historyItems()), (std::vector<std::string>{"bad"}));
    EXPECT_EQ(view->selection(), 0u);
    EXPECT_FALSE(view->showsHistoryPhrase());
    EXPECT_TRUE(view->searchFocused());
    view->applyPhrase(std::nullopt);
    EXPECT_EQ(view->historyItems().size(), 2u);
}

TEST_F(LibraryViewTest, HistoryRowsInsertTheirCommandAndSaveAsCommand) {
    const std::string longCommand(100, 'x');
    LibraryContext made = context();
    made.history = {logged(longCommand, 1)};
    auto view = open(LibraryTab::history, made);
    view->handleKey(LibraryKey::commandS);
    ASSERT_TRUE(view->editing());
    EXPECT_EQ(view->editing()->title, std::string(40, 'x'));
    EXPECT_EQ(view->editing()->commandTemplate, longCommand);
    EXPECT_EQ(view->tab(), LibraryTab::history);
    view->cancelEditing();
    view->handleKey(LibraryKey::enter);
    EXPECT_EQ(inserted, (std::vector<std::string>{longCommand}));
    EXPECT_EQ(closes, 1);
}

TEST_F(LibraryViewTest, ShortcutsFilterKeepsMenuOrderAndDropsEmptyGroups) {
    LibraryContext made = context();
    made.shortcuts = {{"File", {{"New Window", "⌃⇧N"}, {"Close", "⌃⇧W"}}},
                      {"Edit", {{"Copy", "⌃⇧C"}}},
                      {"View", {{"Zoom", "⌃⇧="}, {"Find", "⌃⇧F"}}}};
    auto view = open(LibraryTab::shortcuts, made);
    EXPECT_EQ(view->filteredShortcuts().size(), 3u);
    view->setQuery("⇧W");
    auto groups = view->filteredShortcuts();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, "File");
    ASSERT_EQ(groups[0].entries.size(), 1u);
    EXPECT_EQ(groups[0].entries[0].title, "Close");
    view->setQuery("o");
    groups = view->filteredShortcuts();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].entries.size(), 1u);  // "Zoom" only
    view->setQuery("qqq");
    EXPECT_TRUE(view->filteredShortcuts().empty());
}

TEST_F(LibraryViewTest, FillInInsertsCleanedValuesWithTheSecretSpace) {
    saved("login", "login {{user:admin}} {{!token}} {{env|dev|prod}} {{@where}}");
    chooserAnswers = {std::string("~/My Files"), std::nullopt};
    auto view = open(LibraryTab::commands);
    view->handleKey(LibraryKey::enter);
    ASSERT_TRUE(view->filling());
    EXPECT_TRUE(view->fillHasSecret());
    view->setFieldValue("token",
                        "s3\tcr\x1b"
                        "et\nx");
    view->choosePath("where");
    view->choosePath("where");  // cancelled: the value stays
    EXPECT_EQ(view->fillPreview(),
              "login admin \u2022\u2022\u2022\u2022\u2022\u2022 dev ~/'My Files'");
    EXPECT_TRUE(inserted.empty());
    view->insertFilled();
    EXPECT_EQ(inserted, (std::vector<std::string>{" login admin s3cretx dev ~/'My Files'"}));
    EXPECT_TRUE(view->fieldValues().empty());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(store->commands().front().useCount, 1);
}

TEST_F(LibraryViewTest, AHugeTemplateIsFilledWithoutTrouble) {
    std::string huge = "echo {{word}} ";
    huge.append(64 * 1024, 'a');
    saved("huge", huge);
    auto view = open(LibraryTab::commands);
    view->handleKey(LibraryKey::enter);
    ASSERT_TRUE(view->filling());
    view->setFieldValue("word", "hi");
    view->insertFilled();
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].size(), huge.size() - std::string("{{word}}").size() + 2);
}

TEST(CommandEditorForm, SaveRules) {
    SavedCommand command;
    command.tags = {"a", "b"};
    command.commandTemplate = "git status --short --branch --untracked-files=all";
    CommandEditorForm form(command);
    EXPECT_EQ(form.tags, "a, b");
    EXPECT_EQ(form.abbreviation, "");
    const struct {
        std::string tags;
        std::string abbreviation;
        std::string title;
        std::vector<std::string> savedTags;
        std::optional<std::string> savedAbbreviation;
        std::string savedTitle;
    } cases[] = {
        {"a,, b ,", "gs", "", {"a", "b"}, "gs", "git status --short --branch --untracked-"},
        {",x ,\t, y", " gs ", " ", {"x", "y"}, "gs", " "},
        {"dup, dup", "g s", "T", {"dup", "dup"}, std::nullopt, "T"},
        {"", "   ", "T", {}, std::nullopt, "T"},
    };
    for (const auto& c : cases) {
        form.tags = c.tags;
        form.abbreviation = c.abbreviation;
        form.command.title = c.title;
        const auto built = form.built();
        EXPECT_EQ(built.tags, c.savedTags) << c.tags;
        EXPECT_EQ(built.abbreviation, c.savedAbbreviation) << c.abbreviation;
        EXPECT_EQ(built.title, c.savedTitle);
        EXPECT_EQ(CommandEditorForm(built).tags.find(",,"), std::string::npos);
    }
    const struct {
        std::string commandTemplate;
        bool canSave;
    } saves[] = {{"", false}, {"  \t ", false}, {"\u00a0", false}, {"\n", true}, {"ls", true}};
    for (const auto& s : saves) {
        form.command.commandTemplate = s.commandTemplate;
        EXPECT_EQ(form.canSave(), s.canSave) << s.commandTemplate;
    }
    // A title that would show as blanks or turn around is refused, and the sentence shows it.
    const struct {
        std::string title;
        std::optional<std::string> shown;
    } titles[] = {
        {"Deploy \u2192 prod", std::nullopt},
        {"\u2764\uFE0F restart", std::nullopt},
        {"\u3164\u3164", "\u27E6U+3164\u27E7\u27E6U+3164\u27E7"},
        {"\u2800", "\u27E6U+2800\u27E7"},
        {"a\u034F\uFE0F", "a\u27E6U+34F\u27E7\u27E6U+FE0F\u27E7"},
        {"\u115F", "\u27E6U+115F\u27E7"},
        {"rm \u202Edevorp", "rm \u27E6U+202E\u27E7devorp"},
        {"two\u2028lines", "two\u27E6U+2028\u27E7lines"},
    };
    form.command.commandTemplate = "ls";
    for (const auto& t : titles) {
        SCOPED_TRACE(t.title);
        form.command.title = t.title;
        const auto problem = form.titleProblem();
        EXPECT_EQ(form.canSave(), !t.shown);
        ASSERT_EQ(problem.has_value(), t.shown.has_value());
        if (problem) {
            EXPECT_NE(problem->find("Title \u201C" + *t.shown + "\u201D"), std::string::npos);
        }
    }
}

TEST(CommandEditorForm, TitleCountsUserPerceivedCharacters) {
    std::string flags;
    for (int i = 0; i < 45; ++i) flags += "\U0001F1EB\U0001F1F7";
    EXPECT_EQ(CommandEditorForm::prefixCharacters(flags, 40), flags.substr(0, 40 * 8));
    EXPECT_EQ(CommandEditorForm::prefixCharacters("short", 40), "short");
}

}  // namespace
}  // namespace OmbryLibrary::Testing

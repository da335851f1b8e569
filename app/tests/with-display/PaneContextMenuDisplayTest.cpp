// The pane context menu on a real bash pane with shell integration: what a link, a path, a
// selection and a command's output under the pointer offer, the items hidden by actions.toml
// with the separator rule, the first 30 user actions, the actions' effects, and the prompt items
// the pane's effects provide.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/config/UserActionsFile.h"
#include "OmbryLibrary/library/SavedCommand.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

// Object names of the items, "-" for a separator and the text of unnamed (path) items.
std::vector<std::string> itemsOf(QMenu* menu) {
    std::vector<std::string> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            items.push_back("-");
        else if (!action->objectName().isEmpty())
            items.push_back(action->objectName().toStdString());
        else
            items.push_back(action->text().toStdString());
    }
    return items;
}

QAction* item(QMenu* menu, const QString& name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == name || action->text() == name) return action;
    return nullptr;
}

struct ContextMenuPane : ::testing::Test {
    void SetUp() override {
        bash = std::make_unique<Ombry::Testing::IntegratedBashTab>(QSize{1000, 520});
        pane = bash->pane;
        ASSERT_TRUE(bash->ready());
        pane->focusSurface();
        // The file the pane effects hand the context menu, as the composition root does.
        actions = std::make_unique<OmbryLibrary::UserActionsFile>(
            home() / ".config/ombry" / OmbryLibrary::UserActionsFile::fileName);
        bash->effects->userActions = [this] { return actions.get(); };
        writeActions("");
        desktop().installedEditors = [] { return std::vector<PaneContextMenu::Editor>{}; };
        desktop().openURL = [this](const QUrl& url) { opened.push_back(url); };
        desktop().schemeHasHandler = [this](const QString& scheme) {
            return handledSchemes.contains(scheme);
        };
    }
    void TearDown() override { bash.reset(); }
    void writeActions(const std::string& text) {
        const fs::path file = actions->url();
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::trunc) << text;
        // A new modification time, so the file is read again.
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++edits));
    }
    bool runLine(const std::string& line) {
        pane->model().atPrompt = false;
        QTest::keyClicks(pane->surface(), QString::fromStdString(line));
        QTest::keyClick(pane->surface(), Qt::Key_Return);
        return spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30));
    }
    // The first cell showing the text in the viewport, past the command line that printed it.
    std::optional<PaneCell> cellOf(const std::string& text) {
        const auto lines = Ombry::Testing::sessionOf(pane).engine()->viewportLines();
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const auto column = lines[row].find(text);
            if (column != std::string::npos && lines[row].find("echo") == std::string::npos)
                return PaneCell{std::int64_t(row), std::int64_t(column)};
        }
        return std::nullopt;
    }
    // What the pane's menu asks of the desktop.
    PaneContextMenu::Desktop& desktop() { return PaneContextMenu::of(*pane).desktop; }
    std::unique_ptr<QMenu> menuAt(PaneCell cell) {
        return std::unique_ptr<QMenu>(PaneContextMenu::of(*pane).build(cell, pane));
    }
    fs::path home() const { return bash->home.path().toStdString(); }
    // A real Ctrl-click at the centre of the cell; answers the path menu it popped up, if any.
    QMenu* commandClick(PaneCell cell) {
        auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
        const auto& geo = view->geo();
        const double scale = view->devicePixelRatioF();
        const QPoint point(
            static_cast<int>((geo.paddingX + geo.metrics.cellWidth * (cell.column + 0.5)) / scale),
            static_cast<int>((geo.paddingY + geo.metrics.cellHeight * (cell.row + 0.5)) / scale));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, point);
        auto* menu = pane->findChild<QMenu*>(QStringLiteral("PaneContextMenu.pathMenu"));
        if (menu) menu->setObjectName({});  // the next click's menu is told apart
        return menu;
    }

    std::unique_ptr<Ombry::Testing::IntegratedBashTab> bash;
    std::unique_ptr<OmbryLibrary::UserActionsFile> actions;
    PaneView* pane = nullptr;
    std::vector<QUrl> opened;
    QStringList handledSchemes;
    int edits = 0;
};

}  // namespace

TEST_F(ContextMenuPane, LinkComesFirstWithoutPathItems) {
    ASSERT_TRUE(runLine("echo https://example.com/" + home().string()));
    const auto cell = cellOf("https://example.com");
    ASSERT_TRUE(cell) << viewportOf(pane);
    auto menu = menuAt(*cell);
    const auto items = itemsOf(menu.get());
    ASSERT_GE(items.size(), 3U);
    EXPECT_EQ(items[0], "ombry.open-link");
    EXPECT_EQ(items[1], "ombry.copy-link");
    EXPECT_EQ(items[2], "-");
    EXPECT_EQ(item(menu.get(), "Copy Path"), nullptr);
    item(menu.get(), "ombry.copy-link")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "https://example.com/" + home().string());
}

TEST_F(ContextMenuPane, PathItemsForAFileAndAFolder) {
    const fs::path file = home() / "notes.txt";
    std::ofstream(file) << "x";
    fs::create_directory(home() / "sub");
    ASSERT_TRUE(runLine("echo " + file.string() + "; echo " + (home() / "sub").string()));
    desktop().installedEditors = [] {
        return std::vector<PaneContextMenu::Editor>{{"Some Editor", "some.desktop", {}}};
    };
    auto cell = cellOf("notes.txt");
    ASSERT_TRUE(cell) << viewportOf(pane);
    auto menu = menuAt(*cell);
    const std::vector<std::string> pathItems = {"notes.txt",
                                                "Open",
                                                "Open With",
                                                "Reveal in File Manager",
                                                "Insert Path at Prompt",
                                                "cd to “" + home().filename().string() + "”",
                                                "Copy Path",
                                                "-"};
    auto items = itemsOf(menu.get());
    ASSERT_GE(items.size(), pathItems.size());
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + pathItems.size()), pathItems);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    keepPicture(menu->grab().toImage(), "pane-context-menu-path");
    item(menu.get(), "Copy Path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), file.string());
    item(menu.get(), "Open")->trigger();
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), file.string());

    // A file the desktop may run is opened only after the user agrees.
    const fs::path script = home() / "run-me.sh";
    std::ofstream(script) << "#!/bin/sh\n";
    fs::permissions(script, fs::perms::owner_all);
    std::vector<std::string> asked;
    bool agree = false;
    desktop().confirmRunnableOpen = [&](PaneView&, const std::string& path) {
        asked.push_back(path);
        return agree;
    };
    ASSERT_TRUE(runLine("echo " + script.string()));
    const auto scriptCell = cellOf("run-me.sh");
    ASSERT_TRUE(scriptCell) << viewportOf(pane);
    auto scriptMenu = menuAt(*scriptCell);
    item(scriptMenu.get(), "Open")->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{script.string()});
    EXPECT_EQ(opened.size(), 1U);
    agree = true;
    item(scriptMenu.get(), "Open")->trigger();
    EXPECT_EQ(opened.size(), 2U);

    cell = cellOf((home() / "sub").string());
    ASSERT_TRUE(cell);
    menu = menuAt({cell->row, cell->column + std::int64_t(home().string().size()) + 2});
    items = itemsOf(menu.get());
    EXPECT_EQ(items[0], "sub/");
    EXPECT_EQ(items[1], "Open in File Manager");
    EXPECT_EQ(item(menu.get(), "Open With"), nullptr);
    // "cd to" runs the command and the shell lands there.
    item(menu.get(), "cd to “sub”")->trigger();
    EXPECT_TRUE(spinUntil([&] {
        return pane->model().directoryHistory.current() == (home() / "sub").string();
    })) << viewportOf(pane);
}

// Ctrl-click on a path pops up the path items alone, headed with the line it names; an editor
// that takes a line opens there through its URL. On a link or plain text no path menu appears.
TEST_F(ContextMenuPane, CommandClickShowsThePathItemsAlone) {
    std::ofstream(home() / "main file.c") << "int x;\n";
    ASSERT_TRUE(runLine("printf '%s\\n' 'main\\ file.c:12:3' 'https://example.com/x' 'plain'"));
    desktop().installedEditors = [] {
        return std::vector<PaneContextMenu::Editor>{{"Code", "code.desktop", {}},
                                                    {"Other", "some.desktop", {}}};
    };
    std::vector<std::pair<QString, QString>> openedWith;
    desktop().openWithEditor = [&](const QString& id, const QString& path) {
        openedWith.emplace_back(id, path);
        return true;
    };
    const auto cell = cellOf("main\\ file.c");
    ASSERT_TRUE(cell) << viewportOf(pane);
    // Hovering with Ctrl shows the path's label and what a click offers.
    const auto hover = pane->pathLink(cell->column, cell->row);
    ASSERT_TRUE(hover);
    EXPECT_TRUE(hover->url.ends_with("/main file.c':12:3  ·  Ctrl-click: open, reveal, insert…"))
        << hover->url;
    EXPECT_EQ(hover->startCol, cell->column);
    QMenu* menu = commandClick(*cell);
    ASSERT_NE(menu, nullptr) << viewportOf(pane);
    EXPECT_EQ(itemsOf(menu), (std::vector<std::string>{
                                 "main file.c:12", "Open", "Open With", "Reveal in File Manager",
                                 "Insert Path at Prompt",
                                 "cd to “" + home().filename().string() + "”", "Copy Path"}));
    keepPicture(menu->grab().toImage(), "pane-context-menu-command-click");
    QMenu* openWith = item(menu, "Open With")->menu();
    ASSERT_NE(openWith, nullptr);
    // Without a handler for its scheme, the line URL would open nothing: the file goes to the
    // editor alone.
    item(openWith, "Code")->trigger();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(openedWith.size(), 1U);
    EXPECT_EQ(openedWith[0],
              std::make_pair(QStringLiteral("code.desktop"),
                             QString::fromStdString((home() / "main file.c").string())));
    openedWith.clear();
    handledSchemes << QStringLiteral("vscode");
    item(openWith, "Code")->trigger();
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(
        opened[0].toString(QUrl::FullyEncoded).toStdString(),
        "vscode://file" +
            QUrl::toPercentEncoding(QString::fromStdString(home().string()), "/").toStdString() +
            "/main%20file.c:12:3");
    // An editor without a line scheme gets the file alone.
    item(openWith, "Other")->trigger();
    ASSERT_EQ(openedWith.size(), 1U);
    EXPECT_EQ(openedWith[0].second.toStdString(), (home() / "main file.c").string());
    menu->close();

    const auto link = cellOf("https://example.com/x");
    const auto plain = cellOf("plain");
    ASSERT_TRUE(link && plain) << viewportOf(pane);
    // (A real Ctrl-click on the link would open it: the rule is asked directly.)
    EXPECT_FALSE(PaneContextMenu::popUpPathItems(*pane, *link, {}));
    EXPECT_EQ(commandClick(*plain), nullptr);
}

TEST_F(ContextMenuPane, SelectionOutputAndFoldItems) {
    ASSERT_TRUE(runLine("echo plain-output-line"));
    const auto cell = cellOf("plain-output-line");
    ASSERT_TRUE(cell) << viewportOf(pane);
    auto menu = menuAt(*cell);
    EXPECT_FALSE(item(menu.get(), "ombry.copy")->isEnabled());
    EXPECT_FALSE(item(menu.get(), "ombry.copy-markdown")->isEnabled());
    ASSERT_TRUE(item(menu.get(), "ombry.copy-output")->isEnabled());
    item(menu.get(), "ombry.copy-output")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed().toStdString(), "plain-output-line");
    EXPECT_EQ(pane->toastText(), PaneContextMenu::outputCopiedToast);

    Ombry::Testing::sessionOf(pane).selectAll();
    menu = menuAt(*cell);
    EXPECT_TRUE(item(menu.get(), "ombry.copy")->isEnabled());
    item(menu.get(), "ombry.copy-markdown")->trigger();
    const auto copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied.starts_with("```sh\n")) << copied;
    EXPECT_TRUE(copied.ends_with("\n```")) << copied;
    EXPECT_NE(copied.find("plain-output-line"), std::string::npos);
    keepPicture(menu->grab().toImage(), "pane-context-menu-selection");
}

TEST_F(ContextMenuPane, HiddenItemsKeepOneSeparatorAndUserActionsStopAtThirty) {
    std::string file = "[context_menu]\nhide = [\"paste\", \"paste-original\", \"edit-line\"]\n";
    for (int i = 0; i < 31; ++i)
        file += "[[action]]\nid = \"a" + std::to_string(i) + "\"\ntitle = \"Action " +
                std::to_string(i) + "\"\ninsert = \"echo " + std::to_string(i) + "\"\n";
    writeActions(file);
    ASSERT_TRUE(runLine("echo x"));
    auto menu = menuAt({0, 0});
    const auto items = itemsOf(menu.get());
    EXPECT_EQ(std::find(items.begin(), items.end(), "ombry.paste"), items.end());
    const auto copyOutput = std::find(items.begin(), items.end(), "ombry.copy-output");
    ASSERT_NE(copyOutput, items.end());
    ASSERT_LE(copyOutput + 3, items.end());
    EXPECT_EQ(*(copyOutput + 1), "-");
    EXPECT_EQ(*(copyOutput + 2), "ombry.select-all");
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const auto& name) { return name.starts_with("user."); }),
              30);
    EXPECT_EQ(items.back(), "user.a29");

    // Hiding everything after "Unfold All" ends the menu there, without a separator.
    writeActions("[context_menu]\nhide = [\"save-last-command\"]\n");
    menu = menuAt({0, 0});
    EXPECT_EQ(itemsOf(menu.get()).back(), "ombry.unfold-all");

    // A user action inserts at the prompt, unexecuted.
    writeActions("[[action]]\nid = \"hello\"\ntitle = \"Hello\"\ninsert = \"echo hello-action\"\n");
    menu = menuAt({0, 0});
    item(menu.get(), "user.hello")->trigger();
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "# echo hello-action"); }))
        << viewportOf(pane);

    // A pane handed no actions file offers no user actions and hides nothing.
    writeActions("[context_menu]\nhide = [\"paste\"]\n"
                 "[[action]]\nid = \"hello\"\ntitle = \"Hello\"\ninsert = \"echo hello-action\"\n");
    bash->effects->userActions = nullptr;
    menu = menuAt({0, 0});
    const auto without = itemsOf(menu.get());
    EXPECT_EQ(std::find(without.begin(), without.end(), "user.hello"), without.end());
    EXPECT_NE(std::find(without.begin(), without.end(), "ombry.paste"), without.end());
}

// Edit Command Line and Save Last Command are offered only when the pane's effects carry the
// command editor and the library; the editor opens on the prompt's line, and the library's
// answer decides the toast.
TEST_F(ContextMenuPane, PromptItemsGoToTheEditorAndLibraryOfTheEffects) {
    ASSERT_TRUE(runLine("echo saved-one"));
    auto menu = menuAt({0, 0});
    EXPECT_EQ(item(menu.get(), "ombry.edit-line"), nullptr);
    EXPECT_EQ(item(menu.get(), "ombry.save-last-command"), nullptr);

    std::vector<std::string> saved;
    bool stored = true;
    bash->effects->saveToLibrary = [&](const OmbryLibrary::SavedCommand& command) {
        saved.push_back(command.commandTemplate);
        return stored;
    };
    ASSERT_TRUE(spinUntil([&] {
        menu = menuAt({0, 0});
        return item(menu.get(), "ombry.save-last-command") != nullptr;
    }));
    item(menu.get(), "ombry.save-last-command")->trigger();
    EXPECT_EQ(saved, std::vector<std::string>{"echo saved-one"});
    EXPECT_EQ(pane->toastText(), PaneContextMenu::savedToast);
    stored = false;
    item(menu.get(), "ombry.save-last-command")->trigger();
    EXPECT_EQ(pane->toastText(), PaneContextMenu::saveFailedToast);

    std::vector<std::pair<PaneView*, std::string>> edited;
    bash->effects->openCommandEditor = [&](PaneView& on, const std::string& line) {
        edited.emplace_back(&on, line);
    };
    QTest::keyClicks(pane->surface(), "echo draft");
    ASSERT_TRUE(spinUntil([&] {
        const auto line = pane->surfaceSession()->promptCommandLine();
        return line && *line == "echo draft";
    })) << viewportOf(pane);
    menu = menuAt({0, 0});
    QAction* edit = item(menu.get(), "ombry.edit-line");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    ASSERT_EQ(edited.size(), 1U);
    EXPECT_EQ(edited[0], std::make_pair(pane, std::string("echo draft")));
}

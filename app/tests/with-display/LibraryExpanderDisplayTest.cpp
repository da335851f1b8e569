// Abbreviations in a real bash pane with shell integration: a saved command's abbreviation and
// a space at the prompt put the command on the line without running it; a starter's TABs stay
// literal; a command of two lines is never expanded.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "OmbryLibrary/library/CommandStore.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/library/CommandStoreLoader.h"
#include "app/pane/LibraryAbbreviationExpander.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

// The text typed right after the prompt ("$ " or, for root, "# ").
bool typedAtPrompt(PaneView* pane, const std::string& text) {
    const std::string screen = viewportOf(pane);
    for (const char* prompt : {"$ ", "# "})
        if (screen.find(prompt + text) != std::string::npos) return true;
    return false;
}

OmbryLibrary::SavedCommand savedCommand(std::string title, std::string command,
                                        std::string abbreviation) {
    OmbryLibrary::SavedCommand saved;
    saved.id = VarekAICore::UUID::random();
    saved.title = std::move(title);
    saved.commandTemplate = std::move(command);
    saved.abbreviation = std::move(abbreviation);
    saved.createdAt = std::chrono::system_clock::now();
    return saved;
}

struct LibraryExpanderPane : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(home.isValid());
        const fs::path folder = home.path().toStdString();
        marker = folder / "marker";
        second = folder / "second";
        const fs::path library = folder / "library" / OmbryLibrary::CommandStore::fileName;
        {
            // A library with the starters and two commands of the user's.
            OmbryLibrary::CommandStore store(library, true);
            store.save(savedCommand("Touch the marker", "touch '" + marker.string() + "'", "tm"));
            store.save(savedCommand("Two lines", "true\ntouch '" + second.string() + "'", "tl"));
        }
        loader = std::make_shared<const CommandStoreLoader>(library);
        ASSERT_TRUE(loader->waitForStore());

        const std::string homeFolder = folder.string();
        auto shared = loader;
        Ombry::Testing::useLaunchedPanes(Testing::shellContext(homeFolder, "/usr/bin/bash"),
                                         Testing::surfaceViews([shared](PaneView& pane) {
                                             LibraryAbbreviationExpander::install(pane, shared);
                                         }));
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {1000, 520});
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
        pane->focusSurface();
    }
    void TearDown() override {
        delete tab;
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    void type(const char* text) { QTest::keyClicks(pane->surface(), QString::fromUtf8(text)); }
    void returnKey() { QTest::keyClick(pane->surface(), Qt::Key_Return); }
    // Clears the line with Control-U and waits for the next prompt after Return.
    void freshPrompt() {
        QTest::keyClick(pane->surface(), Qt::Key_U, Qt::ControlModifier);
        pane->model().atPrompt = false;
        returnKey();
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    }

    QTemporaryDir home;
    fs::path marker;
    fs::path second;
    std::shared_ptr<const CommandStoreLoader> loader;
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace

// The command goes on the line in place of the word and runs only on Return.
TEST_F(LibraryExpanderPane, AbbreviationExpandsWithoutRunning) {
    type("tm ");
    // The screen's lines carry no trailing blanks, so the expansion's closing space is not read.
    const std::string expanded = "touch '" + marker.string() + "'";
    ASSERT_TRUE(spinUntil([&] { return typedAtPrompt(pane, expanded); })) << viewportOf(pane);
    // A round trip through the shell: the line was read, and nothing ran.
    EXPECT_FALSE(fs::exists(marker));
    pane->model().atPrompt = false;
    returnKey();
    EXPECT_TRUE(spinUntil([&] { return fs::exists(marker); }));
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
}

// The starter's TABs reach the line literally under bracketed paste: no completion runs.
TEST_F(LibraryExpanderPane, StarterKeepsItsTabs) {
    auto& engine = *sessionOf(pane).engine();
    ASSERT_TRUE(spinUntil([&] { return engine.canInsertCommand("a\tb"); }));
    type("dps ");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "docker ps --format"); }))
        << viewportOf(pane);
    // Read back by the shell: the line holds both TABs.
    QTest::keyClick(pane->surface(), Qt::Key_A, Qt::ControlModifier);
    type("printf '%q\\n' ");
    QTest::keyClick(pane->surface(), Qt::Key_E, Qt::ControlModifier);
    type(" | tr a-z A-Z");
    pane->model().atPrompt = false;
    returnKey();
    EXPECT_TRUE(spinUntil([&] {
        return viewportShows(pane, "'TABLE {{.NAMES}}\\T{{.STATUS}}\\T");
    })) << viewportOf(pane);
}

// A command of two lines is no expansion: the word and the space stay as typed.
TEST_F(LibraryExpanderPane, TwoLineCommandIsNotExpanded) {
    type("tl ");
    type("| tr a-z A-Z");
    ASSERT_TRUE(spinUntil([&] { return typedAtPrompt(pane, "tl | tr a-z A-Z"); }))
        << viewportOf(pane);
    freshPrompt();
    EXPECT_FALSE(viewportShows(pane, "touch"));
    EXPECT_FALSE(fs::exists(second));
    // The next line still expands.
    type("tm ");
    EXPECT_TRUE(spinUntil([&] { return typedAtPrompt(pane, "touch '"); })) << viewportOf(pane);
}

// Editor splits beside real bash panes: a small editor program on a pseudo-terminal reads the
// exit status it should end with, so each way an editor ends is driven exactly. The split opens
// below its origin, completes once with the exit code (128 + signal when killed, -1 when its
// pane is closed), never shows an exit banner, and stays with its origin in the tab.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "app/profile/AppDefaults.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;

namespace {

struct EditorSplitTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useEnginePanes();
        AppDefaults::shared().set("pane.titleBar", "never");
        ASSERT_TRUE(folder.isValid());
        editor = folder.filePath("editor").toStdString();
        std::ofstream(editor) << "#!/bin/sh\nprintf 'editing %s\\n' \"$1\"\nread status\n"
                                 "exit \"$status\"\n";
        ::chmod(editor.c_str(), 0700);
        file = folder.filePath("message.txt").toStdString();
        std::ofstream(file) << "text\n";
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {800, 600});
        tab->show();
        a = tab->focused();
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
        tab->layoutPanes();
    }
    void TearDown() override {
        delete tab;
        AppDefaults::shared().remove("pane.titleBar");
    }

    // Opens the editor below `origin` and waits until it runs; the editor pane, or null.
    PaneView* open(PaneView* origin) {
        if (!tab->openEditorSplit(origin, file, editor, record)) return nullptr;
        PaneView* opened = tab->focused();
        if (!spinUntil([&] { return Ombry::Testing::viewportShows(opened, "editing " + file); }))
            return nullptr;
        return opened;
    }
    bool completed() {
        return spinUntil([&] { return !completions.empty(); });
    }
    bool anyExitBanner() const {
        for (PaneView* pane : tab->panes())
            if (pane->exitBanner()) return true;
        return false;
    }

    QTemporaryDir folder;
    std::string editor;
    std::string file;
    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
    PaneView* b = nullptr;
    std::vector<std::int32_t> completions;
    TabContentView::EditorCompletion record = [this](std::int32_t code) {
        completions.push_back(code);
    };
};

TEST_F(EditorSplitTest, OpensBelowTheRightPaneAndCompletesWithTheEditorsExit) {
    const QRect before = b->geometry();
    PaneView* e = open(b);
    ASSERT_NE(e, nullptr);
    tab->layoutPanes();
    // [A | [B / E]]: E below B, the two sharing B's former column.
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, b, e}));
    EXPECT_EQ(e->geometry().left(), before.left());
    EXPECT_EQ(e->geometry().width(), before.width());
    EXPECT_EQ(b->geometry().top(), before.top());
    EXPECT_GT(e->geometry().top(), b->geometry().bottom());
    EXPECT_EQ(e->geometry().bottom(), before.bottom());
    EXPECT_LE(std::abs(b->height() - e->height()), 1);
    EXPECT_TRUE(tab->isEditorSplit(e));
    EXPECT_TRUE(tab->hasEditorSplit(b));
    // One editor per pane, and an editor is never an origin.
    EXPECT_FALSE(tab->openEditorSplit(b, file, editor, record));
    EXPECT_FALSE(tab->openEditorSplit(e, file, editor, record));

    engineSessionOf(e).sendText("0\r");
    ASSERT_TRUE(completed());
    EXPECT_EQ(completions, std::vector<std::int32_t>{0});
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, b}));
    EXPECT_EQ(tab->focused(), b);
    EXPECT_TRUE(tab->editorSplits().empty());
    EXPECT_FALSE(anyExitBanner());
}

TEST_F(EditorSplitTest, EveryEndCompletesOnceAndNeverShowsTheExitBanner) {
    struct Case {
        const char* what;
        std::function<void(PaneView* editor)> end;
        std::int32_t code;
    };
    const Case cases[] = {
        {"failing editor", [](PaneView* e) { engineSessionOf(e).sendText("3\r"); }, 3},
        {"killed editor",
         [](PaneView* e) {
             if (const auto pid = engineSessionOf(e).processID(); pid && *pid > 0)
                 ::kill(*pid, SIGKILL);
         },
         137},
        {"closed by the user", [this](PaneView* e) { tab->closePane(e); }, -1},
    };
    for (const auto& c : cases) {
        completions.clear();
        PaneView* e = open(b);
        ASSERT_NE(e, nullptr) << c.what;
        c.end(e);
        ASSERT_TRUE(completed()) << c.what;
        EXPECT_EQ(completions, std::vector<std::int32_t>{c.code}) << c.what;
        EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, b})) << c.what;
        EXPECT_FALSE(anyExitBanner()) << c.what;
        // Nothing arrives later (the closed pane's own exit, say).
        Ombry::Testing::spinFor(std::chrono::milliseconds(300));
        EXPECT_EQ(completions.size(), 1u) << c.what;
    }
}

TEST_F(EditorSplitTest, AProgramThatCannotRunLeavesTheTabAsItWas) {
    const std::string missing = folder.filePath("missing").toStdString();
    for (const std::string& program : {missing, file, std::string()}) {
        EXPECT_FALSE(tab->openEditorSplit(b, file, program, record)) << program;
        EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, b})) << program;
        EXPECT_EQ(tab->focused(), b) << program;
        EXPECT_TRUE(tab->editorSplits().empty()) << program;
    }
    EXPECT_TRUE(completions.empty());
}

// The editor and its origin never leave the tab apart, so the editor's exit always reaches the
// split, and never the exit banner of another tab.
TEST_F(EditorSplitTest, TheSplitStaysWithItsOriginInItsTab) {
    PaneView* e = open(b);
    ASSERT_NE(e, nullptr);
    auto* other = TabContentView::open(Ombry::Testing::testTabServices(),
                                       Ombry::Testing::testWorkspace(), {}, {800, 600});
    PaneView* stranger = other->focused();
    for (PaneView* bound : {e, b}) {
        EXPECT_TRUE(tab->isBoundToEditorSplit(bound));
        EXPECT_FALSE(tab->workspace()->movePane(bound->model(), other->model(), nullptr,
                                                SplitDirection::right));
        EXPECT_EQ(tab->workspace()->movePaneToNewWindow(bound->model()), nullptr);
        LayoutCommands::movePaneToTab(bound, other, stranger, SplitDirection::right);
        LayoutCommands::swapPanesAcrossTabs(bound, stranger);
        EXPECT_EQ(bound->parentWidget(), tab);
    }
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, b, e}));
    EXPECT_EQ(other->panes(), std::vector<PaneView*>{stranger});
    // A pane outside the pair still moves.
    EXPECT_FALSE(tab->isBoundToEditorSplit(a));
    LayoutCommands::movePaneToTab(a, other, stranger, SplitDirection::right);
    EXPECT_EQ(a->parentWidget(), other);
    delete other;

    engineSessionOf(e).sendText("0\r");
    ASSERT_TRUE(completed());
    EXPECT_EQ(completions, std::vector<std::int32_t>{0});
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{b});
    EXPECT_FALSE(anyExitBanner());
}

// The origin's shell ends while its editor is open and is restarted: the new pane is the
// editor's origin, and the editor's exit gives it the focus.
TEST_F(EditorSplitTest, ARestartedOriginKeepsItsEditor) {
    PaneView* e = open(b);
    ASSERT_NE(e, nullptr);
    engineSessionOf(b).sendText("exit 3\r");
    ASSERT_TRUE(spinUntil([&] { return b->exitBanner() != nullptr; }));
    EXPECT_TRUE(completions.empty());
    PaneView* fresh = tab->restartPane(b, b->exitBanner());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, b);
    EXPECT_TRUE(tab->hasEditorSplit(fresh));
    EXPECT_TRUE(tab->isBoundToEditorSplit(fresh));
    engineSessionOf(e).sendText("0\r");
    ASSERT_TRUE(completed());
    EXPECT_EQ(completions, std::vector<std::int32_t>{0});
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{a, fresh}));
    EXPECT_EQ(tab->focused(), fresh);
}

}  // namespace

// "Read Terminal Screen…" on a real bash pane: vim and less (alternate screen) show their
// text in the sheet; the primary screen, a hidden-input prompt, a private pane and secure
// keyboard entry refuse; one sheet per window; closing clears the text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/TerminalReadingSheet.h"
#include "app/profile/AppDefaults.h"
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

struct ReadingPane : ::testing::Test {
    void SetUp() override {
        bash = std::make_unique<Ombry::Testing::IntegratedBashTab>(QSize{1000, 520});
        pane = bash->pane;
        ASSERT_TRUE(bash->ready());
        pane->focusSurface();
        const fs::path file = fs::path(bash->home.path().toStdString()) / "poem.txt";
        std::ofstream(file) << "first line of the poem\nsecond line of the poem\n";
        poem = file.string();
    }
    void TearDown() override {
        for (auto* sheet : pane->window()->findChildren<TerminalReadingSheet*>()) delete sheet;
        AppDefaults::shared().remove("secureKeyboardEntry");
        bash.reset();
    }
    void type(const std::string& text) {
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    }
    void start(const std::string& line) {
        type(line);
        QTest::keyClick(pane->surface(), Qt::Key_Return);
    }
    bool onAlternateScreen() {
        return spinUntil([&] { return pane->surfaceSession()->isAlternateScreenActive(); });
    }
    TerminalReadingSheet* sheet() const {
        return pane->window()->findChild<TerminalReadingSheet*>();
    }
    TerminalReadingSheet* readWhenShowing(const std::string& text) {
        spinUntil([&] { return viewportShows(pane, text); });
        TerminalReadingSheet::readScreen(*pane);
        return sheet();
    }

    std::unique_ptr<Ombry::Testing::IntegratedBashTab> bash;
    PaneView* pane = nullptr;
    std::string poem;
};

}  // namespace

TEST_F(ReadingPane, LessAndVimShowTheirScreen) {
    TerminalReadingSheet::readScreen(*pane);
    EXPECT_EQ(sheet(), nullptr) << "the primary screen is never read";

    start("less " + poem);
    ASSERT_TRUE(onAlternateScreen());
    auto* shown = readWhenShowing("second line of the poem");
    ASSERT_NE(shown, nullptr);
    const QString text = shown->textView()->toPlainText();
    EXPECT_TRUE(text.contains("first line of the poem")) << text.toStdString();
    EXPECT_EQ(shown->findChild<QLabel*>("truncatedNotice"), nullptr);
    EXPECT_LE(shown->width(), TerminalReadingSheet::largest.width());
    keepPicture(shown->grab().toImage(), "terminal-reading-sheet-less");

    // One sheet per window.
    TerminalReadingSheet::readScreen(*pane);
    EXPECT_EQ(pane->window()->findChildren<TerminalReadingSheet*>().size(), 1);
    QPlainTextEdit* view = shown->textView();
    QPointer<TerminalReadingSheet> guard(shown);
    QTest::mouseClick(shown->findChild<QPushButton*>("closeReading"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    if (guard) {
        EXPECT_TRUE(view->toPlainText().isEmpty());
    }
    delete guard.data();

    pane->focusSurface();
    type("q");
    ASSERT_TRUE(spinUntil([&] { return !pane->surfaceSession()->isAlternateScreenActive(); }));
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    start("vim -u NONE -N " + poem);
    ASSERT_TRUE(onAlternateScreen());
    shown = readWhenShowing("second line of the poem");
    ASSERT_NE(shown, nullptr) << viewportOf(pane);
    EXPECT_TRUE(shown->textView()->toPlainText().contains("first line of the poem"));
    keepPicture(shown->grab().toImage(), "terminal-reading-sheet-vim");
}

TEST_F(ReadingPane, RefusedAtAPasswordPromptPrivatelyAndUnderSecureEntry) {
    start("printf '\\e[?1049hsecret screen\\n'; read -s -p 'Password: ' x");
    ASSERT_TRUE(onAlternateScreen());
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "Password:"); }));
    ASSERT_TRUE(spinUntil(
        [&] { return pane->surfaceSession()->isInputHidden() == std::optional<bool>(true); }));
    EXPECT_FALSE(TerminalReadingSheet::canReadScreen(*pane));
    TerminalReadingSheet::readScreen(*pane);
    EXPECT_EQ(sheet(), nullptr);

    // The same screen once input shows again is readable, except privately or under secure entry.
    type("x");
    QTest::keyClick(pane->surface(), Qt::Key_Return);
    start("read -p 'Name: ' y");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "Name:"); }));
    ASSERT_TRUE(spinUntil([&] { return TerminalReadingSheet::canReadScreen(*pane); }));
    AppDefaults::shared().set("secureKeyboardEntry", true);
    EXPECT_FALSE(TerminalReadingSheet::canReadScreen(*pane));
    AppDefaults::shared().set("secureKeyboardEntry", false);
    pane->togglePrivateSession();
    EXPECT_FALSE(TerminalReadingSheet::canReadScreen(*pane));
    TerminalReadingSheet::readScreen(*pane);
    EXPECT_EQ(sheet(), nullptr);
}

TEST(TerminalReadingSheetSize, FollowsTheScreenWithCaps) {
    EXPECT_EQ(TerminalReadingSheet::contentSize(nullptr), QSize(740, 455));
}

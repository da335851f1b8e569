// The notice of stores that could not write, on a terminal window: said once per failure, from
// any thread, waiting behind another sheet, dropped when the store wrote again first, and the
// store's retry run while it fails.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/StoreFailureNotice.h"
#include "app/window/TerminalWindow.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {
namespace {

using Testing::spinFor;
using Testing::spinUntil;

QString sheetText(TerminalWindow* window) {
    auto* box = qobject_cast<QMessageBox*>(window->attachedSheet());
    return box ? box->text() : QString();
}

void dismiss(TerminalWindow* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window->attachedSheet())) box->accept();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
}

class StoreFailureNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Testing::StubPaneSession>();
        });
        window = TerminalWindow::make(TabContentView::makeWithFirstPane(
            Testing::testTabServices(), Testing::testWorkspace(), {}, {640, 400}));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        window->close();
        spinFor(std::chrono::milliseconds(50));
    }

    TerminalWindow* window = nullptr;
    StoreFailureNotice notice{Testing::testWorkspace(), std::chrono::milliseconds(40)};
};

TEST_F(StoreFailureNoticeTest, EachFailureIsToldOnceAndTheStoreIsRetriedUntilItWrites) {
    std::atomic<int> retries = 0;
    const auto report = notice.reporter("history", [&] { ++retries; });
    // From the store's own thread.
    std::thread([&] { report("The history could not be saved: full."); }).join();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() != nullptr; }));
    EXPECT_EQ(sheetText(window), QStringLiteral("The history could not be saved: full."));
    dismiss(window);
    // The same failure again says nothing more; the retry runs meanwhile.
    report("The history could not be saved: full.");
    ASSERT_TRUE(spinUntil([&] { return retries >= 2; }));
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_EQ(notice.failingStores(), std::vector<std::string>{"history"});
    EXPECT_TRUE(notice.isRetrying());
    // Written again: the retry stops, and a later failure is told again.
    report(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !notice.isRetrying(); }));
    const int stoppedAt = retries;
    spinFor(std::chrono::milliseconds(150));
    EXPECT_EQ(retries, stoppedAt);
    report("The history could not be saved: full.");
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() != nullptr; }));
    dismiss(window);
    // The retry reaches this test's counter: it stops before the test ends.
    report(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !notice.isRetrying(); }));
}

TEST_F(StoreFailureNoticeTest, ASentenceWaitsBehindAnotherSheetAndIsDroppedOnceTheStoreWrote) {
    const auto defaults = notice.reporter("defaults", [] {});
    const auto history = notice.reporter("history", [] {});
    window->showSheetMessage(QStringLiteral("Another question"));
    defaults("The settings could not be saved.");
    history("The history could not be saved.");
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sheetText(window), QStringLiteral("Another question"));
    // The history wrote again before it could be told: its sentence is dropped.
    history(std::nullopt);
    spinFor(std::chrono::milliseconds(50));
    dismiss(window);
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() != nullptr; }));
    EXPECT_EQ(sheetText(window), QStringLiteral("The settings could not be saved."));
    dismiss(window);
    spinFor(std::chrono::milliseconds(150));
    EXPECT_EQ(window->attachedSheet(), nullptr) << sheetText(window).toStdString();
}

// The user defaults, watched: a failure already there is told at once, a later one through the
// store's observer, and the retry saves what waited once the folder takes it.
TEST_F(StoreFailureNoticeTest, TheWatchedDefaultsAreToldAndSavedOnceTheyCanBe) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombry-notice-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const auto place = folder / "plain";
    std::ofstream(place) << "x";  // a file where the folder should be: nothing can be written
    OmbryDefaults::UserDefaults defaults(place / "defaults.json");
    defaults.set("layout.arrangeHintShown", true);
    // Made after the store it watches, so it goes first.
    StoreFailureNotice watching{Testing::testWorkspace(), std::chrono::milliseconds(40)};
    watching.watch(defaults);
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() != nullptr; }));
    EXPECT_TRUE(sheetText(window).startsWith(QStringLiteral("Ombry's settings could not be saved")))
        << sheetText(window).toStdString();
    dismiss(window);
    std::filesystem::remove(place);
    std::filesystem::create_directory(place);
    ASSERT_TRUE(spinUntil([&] { return !watching.isRetrying(); }));
    EXPECT_EQ(OmbryDefaults::UserDefaults(place / "defaults.json").boolean("layout.arrangeHintShown"),
              true);
    EXPECT_EQ(window->attachedSheet(), nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Ombry

// The notice of stores that could not write, on a terminal window: a toast on its focused pane,
// said once per failure, from any thread, waiting while a sheet or another toast would cover it,
// dropped when the store wrote again first, and the store's retry run while it fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/pane/PaneView.h"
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

// The toast's label goes as when its time is up.
void hideToast(PaneView* pane) {
    for (auto* label : pane->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->isVisible() && label->text() == pane->toastText()) label->hide();
}

class StoreFailureNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        previousSpawner = Testing::testTabServices().paneSpawner();
        previousViews = Testing::testTabServices().viewMaker();
        Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Testing::StubPaneSession>();
        });
        window = TerminalWindow::make(TabContentView::open(
            Testing::testTabServices(), Testing::testWorkspace(), {}, {640, 400}));
        window->makeKeyAndOrderFront();
        pane = window->content()->focused();
    }
    void TearDown() override {
        window->close();
        spinFor(std::chrono::milliseconds(50));
        Testing::testTabServices().setPaneMaking(previousSpawner, previousViews);
    }
    bool toasts(const QString& text) {
        return spinUntil([&] { return pane->toastText() == text; });
    }

    std::shared_ptr<TermMux::PaneSpawner> previousSpawner;
    TabServices::ViewMaker previousViews;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
    StoreFailureNotice notice{Testing::testWorkspace(), std::chrono::milliseconds(40)};
};

TEST_F(StoreFailureNoticeTest, EachFailureIsToldOnceAndTheStoreIsRetriedUntilItWrites) {
    std::atomic<int> retries = 0;
    const auto report = notice.reporter("history", [&] { ++retries; });
    const QString full = QStringLiteral("The history could not be saved: full.");
    // From the store's own thread.
    std::thread([&] { report(full.toStdString()); }).join();
    ASSERT_TRUE(toasts(full));
    EXPECT_EQ(window->attachedSheet(), nullptr);
    hideToast(pane);
    // The same failure again says nothing more; the retry runs meanwhile.
    report(full.toStdString());
    ASSERT_TRUE(spinUntil([&] { return retries >= 2; }));
    EXPECT_EQ(pane->toastText(), QString());
    EXPECT_EQ(notice.failingStores(), std::vector<std::string>{"history"});
    EXPECT_TRUE(notice.isRetrying());
    // Written again: the retry stops, and a later failure is told again.
    report(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !notice.isRetrying(); }));
    const int stoppedAt = retries;
    spinFor(std::chrono::milliseconds(150));
    EXPECT_EQ(retries, stoppedAt);
    report(full.toStdString());
    ASSERT_TRUE(toasts(full));
    // The retry reaches this test's counter: it stops before the test ends.
    report(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !notice.isRetrying(); }));
}

TEST_F(StoreFailureNoticeTest, ASentenceWaitsForWhatCoversItAndIsDroppedOnceTheStoreWrote) {
    const auto defaults = notice.reporter("defaults", [] {});
    const auto history = notice.reporter("history", [] {});
    pane->showToast(QStringLiteral("Ctrl+Alt+Shift+A rearranges panes"));
    window->showSheetMessage(QStringLiteral("Another question"));
    defaults("The settings could not be saved.");
    history("The history could not be saved.");
    spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(pane->toastText(), QStringLiteral("Ctrl+Alt+Shift+A rearranges panes"));
    // The history wrote again before it could be told: its sentence is dropped.
    history(std::nullopt);
    if (auto* box = qobject_cast<QMessageBox*>(window->attachedSheet())) box->accept();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    spinFor(std::chrono::milliseconds(2 * StoreFailureNotice::waitingStep));
    EXPECT_EQ(pane->toastText(), QStringLiteral("Ctrl+Alt+Shift+A rearranges panes"));
    hideToast(pane);
    ASSERT_TRUE(toasts(QStringLiteral("The settings could not be saved.")));
    hideToast(pane);
    spinFor(std::chrono::milliseconds(2 * StoreFailureNotice::waitingStep));
    EXPECT_EQ(pane->toastText(), QString());
}

// The user defaults, watched: a failure already there is told at once, and the retry saves what
// waited once the folder takes it, without another word.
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
    ASSERT_TRUE(spinUntil([&] {
        return pane->toastText().startsWith(QStringLiteral("Ombry's settings could not be saved"));
    })) << pane->toastText().toStdString();
    hideToast(pane);
    std::filesystem::remove(place);
    std::filesystem::create_directory(place);
    ASSERT_TRUE(spinUntil([&] { return !watching.isRetrying(); }));
    EXPECT_EQ(OmbryDefaults::UserDefaults(place / "defaults.json").boolean("layout.arrangeHintShown"),
              true);
    EXPECT_EQ(pane->toastText(), QString());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Ombry

// The pane snapshot sheets on tab-group windows, offscreen.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tests/support/QtApp.h"
#include "app/tmux/TmuxPaneSnapshotViewer.h"

namespace {

using Ombry::TabbedWindow;
using Ombry::TmuxPaneSnapshotViewer;

// Two windows in one tab group share a single viewer, so the tests can tell a second request on
// the same window from one on its neighbour.
class TmuxPaneSnapshotViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ombry::Testing::qtApp();
        first = new TabbedWindow(new QWidget);
        second = new TabbedWindow(new QWidget);
        first->makeKeyAndOrderFront();
        first->addTabbedWindow(second, TabbedWindow::Order::above);
    }
    void TearDown() override {
        // The viewer lets go of its sheet while both windows still exist; only then are they
        // closed and deleted.
        viewer.dismiss();
        // Closing takes a window out of its group; the test owns the windows it made.
        for (auto* window : {first.data(), second.data()}) {
            if (window) window->close();
            delete window;
        }
        // Deletions still queued by the steps above are carried out now, so none is left over for
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QString shownText(QDialog* sheet) {
        auto* text = sheet ? sheet->findChild<QPlainTextEdit*>() : nullptr;
        return text ? text->toPlainText() : QStringLiteral("<none>");
    }

    TmuxPaneSnapshotViewer viewer;
    QPointer<TabbedWindow> first;
    QPointer<TabbedWindow> second;
};

TEST_F(TmuxPaneSnapshotViewerTest, OneSnapshotAtATimeAndAnotherWindowReplacesIt) {
    viewer.show("$ ls\nREADME\n", *first);
    QPointer<QDialog> shown = viewer.sheet();
    ASSERT_TRUE(shown);
    EXPECT_EQ(first->attachedSheet(), shown.data());
    EXPECT_EQ(shownText(shown), "$ ls\nREADME\n");
    EXPECT_TRUE(shown->findChild<QPlainTextEdit*>()->isReadOnly());

    viewer.show("newer", *first);  // the window already shows a sheet
    // The second call changes nothing: the same dialog stays up with its first text, and "newer"
    // is not shown later either.
    EXPECT_EQ(viewer.sheet(), shown.data());
    EXPECT_EQ(shownText(shown), "$ ls\nREADME\n");

    viewer.show("other window", *second);
    // The replaced sheet is deleted through the event loop, so the test waits for its QPointer to
    // turn null before it looks at the first window.
    ASSERT_TRUE(Ombry::Testing::spinUntil([&] { return shown.isNull(); }));
    EXPECT_EQ(first->attachedSheet(), nullptr);
    EXPECT_EQ(second->attachedSheet(), viewer.sheet());
    EXPECT_EQ(shownText(viewer.sheet()), "other window");
}

TEST_F(TmuxPaneSnapshotViewerTest, DismissClosesTheSheetAndAnEmptySnapshotShowsNoText) {
    viewer.show("", *first);
    QPointer<QDialog> shown = viewer.sheet();
    EXPECT_EQ(shownText(shown), "");
    viewer.dismiss();
    EXPECT_EQ(viewer.sheet(), nullptr);
    EXPECT_EQ(first->attachedSheet(), nullptr);
    ASSERT_TRUE(Ombry::Testing::spinUntil([&] { return shown.isNull(); }));
}

TEST_F(TmuxPaneSnapshotViewerTest, AReadFailureShowsOnlyOnAWindowWithoutASheet) {
    viewer.show("text", *first);
    QWidget* snapshot = first->attachedSheet();
    viewer.showFailure(*first);
    // The failure gives way to the snapshot already on this window: the attached sheet is still
    // the same object.
    EXPECT_EQ(first->attachedSheet(), snapshot);

    viewer.showFailure(*second);
    auto* failure = qobject_cast<QMessageBox*>(second->attachedSheet());
    // The cast gives null for any sheet that is not a message box, so the test stops here instead
    // of reading text through a null pointer.
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "The tmux Pane Could Not Be Read");
    // The failure is no snapshot: dismissing leaves it, closing it detaches it.
    viewer.dismiss();
    EXPECT_EQ(second->attachedSheet(), failure);
    // Ends the box as a button press would, without needing a user.
    failure->done(QMessageBox::Accepted);
    EXPECT_EQ(second->attachedSheet(), nullptr);
}

}  // namespace

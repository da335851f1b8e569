// The "Command Timeline" panel offscreen: its window, overlays, controls, footer and actions
// over a timeline state with a fixed history, a library file and user defaults of its own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/tests/support/ScreenPictures.h"
#include "app/tests/timeline/support/TimelineFixture.h"
#include "app/timeline/TimelineCanvasView.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/TimelineView.h"

using namespace Ombry;
using namespace Ombry::Testing;
using OmbryLibrary::HistoryFilter;
using OmbryLibrary::TimelineState;

namespace {

// A test gets its own folder, state, store and panel, and the panel starts out unshown. The
// history parameter lets a derived fixture run the same setup over other entries.
class TimelinePanelTest : public ::testing::Test {
  protected:
    explicit TimelinePanelTest(
        std::vector<OmbryLibrary::HistoryEntry> history = TimelineFixture::sampleHistory())
        : fixture(std::move(history)) {
        defaults = std::make_shared<OmbryDefaults::UserDefaults>(
            std::filesystem::path(folder.path().toStdString()) / "defaults.json");
        store = std::make_shared<OmbryLibrary::CommandStore>(
            std::filesystem::path(folder.path().toStdString()) / "library" / "commands.json",
            false);
        // The panel gets its store through a callable that reads the fixture's member, so the
        // panel must not outlive the fixture.
        panel = std::make_unique<TimelinePanel>(
            fixture.state, [this] { return store; }, defaults);
    }

    // Every caller shows the panel first; the panel's window is null until then.
    TimelineView& view() const { return *panel->view(); }
    // Shows the panel and loads the history as a reload does.
    void showLoaded() {
        panel->show();
        fixture.state->reload();
        // The state hands its finished work to a queued call on the application object, so
        // loading() can turn false only while events are being processed.
        ASSERT_TRUE(spinUntil([&] { return !fixture.state->loading(); }, std::chrono::seconds(10)));
    }

    // The order matters for destruction: the panel is declared last and so goes first, while the
    // state, defaults and folder it works with still exist.
    QTemporaryDir folder;
    TimelineFixture fixture;
    std::shared_ptr<OmbryDefaults::UserDefaults> defaults;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
    std::unique_ptr<TimelinePanel> panel;
};

TEST_F(TimelinePanelTest, ShowMakesOneDarkPanelOfItsSizeAndLoadsOnActivation) {
    // The window is made by the first show(), not by the constructor.
    EXPECT_EQ(panel->window(), nullptr);
    panel->show();
    QWidget* window = panel->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Command Timeline");
    EXPECT_EQ(window->size(), QSize(980, 460));
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 60);
    // Closing must only hide the window: the next show() has to bring back the same object, which
    // the pointer comparison checks.
    window->close();
    panel->show();
    EXPECT_EQ(panel->window(), window);
    // Activation reloads the history once it is stale.
    QEvent activate(QEvent::WindowActivate);
    // The event is sent straight to the window, so the test does not depend on a window system
    // activating it. The entries arrive later, hence the wait.
    QApplication::sendEvent(window, &activate);
    EXPECT_TRUE(
        spinUntil([&] { return !fixture.state->entries().empty(); }, std::chrono::seconds(10)));
}

TEST_F(TimelinePanelTest, GeometryIsKeptInTheDefaults) {
    panel->show();
    panel->window()->setGeometry(100, 120, 1000, 500);
    panel->window()->hide();
    // Hiding is enough for the geometry to be in the defaults; the panel need not be destroyed
    // first.
    ASSERT_TRUE(defaults->data(TimelinePanel::geometryKey));
    // A second panel over the same defaults stands for a later run. Its size can come only from
    // the stored value, since 1000 by 500 differs from the initial 980 by 460.
    TimelinePanel again(
        fixture.state, [this] { return store; }, defaults);
    again.show();
    EXPECT_EQ(again.window()->size(), QSize(1000, 500));
}

TEST_F(TimelinePanelTest, FooterDescribesTheHoveredOrSelectedCommandElseStatusOrHint) {
    showLoaded();
    EXPECT_EQ(view().footerText(), QString::fromUtf8(TimelineView::Texts::hint));
    EXPECT_FALSE(view().copyButton()->isVisibleTo(panel->window()));

    // The sample entry has exit code 2, a duration of 30 and the folder /srv/app, and each must
    // appear in the text. The count at the end is 1 for the single selected item.
    fixture.state->setSelectedItem(fixture.item("cargo test"));
    const QString failed = view().footerText();
    EXPECT_TRUE(failed.contains("cargo test")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("exit 2")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("30.0 s")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("/srv/app")) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith("1 command")) << failed.toStdString();
    EXPECT_TRUE(view().copyButton()->isVisibleTo(panel->window()));

    // "cargo test" is still selected here, so this also checks that the hovered item wins over the
    // selected one.
    fixture.state->setHoveredItem(fixture.item("ls"));  // running: no exit text, no duration
    const QString running = view().footerText();
    EXPECT_TRUE(running.startsWith(QStringLiteral("\u25cc | ls"))) << running.toStdString();
    EXPECT_FALSE(running.contains("exit")) << running.toStdString();

    fixture.state->setHoveredItem(std::nullopt);
    // Commands count by their start: 50, 100 and 150 lie within 40 to 160, while "make build" runs
    // from 10 to 70 and is left out although it overlaps the range. The hint returns, so the range
    // has taken the place of the selected item.
    fixture.state->setSelectedRange(
        OmbryLibrary::TimeRange{TimelineFixture::base + 40, TimelineFixture::base + 160});
    EXPECT_TRUE(view().footerText().endsWith("3 commands")) << view().footerText().toStdString();
    EXPECT_TRUE(view().footerText().startsWith(QString::fromUtf8(TimelineView::Texts::hint)));
    spinFor(std::chrono::milliseconds(50));  // the footer's layout settles
    keepPicture(panel->window()->grab().toImage(), "timeline-panel");
}

TEST_F(TimelinePanelTest, FailuresFiltersAndTextFilterShowTheNoMatchOverlay) {
    showLoaded();
    EXPECT_EQ(view().overlayText(), QString());
    view().failuresBox()->setChecked(true);
    EXPECT_EQ(fixture.state->filter().status, HistoryFilter::Status::failed);
    // Only "cargo test" has a nonzero exit code. "ls" has no exit code at all and must not count
    // as failed.
    ASSERT_EQ(fixture.state->timeline().items().size(), 1U);
    view().failuresBox()->setChecked(false);
    EXPECT_EQ(fixture.state->filter().status, HistoryFilter::Status::any);
    EXPECT_EQ(fixture.state->timeline().items().size(), 5U);

    view().filterField()->setText("no-such-command");
    EXPECT_EQ(view().overlayText(), QString::fromUtf8(TimelineView::Texts::noMatch));
    // Cleared before the host checks, because the text filter would otherwise still hide every
    // item and the count for web10 would be 0.
    view().filterField()->clear();

    QComboBox* hosts = view().hostPicker();
    ASSERT_EQ(hosts->count(), 4);  // all, here, web2, web10
    EXPECT_EQ(hosts->itemText(0), "All hosts");
    // Row 0 is the entry for all hosts and has no counterpart in hosts(), so row n matches
    // hosts()[n - 1].
    for (int index = 1; index < hosts->count(); ++index)
        EXPECT_EQ(hosts->itemText(index).toStdString(),
                  fixture.state->hosts()[static_cast<std::size_t>(index - 1)]);
    hosts->setCurrentIndex(hosts->findText("web10"));
    EXPECT_EQ(fixture.state->filter().host, "web10");
    EXPECT_EQ(fixture.state->timeline().items().size(), 1U);
    // Row 0 must remove the host filter altogether, not filter by the text "All hosts".
    hosts->setCurrentIndex(0);
    EXPECT_FALSE(fixture.state->filter().host);
}

TEST_F(TimelinePanelTest, ZoomButtonsKeepTheCentreAndFitUsesTheTimeWidth) {
    showLoaded();
    panel->window()->resize(980, 460);
    ASSERT_TRUE(spinUntil([&] { return view().canvas()->width() > 0; }, std::chrono::seconds(5)));
    // Time is drawn only to the right of the label column, so the zoom centre is the middle of
    // this width and not of the whole canvas.
    const double width = view().canvas()->width() - TimelineCanvasView::labelWidth;
    EXPECT_EQ(view().timeWidth(), width);
    const double spp = fixture.state->secondsPerPoint();
    const double centre = fixture.state->visibleStart() + width * 0.5 * spp;
    view().zoomIn();
    // Zooming in divides the seconds per point by 1.6, and the start has to move so that the date
    // in the middle stays put.
    EXPECT_DOUBLE_EQ(fixture.state->secondsPerPoint(), spp / 1.6);
    EXPECT_NEAR(fixture.state->visibleStart() + width * 0.5 * fixture.state->secondsPerPoint(),
                centre, 1e-6);
    // One step out undoes the step in; the tolerance covers the rounding of dividing and
    // multiplying by 1.6.
    QTest::keyClick(panel->window(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(fixture.state->secondsPerPoint(), spp, 1e-9);
    QTest::keyClick(panel->window(), Qt::Key_0, Qt::ControlModifier);
    const auto span = fixture.state->timeline().span();
    ASSERT_TRUE(span);
    // After fitting, the visible stretch must contain the whole span: it starts no later than the
    // first date and ends no earlier than the last.
    EXPECT_LE(fixture.state->visibleStart(), span->lower);
    EXPECT_GE(fixture.state->visibleStart() + width * fixture.state->secondsPerPoint(),
              span->upper);
}

TEST_F(TimelinePanelTest, CopyAsScriptAndSaveToLibraryActOnTheSelection) {
    showLoaded();
    fixture.state->setSelectedItem(fixture.item("make build"));
    view().copyButton()->click();
    // The script changes to the entry's folder first and gives up if that fails. The text lands in
    // the fixture's string, not on the system clipboard.
    EXPECT_NE(fixture.copied.find("cd /srv/app || exit 1"), std::string::npos) << fixture.copied;
    EXPECT_NE(fixture.copied.find("make build"), std::string::npos);
    view().saveButton()->click();
    const auto saved = store->commands();
    // The library file lies in a new folder, so the store was empty and the one command must come
    // from this click.
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved.front().commandTemplate, "make build");
}

class EmptyTimelinePanelTest : public TimelinePanelTest {
  protected:
    // The braces pass an empty history; leaving the argument out would load the sample entries
    // instead.
    EmptyTimelinePanelTest() : TimelinePanelTest({}) {}
};

TEST_F(EmptyTimelinePanelTest, OverlaySaysLoadingThenThatCommandsWillAppear) {
    panel->show();
    fixture.state->reload();
    // Checked before any event is processed: the result is delivered by a queued call, so the
    // state is still loading at this point.
    EXPECT_EQ(view().overlayText(), QString::fromUtf8(TimelineView::Texts::loading));
    ASSERT_TRUE(spinUntil([&] { return !fixture.state->loading(); }, std::chrono::seconds(10)));
    EXPECT_EQ(view().overlayText(), QString::fromUtf8(TimelineView::Texts::noHistory));
    keepPicture(panel->window()->grab().toImage(), "timeline-panel-empty");
}

TEST(TimelinePanelFolderTest, FoldersUnderHomeShowTildeAndFilterByTheFullPath) {
    // Built from the home folder of the running process, so the expected tilde does not depend on
    // the machine.
    const std::string under = QDir::homePath().toStdString() + "/work/app";
    auto entry = TimelineFixture::entry("make", 0, 1, 0);
    entry.cwd = under;
    TimelineFixture fixture({entry});
    // Loaded before the view is made, so the picker must pick up the folder from a state that is
    // already filled.
    fixture.load();
    TimelineView view(fixture.state, nullptr);
    QComboBox* folders = view.folderPicker();
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->itemText(1), "~/work/app");
    folders->setCurrentIndex(1);
    // The tilde is for display only; the filter has to hold the full path to match an entry's cwd.
    EXPECT_EQ(fixture.state->filter().folder, under);
}

}  // namespace

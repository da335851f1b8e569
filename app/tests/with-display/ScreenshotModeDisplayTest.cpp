// Screenshot mode and the sticky command header in a real window: a pane drawn with OpenGL on
// the test's X server, running bash with its shell integration; exports read back from the X
// clipboard with xclip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/pane/StickyHeaderView.h"
#include "app/screenshot/IdentityWords.h"
#include "app/screenshot/PaneScreenshotMode.h"
#include "app/screenshot/ScreenshotBar.h"
#include "app/screenshot/ScreenshotExports.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// Upper bound, in milliseconds, on how long xclipOut waits for xclip to exit: 15 seconds.
constexpr int clipboardLimitMilliseconds = 15'000;

// The static directory is made on the first call and shared by every test in this process, so all
// panes of the run start from the same home folder. It is removed when the process exits.
QTemporaryDir& bashHome() {
    static QTemporaryDir home;
    return home;
}

// Every pane runs bash with its integration, drawn by the real surface view.
void useIntegratedBashPanes() {
    Ombry::Testing::useLaunchedPanes(
        [] { return Testing::shellContext(bashHome().path().toStdString()); },
        Testing::surfaceViews());
}

// What another X client reads from the clipboard in that format (the event loop serves it).
std::string xclipOut(const QString& type) {
    // This process owns the clipboard, so the wait below has to keep the event loop turning. A
    // blocking waitForFinished would leave xclip's request unanswered.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-o"), QStringLiteral("-t"), type});
    // start() leaves the NotRunning state at once, so this cannot be true before the launch. If
    // xclip cannot be started the state falls back to NotRunning and the result is an empty
    // string.
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; },
              std::chrono::milliseconds(clipboardLimitMilliseconds));
    return xclip.readAllStandardOutput().toStdString();
}

// Gives each test its own window holding one bash pane that is already at its prompt. The helpers
// drive that pane through real key and mouse events and read exports back through xclipOut.
struct ScreenshotModeDisplayTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        useIntegratedBashPanes();
        // The pane launcher has to be installed before this line, since opening the tab starts the
        // first pane.
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {900, 560});
        window = TerminalWindow::make(tab, QSize{900, 560});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        // A fatal failure here skips the test's body but still runs TearDown, which is why the
        // window is made before the first assertion.
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(20)))
            << Testing::screenOf(pane);
        // A known clipboard text lets a test prove that nothing was copied, and keeps an export of
        // an earlier test from being taken for this one's.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { window->close(); }

    TermSession::TerminalSurfaceSession* surfaceSession() const { return pane->surfaceSession(); }
    // Relies on the real surface views installed by useIntegratedBashPanes; for any other kind of
    // surface the cast gives null.
    PaneSurfaceView* surface() const { return qobject_cast<PaneSurfaceView*>(pane->surface()); }

    // Returns as soon as Return is pressed, without waiting for the command to finish. A failed
    // assertion in here leaves only this helper, not the calling test.
    void run(const char* command) {
        pane->focusSurface();
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }));
        QTest::keyClicks(pane->surface(), command);
        QTest::keyClick(pane->surface(), Qt::Key_Return);
    }
    // The text to wait for should not match the typed command line. "\nalpha-one" matches only at
    // the start of a line, so the echoed "echo alpha-one" does not satisfy it.
    void runAndWait(const char* command, const std::string& shows) {
        run(command);
        ASSERT_TRUE(spinUntil([&] { return Testing::viewportShows(pane, shows); }))
            << Testing::viewportOf(pane);
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }));
    }
    // The centre of a viewport row's first cell, in the surface's logical pixels.
    QPoint rowCentre(std::int64_t row) const {
        // The geometry is in device pixels and the division by the scale makes it logical. With
        // padding 8, cell height 20, scale 2 and row 3, y is (8 + 20 * 3.5) / 2 = 39. The x
        // position falls in the middle of the third column.
        const auto& geo = surface()->geo();
        const double scale = surface()->devicePixelRatioF();
        return QPoint(
            static_cast<int>((geo.paddingX + geo.metrics.cellWidth * 2.5) / scale),
            static_cast<int>((geo.paddingY + geo.metrics.cellHeight * (row + 0.5)) / scale));
    }
    // The view row showing the text: screenshot mode draws blank rows under its bar above the
    // content, which fits the pane here.
    std::optional<std::int64_t> rowShowing(const std::string& text) const {
        const auto& engine = *Testing::sessionOf(pane).engine();
        const auto lines = engine.viewportLines();
        for (std::size_t row = 0; row < lines.size(); ++row)
            if (lines[row].find(text) != std::string::npos)
                return static_cast<std::int64_t>(row) +
                       engine.screenshot().screenshotTopInsetRows();
        return std::nullopt;
    }
    void enterScreenshotMode() {
        // Turning the mode on can be refused, and the toast then holds the reason, so the state is
        // checked rather than assumed.
        pane->screenshotMode().setMode(true);
        ASSERT_TRUE(pane->screenshotMode().isOn()) << pane->toastText().toStdString();
        // The forced frame and the short spin let the bar and the shifted rows be drawn before a
        // test takes a picture or clicks on a row.
        surface()->setForceFrame(true);
        Testing::spinFor(std::chrono::milliseconds(100));
    }
    // The type is passed apart from the format because they do not map one to one: Markdown is
    // read back as text/plain, and an HTML copy can be read as either type.
    std::string copied(ScreenshotTextFormat format, const QString& type) {
        const QString toast = QStringLiteral("Copied as ") + displayName(format);
        pane->screenshotMode().exports().copyText(format);
        // The toast marks the end of the copy; reading the clipboard sooner could return its
        // former content. EXPECT is used because gtest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(spinUntil([&] { return pane->toastText() == toast; }))
            << pane->toastText().toStdString();
        return xclipOut(type);
    }
    // Ctrl+Shift+C copies the image while the bar is shown.
    QImage copiedImage() {
        // The wait looks only at the toast's text, so a test that copies the image twice needs
        // another toast in between, as the plain text copy provides in
        // AClickedCommandIsHiddenFromImageAndText.
        pane->focusSurface();
        QTest::keyClick(pane->surface(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(spinUntil([&] { return pane->toastText() == "Screenshot copied"; }))
            << pane->toastText().toStdString();
        QImage image;
        // Data that is not a PNG, or no data, leaves the image null, so callers check isNull
        // before they compare sizes.
        image.loadFromData(QByteArray::fromStdString(xclipOut(QStringLiteral("image/png"))), "png");
        return image;
    }

    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

TEST_F(ScreenshotModeDisplayTest, IdentityRedactionRemovesTheLoginAndHostFromTheText) {
    // The names come from command substitution, so they stand in the output and not in the typed
    // line.
    runAndWait("echo who-$(id -un)-on-$(hostname)-end", "-end");
    enterScreenshotMode();
    Testing::keepPicture(Testing::onScreen(pane), "screenshot-mode-bar");
    const std::string text = copied(ScreenshotTextFormat::plain, QStringLiteral("text/plain"));
    // Finding the end marker shows that the output was exported at all; without it the absence
    // checks below would pass on empty text.
    ASSERT_NE(text.find("-end"), std::string::npos) << text;
    const auto words = IdentityWords::current();
    // An empty list would let the loop pass without checking a single word.
    ASSERT_FALSE(words.empty());
    for (const auto& word : words)
        EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
    const auto sources = IdentityWords::currentSources();
    // A login name shorter than the minimum length is not expected to be redacted, so it is
    // checked only from that length on.
    if (sources.loginName.size() >= IdentityWords::minimumLength) {
        EXPECT_EQ(text.find("who-" + sources.loginName), std::string::npos) << text;
    }
}

TEST_F(ScreenshotModeDisplayTest, AClickedCommandIsHiddenFromImageAndText) {
    runAndWait("echo alpha-one", "\nalpha-one");
    runAndWait("echo beta-two", "\nbeta-two");
    enterScreenshotMode();
    // Taken before anything is hidden, as the height to compare the second image with.
    const QImage whole = copiedImage();
    ASSERT_FALSE(whole.isNull());

    const auto row = rowShowing("alpha-one");
    ASSERT_TRUE(row) << Testing::viewportOf(pane);
    // rowShowing finds the command line, so the click lands on the command whose output is to be
    // hidden with it.
    QTest::mouseClick(surface(), Qt::LeftButton, {}, rowCentre(*row));
    ASSERT_TRUE(spinUntil([&] { return surfaceSession()->screenshotHiddenPartCount() == 1; }));
    EXPECT_EQ(pane->screenshotMode().bar()->showAllButton()->text(), "Show All (1)");

    const std::string plain = copied(ScreenshotTextFormat::plain, QStringLiteral("text/plain"));
    EXPECT_EQ(plain.find("alpha-one"), std::string::npos) << plain;
    EXPECT_NE(plain.find("beta-two"), std::string::npos) << plain;
    const QImage hidden = copiedImage();
    ASSERT_FALSE(hidden.isNull());
    EXPECT_LT(hidden.height(), whole.height()) << "the command's rows are left out";
    Testing::keepPicture(hidden, "screenshot-export-hidden-command");

    const std::string markdown =
        copied(ScreenshotTextFormat::markdown, QStringLiteral("text/plain"));
    EXPECT_TRUE(markdown.starts_with("```console\n")) << markdown;
    EXPECT_EQ(markdown.find("alpha-one"), std::string::npos);
    const std::string html = copied(ScreenshotTextFormat::html, QStringLiteral("text/html"));
    EXPECT_NE(html.find("<pre"), std::string::npos) << html;
    EXPECT_NE(html.find("beta-two"), std::string::npos) << html;
    EXPECT_EQ(html.find("alpha-one"), std::string::npos) << html;
    // No new copy is made here: the plain text is read from the same HTML export, which shows that
    // both formats were put on the clipboard together.
    EXPECT_NE(xclipOut(QStringLiteral("text/plain")).find("beta-two"), std::string::npos)
        << "HTML comes with a plain-text alternative";

    // Show All brings it back.
    pane->screenshotMode().showAll();
    // Checked without a wait, so the hidden parts must be gone by the time showAll returns.
    EXPECT_EQ(surfaceSession()->screenshotHiddenPartCount(), 0);
    EXPECT_EQ(pane->screenshotMode().bar()->showAllButton()->text(), "Show All");
}

TEST_F(ScreenshotModeDisplayTest, APaneTurnedPrivateWhileCapturingYieldsNothing) {
    runAndWait("echo private-soon", "\nprivate-soon");
    enterScreenshotMode();
    int captures = 0;
    // The hook turns the pane private after the picture is taken but before it is delivered, the
    // moment at which a finished capture must still be dropped.
    pane->screenshotMode().exports().setAfterCapture([&] {
        ++captures;
        pane->togglePrivateSession();
    });
    pane->screenshotMode().exports().copyImage();
    ASSERT_TRUE(spinUntil([&] { return captures == 1; }));
    // The zero timer gives the event loop another pass after the capture, so that a late copy
    // would have a chance to show up before the checks that nothing was copied.
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    ASSERT_TRUE(spinUntil([&] { return drained; }));
    EXPECT_TRUE(pane->isPrivate());
    EXPECT_FALSE(pane->screenshotMode().isOn()) << "turning private leaves screenshot mode";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_NE(pane->toastText(), "Screenshot copied");

    // The text export of a private pane says why nothing was copied.
    pane->screenshotMode().exports().copyText(ScreenshotTextFormat::plain);
    EXPECT_EQ(pane->toastText(), "Screenshot export is disabled in a private session");
    // While the pane is private the mode cannot be turned on again either.
    pane->screenshotMode().setMode(true);
    EXPECT_FALSE(pane->screenshotMode().isOn());
}

TEST_F(ScreenshotModeDisplayTest, TheStickyHeaderNamesALongCommandAndFoldsIt) {
    // 500 lines are far more than the pane holds. The pattern matches the last output line only,
    // since in the typed command 500 follows a space.
    runAndWait("seq 1 500", "\n500\n");
    // A negative count scrolls back. 100 rows up, the top of the pane is still inside the output
    // and the command line lies far above it, which is what brings up the header.
    ASSERT_TRUE(surfaceSession()->scroll(-100));
    surface()->setForceFrame(true);
    ASSERT_TRUE(spinUntil([&] {
        return pane->stickyHeader() && pane->stickyHeader()->isVisible();
    })) << Testing::viewportOf(pane);
    auto* header = pane->stickyHeader();
    // The command line alone, from its first character: no prompt before it.
    EXPECT_EQ(header->titleText().toStdString(), "▾  seq 1 500   · 500 lines · click to fold");
    EXPECT_EQ(header->button()->accessibleName(), "Fold this command's output");
    Testing::keepPicture(Testing::onScreen(pane), "sticky-header");

    // A click folds the command's output; the header then shows it folded, or leaves when the
    // folded command no longer fills the top of the pane.
    QTest::mouseClick(header->button(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return surfaceSession()->isLastCommandFolded() == true; }));
    ASSERT_TRUE(spinUntil([&] {
        return !header->isVisible() || header->titleText().startsWith(QStringLiteral("▸"));
    })) << header->titleText().toStdString();
    if (header->isVisible()) {
        EXPECT_TRUE(header->titleText().endsWith(QStringLiteral("click to unfold")));
        EXPECT_EQ(header->button()->accessibleName(), "Unfold this command's output");
    }

    // Screenshot mode hides the header; leaving it shows it again with the next frame.
    ASSERT_TRUE(surfaceSession()->toggleLastCommandFold());
    // Folding and unfolding change the number of rows, so the view is scrolled back into the
    // output again.
    ASSERT_TRUE(surfaceSession()->scroll(-100));
    surface()->setForceFrame(true);
    ASSERT_TRUE(spinUntil([&] { return header->isVisible(); }));
    enterScreenshotMode();
    EXPECT_FALSE(header->isVisible());
    pane->screenshotMode().setMode(false);
    ASSERT_TRUE(surfaceSession()->scroll(-100));
    surface()->setForceFrame(true);
    EXPECT_TRUE(spinUntil([&] { return header->isVisible(); }));
}

TEST_F(ScreenshotModeDisplayTest, AStyledExportIsSavedAsAPNG) {
    runAndWait("printf 'styled\\texport\\n'", "styled");
    enterScreenshotMode();
    auto* bar = pane->screenshotMode().bar();
    bar->styleChanged(static_cast<int>(ScreenshotStyle::Background::sunset));
    QDir().mkpath(OMBRY_TEST_PICTURES);
    const QString saved = QString::fromUtf8(OMBRY_TEST_PICTURES) + "/screenshot-export-sunset.png";
    // Removing the file of an earlier run makes sure that the image read below was written by this
    // one.
    QFile::remove(saved);
    // Stands in for the save dialog: it checks the proposed folder and name, then answers with a
    // fixed path.
    pane->screenshotMode().exports().setSavePanel(
        [&](QWidget*, const QString& folder, const QString& name) {
            EXPECT_TRUE(name.startsWith("Ombry ") && name.endsWith(".png")) << name.toStdString();
            EXPECT_FALSE(folder.isEmpty());
            return std::optional<QString>(saved);
        });
    pane->screenshotMode().exports().saveImage();
    ASSERT_TRUE(spinUntil([&] {
        return pane->toastText() == "Saved screenshot-export-sunset.png";
    })) << pane->toastText().toStdString();
    const QImage image(saved);
    ASSERT_FALSE(image.isNull());
    // PNG stores whole dots per metre. At scale 2 the image should have 144 dots per inch, stored
    // as 5669 per metre, which reads back as 143.99; the tolerance of 0.5 absorbs that rounding.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 72 * surface()->devicePixelRatioF(), 0.5);
    EXPECT_NEAR(image.pixelColor(1, 1).red(), 255, 4) << "the sunset gradient's first colour";
}

}  // namespace

namespace {

TEST_F(ScreenshotModeDisplayTest, PaneImageIsTheCurrentFrameAtTheAskedSize) {
    runAndWait("echo thumbnail", "\nthumbnail");
    // The optionals tell a callback that never ran from one that delivered a null image, which is
    // the expected answer for a width of zero.
    std::optional<QImage> small, none;
    pane->screenshotMode().exports().paneImage(180, 110,
                                               [&](const QImage& image) { small = image; });
    pane->screenshotMode().exports().paneImage(0, 110, [&](const QImage& image) { none = image; });
    ASSERT_TRUE(spinUntil([&] { return small && none; }));
    // The asked size is met exactly, although 180 by 110 has a slightly different ratio from the
    // 900 by 560 tab.
    EXPECT_EQ(small->size(), QSize(180, 110));
    EXPECT_TRUE(none->isNull());
}

}  // namespace

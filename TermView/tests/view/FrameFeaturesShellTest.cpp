#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QtTest/QTest>
#include <filesystem>

#include "TermEngine/export/ScreenshotTextCollector.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermSession/session/TerminalSession.h"
#include "TermShell/integration/ShellIntegration.h"
#include "TermView/tests/support/ViewTestSupport.h"
#include "TermView/view/TerminalView.h"

// What the frames carry besides the terminal's cells, over a real shell in a shown window: the
// highlights of a search's visible matches and the sticky command of the top row. Pictures land
// in the build folder.
namespace TermView::Testing {
namespace {

namespace Integration = TermShell::ShellIntegration;

QString picturePath(const QString& name) {
    QDir().mkpath(OMBRY_TEST_OUTPUT_DIR);
    return QString(OMBRY_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// A view that keeps the sticky command of each presented frame.
class StickyRecordingView final : public TerminalView {
  public:
    using TerminalView::TerminalView;
    int presented = 0;
    std::optional<TermEngine::StickyCommand> sticky;

  protected:
    void didPresentFrame(const std::optional<TermEngine::StickyCommand>& stickyCommand) override {
        ++presented;
        sticky = stickyCommand;
    }
};

class FrameFeaturesShellTest : public ::testing::Test {
  protected:
    void SetUp() override { application(); }

    StickyRecordingView* startView(TermSession::TerminalLaunch launch, const std::string& prompt) {
        session = std::make_shared<TermSession::TerminalSession>(100, 30, std::move(launch), false);
        session->start(nullptr, nullptr);
        auto* view = new StickyRecordingView(session);
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(view);
        window->resize(900, 560);
        window->show();
        view->setFocus();
        EXPECT_TRUE(eventuallyInQt([&] { return view->isSurfaceVisible(); }));
        EXPECT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), prompt); }))
            << screenText(*session->engine());
        return view;
    }

    void type(QWidget* target, const QString& text) {
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // The pixel just inside the top-left corner of a cell, where no glyph ink falls.
    QPoint cellCorner(const TerminalSurfaceView& view, int column, int row) const {
        const auto& geo = view.geo();
        return {static_cast<int>(geo.paddingX + column * geo.metrics.cellWidth) + 1,
                static_cast<int>(geo.paddingY + row * geo.metrics.cellHeight) + 1};
    }

    ScratchFolder folder;
    std::shared_ptr<TermSession::TerminalSession> session;
    std::unique_ptr<QMainWindow> window;
};

// Every visible match is tinted in the drawn frame; clearing the search takes every tint away.
TEST_F(FrameFeaturesShellTest, ASearchHighlightsEveryVisibleMatchUntilItIsCleared) {
    auto* view = startView(plainBash(folder.path()), "ombry$");
    const auto& engine = *session->engine();
    type(view, "printf 'needle %s\\n' one two three four");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(engine, "needle four"); }))
        << screenText(engine);
    ASSERT_TRUE(eventuallyInQt([&] {
        const auto lines = engine.viewportLines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line == "ombry$"; }) >= 1;
    }));
    QImage plain;
    ASSERT_TRUE(eventuallyInQt([&] {
        view->setForceFrame(true);
        processEvents();
        plain = view->grabFramebuffer();
        return !plain.isNull();
    }));

    auto search = session->makeSearch();
    ASSERT_TRUE(search);
    search->setQuery("needle");
    const auto spans = search->viewportSpans();
    // The typed command line and the four printed rows.
    ASSERT_EQ(spans.size(), 5u) << screenText(engine);
    view->setViewportSearch(search);
    QImage searched;
    const auto tinted = [&](const QImage& image) {
        return std::all_of(spans.begin(), spans.end(), [&](const TermEngine::ViewportSpan& span) {
            for (int column = span.start; column < span.end; ++column) {
                const QPoint corner = cellCorner(*view, column, span.row);
                if (image.pixel(corner) == plain.pixel(corner)) return false;
            }
            return true;
        });
    };
    ASSERT_TRUE(eventuallyInQt([&] {
        searched = view->grabFramebuffer();
        return tinted(searched);
    })) << "a visible match was not highlighted";
    searched.save(picturePath("search-highlights"));
    // Nothing but the matches changed: the cell after each match keeps its colour.
    for (const auto& span : spans) {
        const QPoint after = cellCorner(*view, span.end, span.row);
        EXPECT_EQ(searched.pixel(after), plain.pixel(after)) << "row " << span.row;
    }

    view->setViewportSearch(nullptr);
    QImage cleared;
    ASSERT_TRUE(eventuallyInQt([&] {
        cleared = view->grabFramebuffer();
        return cleared == plain;
    })) << "highlights stayed after the search was cleared";
    cleared.save(picturePath("search-cleared"));
}

// Scrolled up past a command's prompt into its output, the presented frame names that command.
TEST_F(FrameFeaturesShellTest, ScrollingIntoACommandsOutputPresentsItAsTheStickyCommand) {
    const auto plan = Integration::launchPlan(
        "/bin/bash", {{"HOME", folder.path()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}},
        true, std::nullopt, std::filesystem::canonical(OMBRY_SHELL_INTEGRATION_SOURCE));
    auto* view = startView(TermSession::TerminalLaunch{.executable = plan.executable,
                                                       .arguments = plan.arguments,
                                                       .environment = plan.environment,
                                                       .directory = folder.path(),
                                                       .requiresWorkingDirectory = false,
                                                       .integrated = plan.integrated},
                           "~");  // bash's default prompt, in the home folder
    const auto& engine = *session->engine();
    type(view, "seq 1 200");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(engine, "\n200\n"); }))
        << screenText(engine);
    ASSERT_TRUE(eventuallyInQt([&] { return view->presented > 0; }));
    ASSERT_TRUE(session->scroll(-100));
    view->setForceFrame(true);
    ASSERT_TRUE(eventuallyInQt([&] { return view->sticky.has_value(); }))
        << "no sticky command after scrolling up\n"
        << screenText(engine);
    // The engine reads the command from the block's input cells; with bash's integration those
    // start at the prompt, so the prompt's text may come first.
    EXPECT_TRUE(view->sticky->command.ends_with("seq 1 200")) << view->sticky->command;
    EXPECT_GT(view->sticky->lines, 100);
    view->grabFramebuffer().save(picturePath("sticky-command-scrolled"));
}

// A history taller than the screenshot's row limit gives the newest rows that fit and says older
// ones were left out; a short one is whole.
TEST_F(FrameFeaturesShellTest, AScreenshotOfAHistoryTallerThanTheRowLimitReportsTruncated) {
    auto* view = startView(plainBash(folder.path()), "ombry$");
    const auto& engine = *session->engine();
    // A capture that races with output gives no image, so each shot waits for the next prompt,
    // and is taken again should the shell still be drawing it.
    const auto settledShot = [&] {
        TermRender::TerminalRenderer::Screenshot shot;
        eventuallyInQt([&] {
            shot = view->screenshot();
            return !shot.image.isNull();
        });
        return shot;
    };
    type(view, "echo short-history");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(engine, "\nshort-history\nombry$"); }))
        << screenText(engine);
    const auto whole = settledShot();
    ASSERT_FALSE(whole.image.isNull());
    EXPECT_FALSE(whole.truncated);

    // 16,384 pixels hold about a thousand rows of a 13 point font: three thousand do not fit.
    type(view, "seq 1 3000");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(engine, "\n3000\nombry$"); }, 20s))
        << screenText(engine);
    const auto shot = settledShot();
    TermEngine::ScreenshotTextCollector texts;
    ASSERT_FALSE(shot.image.isNull())
        << "the engine's own capture "
        << (session->engine()->captureFrame(texts, 1'000) ? "works" : "fails too");
    EXPECT_TRUE(shot.truncated);
    EXPECT_LE(shot.image.height(), TermRender::TerminalRenderer::imageSizeLimit);
    EXPECT_GT(shot.image.height(), TermRender::TerminalRenderer::imageSizeLimit / 2);
    shot.image.copy(0, shot.image.height() - 600, shot.image.width(), 600)
        .save(picturePath("screenshot-truncated-tail"));
}

}  // namespace
}  // namespace TermView::Testing

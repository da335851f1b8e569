// The snapshot mode: a windowless OpenGL context, a terminal running the command, the optional
// selection, hover, folding and screenshot capture, and the PNG.
#include "app/entry/SnapshotMode.h"

#include <unistd.h>

#include <QGuiApplication>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/gl/WindowlessGL.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermSession/session/TerminalSession.h"
#include "app/screenshot/OutputFile.h"
#include "app/screenshot/ScreenshotStyle.h"
#include "app/session/OmbrySession.h"
#include "privacy/redaction/ScreenshotRedaction.h"

extern char** environ;

namespace Ombry {
namespace {

using FailureCase = SnapshotMode::FailureCase;
using Failure = SnapshotMode::Failure;

constexpr const char* zshPath = "/bin/zsh";
constexpr const char* fallbackShell = "/bin/sh";
// The largest value a std::uint16_t holds, the type hoverLink narrows link positions to.
constexpr std::int64_t highlightLimit = 65'535;

TermSession::TerminalLaunch::Environment currentEnvironment() {
    TermSession::TerminalLaunch::Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Only the first equals sign separates, so A=b=c becomes A with the value b=c. Entries
        // without a name or without an equals sign are left out.
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        environment.emplace(std::string(text.substr(0, equals)),
                            std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // HOME unset or empty gives the root folder, so the launch always has a directory.
    return home && *home ? home : "/";
}

TermSession::TerminalLaunch commandLaunch(const std::string& command) {
    TermSession::TerminalLaunch launch;
    if (::access(zshPath, X_OK) == 0) {
        launch.executable = zshPath;
        // The first argument is the name the shell sees as its own. With -f zsh skips the user's
        // startup files, which could otherwise change what the snapshot shows; -c takes the whole
        // command as one string.
        launch.arguments = {"zsh", "-fc", command};
    } else {
        launch.executable = fallbackShell;
        launch.arguments = {"sh", "-c", command};
    }
    launch.environment = currentEnvironment();
    launch.directory = homeFolder();
    return launch;
}

// Starts the session's command and waits for its exit; terminates it and fails on timeout.
void runToExit(TermSession::TerminalSession& session) {
    struct Exit {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    // The handlers hold their own share of this state. After a timeout this function is left while
    // an exit may still be reported, and a handler pointing into its stack frame would write to
    // dead memory.
    auto exit = std::make_shared<Exit>();
    // The exit status is ignored: a command that fails is still drawn with whatever it printed.
    const auto finish = [exit](std::int32_t) {
        {
            // The flag changes under the lock so the waiting thread cannot miss the notification
            // between testing done and going to sleep.
            std::lock_guard held(exit->lock);
            exit->done = true;
        }
        exit->changed.notify_all();
    };
    // The same finish serves as failure handler and as exit handler, so either one ends the wait;
    // being called twice only sets done again. It is installed before start so an early failure
    // finds it in place.
    session.setFailureHandlers(nullptr, finish);
    session.start(finish, nullptr);
    std::unique_lock held(exit->lock);
    // The predicate covers a command that ended before the wait began, as well as spurious
    // wakeups.
    if (!exit->changed.wait_for(held, SnapshotMode::commandTimeout, [&] { return exit->done; })) {
        // Finish takes the same lock, so holding it across terminate would deadlock if the handler
        // ran on this thread.
        held.unlock();
        session.terminate();
        throw Failure::of(FailureCase::commandTimedOut);
    }
}

// A point inside the cell in view pixels (whole-pixel cell sizes, as the engine was given), at
// the given share of the cell's width: the selection takes in its first cell when pressed before
// 0.6 of the width and its last when released after it, so both ends count as chosen.
QPointF cellPoint(std::int64_t column, std::int64_t row, double share,
                  const TermRender::GlyphAtlas::Metrics& m) {
    // Fractions of a pixel are dropped before multiplying. With cells of 8.6 by 17.3, column 3,
    // row 2 and share 0.5 give x = 3.5 * 8 = 28 and y = 2.5 * 17 = 42.5, each plus its padding.
    const double width = std::trunc(m.cellWidth), height = std::trunc(m.cellHeight);
    return {(static_cast<double>(column) + share) * width + SnapshotMode::paddingX,
            (static_cast<double>(row) + 0.5) * height + SnapshotMode::paddingY};
}

void printSelection(TermSession::TerminalSession& session, const std::array<std::int64_t, 4>& cells,
                    const SnapshotOptions& options, const TermRender::GlyphAtlas::Metrics& m) {
    auto controller = session.makeSelectionController();
    if (!controller) throw Failure(FailureCase::passedOn, "the selection could not be made");
    using Phase = TermEngine::SelectionController::Phase;
    // The last value is the height of the grid alone, without padding: 24 rows of 17 pixels make
    // 408.
    const TermEngine::SelectionController::Geometry geometry{
        options.columns, static_cast<std::uint32_t>(m.cellWidth),
        static_cast<std::uint32_t>(SnapshotMode::paddingX),
        static_cast<std::uint32_t>(options.rows * static_cast<std::uint32_t>(m.cellHeight))};
    constexpr double leading = 0.5, trailing = 0.75;
    // The cells are column and row of the start, then column and row of the end. For 10,2,4,2 the
    // rows are equal and 4 is less than 10, so the selection runs backwards.
    const bool backwards = cells[3] < cells[1] || (cells[3] == cells[1] && cells[2] < cells[0]);
    const auto send = [&](Phase phase, std::int64_t column, std::int64_t row, double share,
                          std::uint64_t time) {
        const QPointF at = cellPoint(column, row, share, m);
        controller->handle(phase, column, row, at.x(), at.y(), time, geometry, false);
    };
    // Running backwards, the shares swap: the press lands late in its cell and the drag early in
    // its own, so both end cells are still taken in. For 10,2,4,2 that is 0.75 in column 10 and
    // 0.5 in column 4.
    const double pressShare = backwards ? trailing : leading;
    const double dragShare = backwards ? leading : trailing;
    // One complete gesture with rising times; the release repeats the drag's cell and share so
    // that the end of the selection does not move.
    send(Phase::press, cells[0], cells[1], pressShare, 1);
    send(Phase::drag, cells[2], cells[3], dragShare, 2);
    send(Phase::release, cells[2], cells[3], dragShare, 3);
    const auto text = session.selectionText();
    std::cout << "selected: " << (text ? *text : std::string("<none>")) << '\n';
}

void hoverLink(TermSession::TerminalSession& session, const std::array<std::int64_t, 2>& cell,
               TermRender::TerminalRenderer& renderer) {
    // A cell without a link is no failure: nothing is printed and the snapshot goes on without a
    // highlight.
    const auto link = session.link(cell[0], cell[1]);
    if (!link) return;
    const auto clamped = [](std::int64_t value) {
        // A plain cast would wrap: 70000 would become 4464, while clamping gives 65535, and a
        // negative value gives 0.
        return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, highlightLimit));
    };
    // The highlight has to be set before the image is rendered, which is why snapshot calls this
    // ahead of either writer.
    renderer.setLinkHighlight(TermRender::LinkHighlight{clamped(link->row), clamped(link->startCol),
                                                        clamped(link->endCol)});
    std::cout << "hover: " << link->url << " explicit=" << (link->isExplicit ? "true" : "false")
              << '\n';
}

void writePlainSnapshot(TermSession::TerminalSession& session,
                        TermRender::TerminalRenderer& renderer, const SnapshotOptions& options) {
    const auto& m = renderer.metrics();
    // The padding counts twice, once for each side of the grid.
    const int width = static_cast<int>(2 * SnapshotMode::paddingX + m.cellWidth * options.columns);
    const int height = static_cast<int>(2 * SnapshotMode::paddingY + m.cellHeight * options.rows);
    const QImage image = renderer.renderImage(*session.frameSource(), width, height);
    if (image.isNull()) throw Failure::of(FailureCase::renderFailed);
    const auto data = plainPNGData(image);
    if (!data) throw Failure::of(FailureCase::renderFailed);
    if (!OutputFile::write(options.output, *data, false))
        throw Failure::of(FailureCase::couldNotWrite, options.output);
    std::cout << "snapshot " << width << 'x' << height << " -> " << options.output << '\n';
}

void writeScreenshot(TermSession::TerminalSession& session, TermRender::TerminalRenderer& renderer,
                     const SnapshotOptions& options) {
    TermPrivacy::ScreenshotRedaction redaction;
    // One option switches both network and email redaction; the word list applies with or without
    // it.
    redaction.network = redaction.emails = options.redactAll;
    redaction.words = options.redactWords;
    // The screenshot view is what a pane in screenshot mode would capture.
    session.setScreenshotModeActive(true);
    // The redaction and the hiding below come before any capture, so the text, the HTML and the
    // image are all taken with the same settings.
    session.configureScreenshot(redaction);
    if (options.hideMatching) session.screenshotHideMatching(*options.hideMatching);
    if (options.textPath) {
        const auto texts = session.screenshotTexts(SnapshotMode::textRowLimit);
        if (!texts) throw Failure::of(FailureCase::nothingToCapture);
        // The suffix is appended, not exchanged: out.txt is joined by out.txt.html. Both are
        // written before the image is rendered, so they stay on disk if a later step fails.
        const std::string htmlPath = *options.textPath + ".html";
        if (!OutputFile::write(*options.textPath, QByteArray::fromStdString(texts->plain), true))
            throw Failure::of(FailureCase::couldNotWrite, *options.textPath);
        if (!OutputFile::write(htmlPath, QByteArray::fromStdString(texts->html), true))
            throw Failure::of(FailureCase::couldNotWrite, htmlPath);
    }
    const auto shot = renderer.screenshot(*session.frameSource());
    if (shot.image.isNull()) throw Failure::of(FailureCase::nothingToCapture);
    // The renderer's background comes as fractions from 0 to 1; the style gets it as the fill
    // colour for the picture.
    const QColor fill = QColor::fromRgbF(shot.background.x, shot.background.y, shot.background.z);
    const auto styled = options.style.render(
        shot.image, QString::fromStdString(options.style.title), SnapshotMode::scale, fill);
    if (!styled) throw Failure::of(FailureCase::nothingToCapture);
    const auto data = screenshotPNGData(*styled, SnapshotMode::scale);
    if (!data) throw Failure::of(FailureCase::nothingToCapture);
    if (!OutputFile::write(options.output, *data, false))
        throw Failure::of(FailureCase::couldNotWrite, options.output);
    // The size printed is that of the styled picture, not of the bare capture. A truncated capture
    // is reported here and still counts as success.
    std::cout << "screenshot " << styled->width() << 'x' << styled->height()
              << " truncated=" << (shot.truncated ? "true" : "false") << " -> " << options.output
              << '\n';
}

void snapshot(const SnapshotOptions& options) {
    // Tested before the application object is made, because Qt ends the process when it cannot
    // start its platform plugin; this way the caller gets an ordinary failure.
    if (!TermRender::displayReachable()) throw Failure::of(FailureCase::noOpenGLDevice);
    // QGuiApplication keeps references to argc and argv, so they must outlive it. Qt sees only the
    // program's name here, none of the snapshot's switches.
    static int argc = 1;
    static char name[] = "Ombry";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    // Every drawing of the mode is made in it.
    const TermRender::WindowlessGL context;
    if (!context.isCurrent()) throw Failure::of(FailureCase::noOpenGLDevice);
    // Declared after the context and the application, so it is destroyed before them, also when a
    // later step throws.
    std::unique_ptr<TermRender::TerminalRenderer> renderer;
    try {
        renderer = TermRender::TerminalRenderer::make(SnapshotMode::pointSize, SnapshotMode::scale);
    } catch (const std::exception&) {
        // A renderer that throws and one that comes back null end in the same failure below.
        renderer.reset();
    }
    if (!renderer) throw Failure::of(FailureCase::noOpenGLDevice);
    renderer->setPadding(
        {static_cast<float>(SnapshotMode::paddingX), static_cast<float>(SnapshotMode::paddingY)});
    const auto metrics = renderer->metrics();

    std::shared_ptr<TermSession::TerminalSession> session;
    try {
        session = std::make_shared<TermSession::TerminalSession>(
            options.columns, options.rows, commandLaunch(options.command), false);
    } catch (const std::exception& failure) {
        // The session's own message is kept, so it appears in the line execute prints.
        throw Failure(FailureCase::passedOn, failure.what());
    }
    session->setFoldSummaryTemplates(OmbrySession::foldSummaryTemplates());
    // The pixel sizes are known only once the renderer exists. They are set before the command
    // starts, so it runs with the final size from the beginning, and they drop fractions just as
    // cellPoint does.
    session->resize(options.columns, options.rows, static_cast<std::uint32_t>(metrics.cellWidth),
                    static_cast<std::uint32_t>(metrics.cellHeight));
    session->setBidiEnabled(options.bidi);
    // Everything below works on the finished output. A timeout throws here, so no file is written
    // for a command that hangs.
    runToExit(*session);

    // The selection is made before folding, the hover looked up after it, and both come before the
    // image that shows them.
    if (options.select) printSelection(*session, *options.select, options, metrics);
    if (options.foldAll) session->rescanCommandBlocks();
    if (options.hover) hoverLink(*session, *options.hover, *renderer);
    if (options.screenshotMode) {
        writeScreenshot(*session, *renderer, options);
    } else {
        writePlainSnapshot(*session, *renderer, options);
    }
    // The renderer gives up its OpenGL objects while the context is still current; the context
    // itself goes only at the end of this function.
    renderer->releaseGL();
}

}  // namespace

// The path matters in two cases: couldNotWrite appends it to its message, and passedOn uses it as
// the whole message.
SnapshotMode::Failure SnapshotMode::Failure::of(FailureCase failureCase, const std::string& path) {
    switch (failureCase) {
        case FailureCase::noOpenGLDevice:
            return {failureCase, "no OpenGL device"};
        case FailureCase::commandTimedOut:
            return {failureCase, "command timed out"};
        case FailureCase::renderFailed:
            return {failureCase, "render failed"};
        case FailureCase::couldNotWrite:
            return {failureCase, "could not write " + path};
        case FailureCase::nothingToCapture:
            return {failureCase, "nothing to capture"};
        case FailureCase::passedOn:
            break;
    }
    // Placed after the switch, which has no default label, so that a compiler can warn when a new
    // enumerator is not handled.
    return {FailureCase::passedOn, path};
}

int SnapshotMode::execute(const SnapshotOptions& options) {
    try {
        snapshot(options);
        std::cout.flush();
        return 0;
    } catch (const std::exception& failure) {
        // Lines already printed, such as the selected text, go out before the error, which keeps
        // the order right when both streams end in one place.
        std::cout.flush();
        std::cerr << "snapshot failed: " << failure.what() << '\n';
        return 1;
    }
}

bool SnapshotMode::run(const std::vector<std::string>& arguments) {
    const auto options = SnapshotOptions::parse(arguments);
    // Without snapshot options the caller gets false and carries on; with them this function never
    // returns, whether the snapshot succeeded or not.
    if (!options) return false;
    const int status = execute(*options);
    // Ending with _Exit runs no destructors that would flush the streams, so anything still
    // buffered would be lost without these two calls.
    std::cout.flush();
    std::cerr.flush();
    // The command's queues may still run: end at once, without static destructors racing them.
    std::_Exit(status);
}

}  // namespace Ombry

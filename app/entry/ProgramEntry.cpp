// The entry's three outcomes and the application's run.
#include "app/entry/ProgramEntry.h"

#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <csignal>
#include <cstring>
#include <thread>

#include "OmbryLibrary/editor/DescriptorWrite.h"
#include "TermRender/fonts/SystemFonts.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/SharedGLContext.h"
#include "TermRender/pane/FirstFramesAhead.h"
#include "TermView/view/GLPaneDrawing.h"
#include "app/desktop/HandoffForwarding.h"
#include "app/entry/AbandonedBridgeSweep.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/BuildIdentity.h"
#include "app/entry/ProgramUsage.h"
#include "app/entry/SessionBusAddress.h"
#include "app/entry/TerminationSignals.h"
#include "app/profile/AppValidationProfile.h"
#include "app/settings/SharedLocalModel.h"

namespace Ombry {

std::optional<int> decideEntry(const std::vector<std::string>& arguments,
                               const CommandLineModes& modes) {
    if (std::holds_alternative<AppValidationProfile::Failure>(AppValidationProfile::current())) {
        const char* line = AppValidationProfile::refusalLine;
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, line, std::strlen(line));
        return AppValidationProfile::refusedStatus;
    }
    // Answered before anything reads a setting or looks for a display.
    if (ProgramUsage::asksForHelp(arguments)) {
        OmbryLibrary::writeAll(STDOUT_FILENO, ProgramUsage::usage());
        return 0;
    }
    if (ProgramUsage::asksForVersion(arguments)) {
        OmbryLibrary::writeAll(STDOUT_FILENO, ProgramUsage::versionLine(buildCommit()) + "\n");
        return 0;
    }
    if (const auto unknown = ProgramUsage::unknownSwitch(arguments)) {
        OmbryLibrary::writeAll(STDERR_FILENO, "Ombry: unknown option \u201C" + *unknown +
                                                  "\u201D; the options are these.\n\n" +
                                                  ProgramUsage::usage());
        return ProgramUsage::unknownSwitchStatus;
    }
    if (modes.benchmark)
        if (auto status = modes.benchmark(arguments)) return status;
    if (modes.snapshot && modes.snapshot(arguments)) return 0;
    return std::nullopt;
}

int runProgram(int argc, char** argv, const CommandLineModes& modes,
               std::function<std::unique_ptr<AppServices>()> makeServices) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (auto status = decideEntry(arguments, modes)) return *status;
    // A peer that closed its socket gives EPIPE, never the end of the application.
    ::signal(SIGPIPE, SIG_IGN);

    // Before Qt, the keyring library or a child can look for a bus and start one of its own.
    SessionBusAddress::settle();

    // The font configuration loads while the display and OpenGL start up: the first pane's glyph
    // atlas needs it before the first frame.
    std::jthread fontConfiguration([] { TermRender::SystemFonts::shared(); });
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ombry"));
    QApplication::setQuitOnLastWindowClosed(false);  // the delegate decides
    const QStringList handoffs = HandoffForwarding::urlsIn(arguments);
    if (!handoffs.isEmpty())
        if (auto status = HandoffForwarding::forward(handoffs, QDBusConnection::sessionBus()))
            return *status;
    // Every pane draws in one GL context (one program, one copy of each glyph atlas), made on a
    // worker while the delegate and the first window are built: it loads the GL driver, and
    // draws a pane's first frames ahead, so that the panes' switch from their first frames drawn
    // on the CPU builds nothing on the GUI thread (where a key's echo would wait for it). It goes
    // after the delegate and its panes.
    const auto renderContext = TermRender::RenderContext::shared();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    TermRender::SharedGLContext sharedGL([renderContext, scale] {
        TermRender::drawFirstFramesAhead(renderContext, TermView::GLPaneDrawing::defaultPointSize,
                                         scale);
    });
    if (renderContext) renderContext->drawIn(&sharedGL);
    const TerminationSignals terminationSignals;
    sweepAbandonedBridges();
    AppDelegate delegate(makeServices());
    if (auto* model = delegate.localModel()) installSystemLanguageModel(*model);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
                     });
    QMetaObject::invokeMethod(
        &delegate,
        [&delegate, handoffs] {
            delegate.applicationDidFinishLaunching();
            HandoffForwarding::takeHere(handoffs, [&delegate](const QStringList& urls) {
                return delegate.takeHandoffURLs(urls);
            });
        },
        Qt::QueuedConnection);
    application.exec();
    if (renderContext) renderContext->drawIn(nullptr);
    return 0;
}

}  // namespace Ombry

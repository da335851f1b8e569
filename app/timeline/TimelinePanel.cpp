// The command timeline panel window and the application's timeline state.
#include "app/timeline/TimelinePanel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/timeline/LivePaneIndex.h"
#include "app/timeline/TimelineView.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry {

namespace {

// The panel's dark appearance, whatever the desktop's.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(22, 22, 22));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Mid, QColor(70, 70, 70));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(50, 50, 50));
    dark.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    return dark;
}

// Unix seconds with their fraction, put through the same conversion class as history entries, so
// that the state's clock and the entries' start times can be compared.
double now2001() {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return OmbryLibrary::HistoryEntry::fromUnix(std::chrono::duration<double>(since1970).count());
}

// The lambdas hold history and windows by reference, so both must outlive the state and every copy
// of its shared pointer. The host, home folder and shortcut label are read once here and don't
// follow later changes.
std::shared_ptr<OmbryLibrary::TimelineState> applicationState(ApplicationHistoryFeed& history,
                                                              const TerminalWindowPanes& windows) {
    OmbryLibrary::TimelineState::Dependencies dependencies;
    dependencies.readHistory = [&history](std::int64_t limit) {
        return history.feed().entriesOrMemory(limit);
    };
    dependencies.localHost = history.feed().host();
    // A queued call runs the work from the event loop of the application's thread, even when
    // posted from that thread, so it never runs inside the caller.
    dependencies.mainQueue = [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    };
    // A new index is built on each call from the windows open at that moment.
    dependencies.openPanes = [&windows] {
        return std::make_shared<LivePaneIndex>(windows.terminalWindows());
    };
    dependencies.copyText = [](const std::string& text) {
        QApplication::clipboard()->setText(QString::fromStdString(text));
    };
    dependencies.home = QDir::homePath().toStdString();
    dependencies.now = now2001;
    dependencies.libraryShortcut = MainMenu::shortcutLabelOf("showCommands:").toStdString();
    return OmbryLibrary::TimelineState::make(std::move(dependencies));
}

}  // namespace

std::unique_ptr<TimelinePanel> TimelinePanel::makeForApplication(
    ApplicationHistoryFeed& history, CommandStoreSource library,
    const TerminalWindowPanes& windows) {
    return std::make_unique<TimelinePanel>(applicationState(history, windows), std::move(library),
                                           OmbryDefaults::UserDefaults::standard());
}

TimelinePanel::TimelinePanel(std::shared_ptr<OmbryLibrary::TimelineState> state,
                             std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store,
                             std::shared_ptr<OmbryDefaults::UserDefaults> defaults)
    : state_(std::move(state)), store_(std::move(store)), defaults_(std::move(defaults)) {}

// The observer captures this panel while the state is shared and may live on, so it is removed
// first. The window has no parent to delete it; the QPointer makes the delete harmless when no
// window was made.
TimelinePanel::~TimelinePanel() {
    if (state_) state_->setObserver({});
    delete window_.data();
}

// Activating the window also leads to eventFilter, which is where the history gets its staleness
// check.
void TimelinePanel::show() {
    if (!window_) makeWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TimelinePanel::makeWindow() {
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                           Qt::WindowMinimizeButtonHint);
    panel->setWindowTitle(QString::fromUtf8(title));
    panel->setPalette(darkPalette());
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TimelineView(state_, store_, panel);
    layout->addWidget(view_);
    panel->resize(width, height);
    // Missing defaults, no saved bytes and bytes that Qt rejects all end in the same fallback: the
    // default size, centred on the primary screen. On an available area of 1920 by 1040 at the
    // origin the centres are (959, 519) and (489, 229), so the panel moves to (470, 290).
    const auto saved = defaults_ ? defaults_->data(geometryKey) : std::nullopt;
    const bool restored = saved && panel->restoreGeometry(QByteArray(
                                       reinterpret_cast<const char*>(saved->bytes.data()),
                                       static_cast<qsizetype>(saved->bytes.size())));
    if (!restored)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
    panel->installEventFilter(this);
    // Quitting with the panel still open need not hide it first, so the geometry is saved here as
    // well as on Hide.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TimelinePanel::saveGeometry);
    // The view has already refreshed itself in its constructor; from here on the state's
    // notifications drive it.
    state_->setObserver([this] {
        if (view_) view_->refresh();
    });
    window_ = panel;
}

void TimelinePanel::saveGeometry() {
    // Nothing is written before the first show() or when the panel was given no defaults.
    if (!window_ || !defaults_) return;
    const QByteArray geometry = window_->saveGeometry();
    OmbryDefaults::UserDefaults::Data data;
    data.bytes.assign(geometry.begin(), geometry.end());
    defaults_->set(geometryKey, std::move(data));
}

// Closing the window hides it without deleting it, so Hide is the moment to save. The events are
// only observed: the base result lets them go on to the window.
bool TimelinePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate) state_->refreshIfStale();
        if (event->type() == QEvent::Hide) saveGeometry();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Ombry

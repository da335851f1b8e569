// Opening, placing, closing and focus of the library panel, and the context it hands its view.
#include "app/library/LibraryPanel.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <algorithm>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/library/CommandStoreLoader.h"
#include "app/library/LibraryPanelView.h"
#include "app/menu/ShortcutGroups.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/session/WeakPane.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

using OmbryLibrary::LibraryContext;

namespace {

// Owns the open panel's life inside a host widget and builds the context through which the panel
// reaches the terminal. Both show overloads end in the one that takes a host: it dismisses an open
// panel, creates the new view with makeContext and watches the host for resizing and deactivation.
// The application's focus changes are watched too, and leaving the panel dismisses it. close adds
// the return of the focus to dismiss, and choosingPath_ suspends automatic dismissal while the
// modal chooser runs.
LibraryContext::LoggedCommand loggedCommand(const TermSession::CommandLog::Entry& entry) {
    return {entry.command, entry.directory, entry.started, entry.finished, entry.exitCode};
}

// An entry's main keys and its alternatives are joined into one text, so "Ctrl+C" with the
// alternative "Ctrl+Insert" is listed as "Ctrl+C, Ctrl+Insert".
std::vector<LibraryContext::ShortcutGroup> shortcutsOfMenu(const Menu* bar) {
    std::vector<LibraryContext::ShortcutGroup> groups;
    for (const auto& group : shortcutGroups(bar)) {
        LibraryContext::ShortcutGroup converted{group.title.toStdString(), {}};
        for (const auto& entry : group.entries)
            converted.entries.push_back(
                {entry.title.toStdString(), (QStringList{entry.keys} + entry.alsoKeys)
                                                .join(QStringLiteral(", "))
                                                .toStdString()});
        groups.push_back(std::move(converted));
    }
    return groups;
}

// The widget the panel lies in: the window's frame, or its content when it is not shown.
QWidget* hostOf(TabbedWindow& window) {
    if (auto* group = window.tabGroup()) return group;
    return window.contentWidget();
}

}  // namespace

LibraryPanel::LibraryPanel(const OpenPanes& panes) : panes_(panes) {
    insertAtPrompt = [](PaneControls& pane, const std::string& text) {
        pane.insertCommandAtPrompt(text);
    };
    // AnyFile also accepts a name that does not exist yet, and the overwrite question is turned
    // off because the result is used as a path, not written to. Cancelling gives no value.
    runChooser = [](const std::optional<std::string>& start) -> std::optional<std::string> {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setLabelText(QFileDialog::Accept, QObject::tr("Use"));
        if (start) dialog.setDirectory(QString::fromStdString(*start));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    };
    connect(qApp, &QApplication::focusChanged, this, &LibraryPanel::focusChanged);
}

LibraryPanel::~LibraryPanel() {
    if (host_) host_->removeEventFilter(this);
    delete panel_.data();
}

// A 1000 by 700 window gives x 160 and y 90. In a window 500 high the largest y is 500 - 460, so
// the panel moves up to 40. The height is cut to the window first, which keeps the upper bound of
// the clamp from going below zero.
QRect LibraryPanel::placement(QSize window) {
    const int w = std::min(width, window.width());
    const int h = std::min(height, window.height());
    const int x = (window.width() - w) / 2;
    const int y = std::clamp(topOffset, 0, window.height() - h);
    return {x, y, w, h};
}

LibraryContext LibraryPanel::makeContext(TabControls* tab) {
    LibraryContext context;
    PaneControls* focused = tab ? tab->focusedPane() : nullptr;
    if (tab) {
        std::vector<LibraryContext::LoggedCommand> collected;
        // Sessions that are not an OmbrySession are skipped. Entries are gathered pane by pane, so
        // they need the common ordering by start time below.
        for (PaneControls* pane : tab->shownPanes())
            if (auto* session = dynamic_cast<OmbrySession*>(&pane->session()))
                for (const auto& entry : session->history().entries())
                    collected.push_back(loggedCommand(entry));
        context.history = LibraryContext::orderedByStart(std::move(collected));
    }
    // The folder of a remote session names a path on another machine, so it is left unset.
    if (focused && !focused->session().remote())
        context.currentDirectory = focused->session().currentDirectory();
    context.shortcuts = shortcutsOfMenu(menuBar ? menuBar() : nullptr);
    context.localHost = OmbryLibrary::HistoryFeed::systemHostName();
    // The target is fixed when the panel opens: a later change of pane focus does not redirect the
    // insertion. Both references are weak, so a callback that outlives the pane or the panel does
    // nothing.
    WeakPane target = focused;
    QPointer<LibraryPanel> panel = this;
    context.insert = [panel, target](const std::string& text) {
        if (panel && target) panel->insertAtPrompt(*target, text);
    };
    context.close = [panel] {
        if (panel) panel->close(true);
    };
    context.loadHistory = loadHistory;
    const auto start = context.currentDirectory;
    context.choosePath = [panel, start]() -> std::optional<std::string> {
        if (!panel) return std::nullopt;
        return panel->choosePath(start);
    };
    return context;
}

void LibraryPanel::show(OmbryLibrary::LibraryTab tab, TabbedWindow* window) {
    if (!window) return;
    show(tab, panes_.tabIn(*window), hostOf(*window));
    // Must follow the inner show, which resets window_ to null for the case of a bare host.
    window_ = window;
}

void LibraryPanel::show(OmbryLibrary::LibraryTab tab, TabControls* content, QWidget* host) {
    // Comes before the host is checked, so a call without a host still closes the open panel.
    dismiss();
    if (!host) return;
    window_ = nullptr;
    tab_ = content;
    host_ = host;
    auto* view = new LibraryPanelView(makeContext(content), tab, commandStore(), host);
    view->setGeometry(placement(host->size()));
    panel_ = view;
    host->installEventFilter(this);
    view->show();
    view->raise();
    view->start();
}

void LibraryPanel::dismiss() {
    if (host_) host_->removeEventFilter(this);
    // Hiding moves the focus, which can close the panel again from inside: let go first.
    QPointer<LibraryPanelView> panel = panel_;
    panel_ = nullptr;
    if (panel) panel->hide();
    // Tested again because hiding can run handlers that destroy the view. Deletion is deferred
    // since the request to close can come from one of the view's own callbacks.
    if (panel) panel->deleteLater();
}

void LibraryPanel::close(bool restoreFocus) {
    if (!panel_) return;
    // Copied for the delayed step below: a panel opened before it runs would overwrite the
    // members.
    QPointer<TabbedWindow> window = window_;
    WeakTab tab = tab_;
    dismiss();
    if (!restoreFocus) return;
    // Waits for the event loop, so the focus moves caused by hiding the panel are over before the
    // pane takes the focus.
    QTimer::singleShot(0, this, [this, window, tab] {
        // Reopened meanwhile, or the window went away: the focus stays where it is.
        if (panel_ || !tab || !tab->focusedPane() || !tab->widget().isVisible()) return;
        if (window) {
            if (!window->isVisible()) return;
            window->makeKeyAndOrderFront();
        }
        tab->focusPane(*tab->focusedPane());
    });
}

std::optional<std::string> LibraryPanel::choosePath(const std::optional<std::string>& start) {
    // The dialog takes the focus and deactivates the host's window, and either would dismiss the
    // panel without this flag. It is cleared before the panel is activated again.
    choosingPath_ = true;
    auto chosen = runChooser(start);
    choosingPath_ = false;
    // The dialog runs its own event loop, in which the panel may have been closed or its host
    // destroyed.
    if (panel_) {
        panel_->activateWindow();
        panel_->raise();
        panel_->focusSearch();
    }
    if (!chosen) return std::nullopt;
    return OmbryLibrary::LibraryHistoryRow::abbreviatedPath(*chosen,
                                                            QDir::homePath().toStdString());
}

bool LibraryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && panel_) {
        if (event->type() == QEvent::Resize)
            panel_->setGeometry(placement(host_->size()));
        else if (event->type() == QEvent::WindowDeactivate && !choosingPath_)
            QTimer::singleShot(0, this, [this] {
                // Asked a second time because the chooser may have opened between the event and
                // this call.
                if (!choosingPath_) dismiss();
            });
    }
    return QObject::eventFilter(watched, event);
}

void LibraryPanel::focusChanged(QWidget*, QWidget* now) {
    // Focus moved elsewhere inside the application (a click into the terminal): the panel goes,
    // and the focus stays where the user put it.
    if (!panel_ || choosingPath_ || !now) return;
    if (now == panel_ || panel_->isAncestorOf(now)) return;
    // Focus in another window, such as a dialog, does not dismiss the panel.
    if (now->window() != panel_->window()) return;
    dismiss();
}

void LibraryPanel::showOverTerminalWindow(OmbryLibrary::LibraryTab tab) {
    if (hideShortcutsOverlay) hideShortcutsOverlay();
    TabbedWindow* window = panes_.keyWindow();
    if (!window) window = panes_.frontWindow();
    if (window) show(tab, window);
}

}  // namespace Ombry

// The gallery: the application as it starts, under a window manager, with every menu of its menu
// bar opened and every row that opens a window, panel, sheet, alert, popover or in-window view
// chosen in turn (rows that end in "…" must open something), plus the pane's and the tab's
// context menus, the pane menu and the menus of buttons inside the windows; in a light and a
// dark appearance. Each one is drawn to the build's pictures folder and checked (see
// WindowInspection.h); the test lists every window with its verdict and fails on any fault.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <iostream>
#include <map>
#include <set>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/ApplicationRoot.h"
#include "app/library/CommandHandoffReview.h"
#include "app/menu/MenuBarView.h"
#include "app/pane/PaneTitleBar.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/WindowManager.h"
#include "app/tests/with-display/support/WindowInspection.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using namespace Ombry::Testing;

namespace {

constexpr const char* seenProperty = "ombry.gallery.seen";

// Rows never chosen: they end the run or take its only window away.
const std::set<std::string> neverChosen = {
    "terminate:",
    "performClose:",
    "closeTab:",
    "closePane:",
    "performMiniaturize:",
    "archiveReviewedTabAndClose:",
    // Opens the file in the desktop's own editor, outside the application.
    "editActions:",
    "openConfigurationFile:",
};

// Rows without "…" that open a window or an in-window view.
const std::set<std::string> opensWithoutEllipsis = {
    "toggleFiles:",
    "showLayoutOverview:",
    "toggleScreenshotMode:",
    "toggleBroadcast:",
    "showAbout:",
};

QPalette darkPalette() {
    QPalette palette;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    return palette;
}

std::string fileName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return text;
}

std::string plain(const QString& title) {
    return QString(title).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString();
}

bool blank(const QImage& picture) {
    return isSingleColour(picture) || isMostlyBlack(picture);
}

// The window read back from the X server, from the root window over its place (what the screen
// shows, with any window stacked over it) and from its own window, against what Qt paints.
std::vector<std::string> capturedFaults(QWidget& window, const QImage& screen,
                                        const std::string& kind) {
    const bool blankOnScreen = blank(screen), blankInOwn = blank(ownPixels(window));
    if (!blankOnScreen && !blankInOwn) return {};
    if (blank(window.grab().toImage())) return {"the " + kind + " is a single colour"};
    std::vector<std::string> faults;
    if (blankOnScreen)
        faults.push_back("the " + kind + " is drawn by Qt but the screen shows it black");
    if (blankInOwn)
        faults.push_back("the " + kind + " is drawn by Qt but its own window holds it black");
    return faults;
}

class Gallery {
  public:
    explicit Gallery(std::string appearance) : appearance_(std::move(appearance)) {
        poller_.setInterval(120);
        QObject::connect(&poller_, &QTimer::timeout, [this] { takeNewWindows(); });
    }

    struct Verdict {
        std::string path;
        std::string what;
        std::vector<std::string> faults;
    };
    const std::vector<Verdict>& verdicts() const { return verdicts_; }

    // Marks every window shown now as known: only what comes after is new (a window that was
    // hidden and is shown again counts as new).
    void markShownWindows() {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->setProperty(seenProperty, window->isVisible());
    }

    // Chooses the row (which may run a modal loop until the gallery closes what it opened).
    void choose(QAction& row, const std::string& path, TerminalWindow& home, bool toggles) {
        markShownWindows();
        path_ = path;
        opened_ = 0;
        poller_.start();
        row.trigger();
        spinUntil([&] { return opened_ > 0 && !showsNewWindow(); },
                  std::chrono::milliseconds(1500));
        spinUntil([&] { return !showsNewWindow(); }, std::chrono::seconds(5));
        poller_.stop();
        if (opened_ > 0) return;
        // An in-window view (a mode, a bar, a panel inside the window): the window is judged,
        // then Escape (or the row again, for a toggle) leaves it.
        QWidget* window = home.tabGroup();
        if (!window) return;
        record(path, "in-window view of " + describe(*window), judge(*window, path, false));
        if (toggles) {
            // Toggling back may ask first (turning a setting on): the gallery closes what it opens.
            markShownWindows();
            poller_.start();
            row.trigger();
            spinUntil([&] { return !showsNewWindow(); }, std::chrono::seconds(5));
            poller_.stop();
        } else if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
        spinFor(std::chrono::milliseconds(150));
    }

    // Opens a menu where a person would see it, judges it and its submenus, and answers the rows
    // enabled while it was open.
    std::vector<QAction*> openMenu(QMenu& menu, const std::string& path, QPoint at) {
        menu.popup(at);
        spinUntil([&] { return menu.isVisible(); }, std::chrono::seconds(2));
        spinFor(std::chrono::milliseconds(250));
        std::vector<QAction*> enabled;
        for (QAction* action : menu.actions())
            if (action->isEnabled() && !action->isSeparator() && action->isVisible())
                enabled.push_back(action);
        menu.setProperty(seenProperty, true);
        record(path, describe(menu), judgeMenu(menu, path));
        std::vector<QAction*> rows;
        for (QAction* action : enabled) {
            if (QMenu* sub = action->menu()) {
                const auto inner = openMenu(*sub, path + " > " + plain(action->text()),
                                            menu.geometry().topRight());
                rows.insert(rows.end(), inner.begin(), inner.end());
            } else {
                rows.push_back(action);
            }
        }
        menu.hide();
        spinFor(std::chrono::milliseconds(50));
        return rows;
    }

    // Runs what opens a window from outside the menus and judges what it shows.
    void fromOutside(const std::string& path, const std::function<void()>& open) {
        markShownWindows();
        path_ = path;
        opened_ = 0;
        poller_.start();
        open();
        spinUntil([&] { return opened_ > 0 && !showsNewWindow(); }, std::chrono::seconds(4));
        poller_.stop();
        if (opened_ == 0) record(path, "nothing", {"no window was shown"});
    }

    // Sends a context-menu event to the widget and judges the menu it shows.
    void contextMenu(QWidget& widget, const std::string& path) {
        markShownWindows();
        path_ = path;
        opened_ = 0;
        poller_.start();
        const QPoint local(widget.width() / 2, widget.height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, widget.mapToGlobal(local));
        QApplication::sendEvent(&widget, &event);
        spinUntil([&] { return opened_ > 0 && !showsNewWindow(); }, std::chrono::seconds(3));
        poller_.stop();
        if (opened_ == 0) record(path, "context menu", {"no menu was shown"});
    }

    void record(const std::string& path, const std::string& what, std::vector<std::string> faults) {
        std::cout << "gallery [" << appearance_ << "] " << path << " -> " << what << ": "
                  << (faults.empty() ? "ok" : "FAULTS") << std::endl;
        for (const auto& fault : faults) std::cout << "    - " << fault << std::endl;
        verdicts_.push_back({path, what, std::move(faults)});
    }

  private:
    bool showsNewWindow() const { return nextNewWindow() != nullptr; }

    // Each new window once: judged, then closed. A window that opens another while it is judged
    // (a button's menu) has it judged by the nested turn.
    QWidget* nextNewWindow() const {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !window->property(seenProperty).toBool()) return window;
        return nullptr;
    }

    void takeNewWindows() {
        while (QWidget* window = nextNewWindow()) {
            window->setProperty(seenProperty, true);
            ++opened_;
            QPointer<QWidget> held = window;
            // Read once the window manager has mapped it (slow on a busy machine) and Qt has
            // had time to paint it.
            spinUntil(
                [&] { return !held || !held->windowHandle() || held->windowHandle()->isExposed(); },
                std::chrono::seconds(5));
            spinFor(std::chrono::milliseconds(400));
            if (!held || !held->isVisible()) continue;
            if (auto* menu = qobject_cast<QMenu*>(held.data())) {
                record(path_, describe(*menu), judgeMenu(*menu, path_));
                menu->hide();
                continue;
            }
            record(path_, describe(*held), judge(*held, path_, true));
            close(held);
        }
    }

    std::vector<std::string> judge(QWidget& window, const std::string& path, bool ownWindow) {
        const QImage screen = screenPixels(window);
        keepPicture(screen, "gallery-" + appearance_ + "-" + fileName(path));
        std::vector<std::string> faults;
        // Qt's own file chooser is the platform's, not ours: only its picture is kept.
        if (qobject_cast<QFileDialog*>(&window)) return faults;
        for (auto& fault : capturedFaults(window, screen, "window"))
            faults.push_back(std::move(fault));
        if (QScreen* screen = window.screen();
            screen && !screen->geometry().contains(QRect(window.mapToGlobal(QPoint(0, 0)),
                                                         window.size())))
            faults.push_back("the window lies partly outside the screen");
        for (auto& fault : inspectLayout(window)) faults.push_back(std::move(fault));
        if (window.isActiveWindow())
            for (auto& fault : inspectFocus(window)) faults.push_back(std::move(fault));
        for (auto& fault : menusOfButtons(window, path)) faults.push_back(std::move(fault));
        if (ownWindow)
            for (auto& fault : inspectReturnKey(window)) faults.push_back(std::move(fault));
        return faults;
    }

    std::vector<std::string> judgeMenu(QMenu& menu, const std::string& path) {
        const QImage screen = screenPixels(menu);
        keepPicture(screen, "gallery-" + appearance_ + "-" + fileName(path + "-menu"));
        auto faults = inspectMenuTexts(menu);
        for (auto& fault : capturedFaults(menu, screen, "menu")) faults.push_back(std::move(fault));
        return faults;
    }

    // The menus that buttons of the window open, each judged while it is shown.
    std::vector<std::string> menusOfButtons(QWidget& window, const std::string& path) {
        std::vector<std::string> faults;
        for (auto* button : window.findChildren<QToolButton*>()) {
            if (!button->menu() || !button->isVisible() || !button->isEnabled()) continue;
            QMenu* menu = button->menu();
            const std::string where = path + " > " +
                                      (button->text().isEmpty() ? button->objectName().toStdString()
                                                                : plain(button->text()));
            QTimer::singleShot(500, menu, [this, menu, where] {
                if (!menu->isVisible()) return;
                menu->setProperty(seenProperty, true);
                record(where, describe(*menu), judgeMenu(*menu, where));
                menu->hide();
            });
            button->showMenu();
            spinFor(std::chrono::milliseconds(100));
            if (menu->isVisible()) menu->hide();
        }
        return faults;
    }

    static void close(QPointer<QWidget> window) {
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else if (window)
            window->close();
        spinFor(std::chrono::milliseconds(100));
        if (window && window->isVisible()) window->hide();
    }

    std::string appearance_;
    std::string path_;
    int opened_ = 0;
    QTimer poller_;
    std::vector<Verdict> verdicts_;
};

}  // namespace

// Every window of the application, light and dark.
TEST(GalleryDisplayTest, EveryWindowIsDrawnRight) {
    qtApp();
    WindowManager manager;
    ASSERT_TRUE(manager.up) << manager.log;
    auto services = std::make_unique<ApplicationRoot>();
    ApplicationRoot& root = *services;
    AppDelegate delegate(std::move(services));
    // The panes reach the root's services, as the application's do.
    installTerminalPaneFactory(delegate.tabServices(), nullptr, delegate.paneEffects(),
                               delegate.sessionServices());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    PaneView* first = window->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return first->model().atPrompt; }, std::chrono::seconds(30)));
    // Two panes: title bars show.
    window->content()->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = window->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return second->model().atPrompt; }, std::chrono::seconds(30)));

    // A saved host: the tmux preview offers its form.
    OmbryLibrary::HostProfile host;
    host.destination = "gallery@host.invalid";
    host.displayName = "Gallery";
    OmbryLibrary::HostProfileStore::shared().save(host);

    const QPalette light = QApplication::palette();
    std::size_t windows = 0, menus = 0, faults = 0;
    for (const std::string appearance : {"light", "dark"}) {
        QApplication::setPalette(appearance == "dark" ? darkPalette() : light);
        spinFor(std::chrono::milliseconds(200));
        Gallery gallery(appearance);
        gallery.markShownWindows();
        gallery.record("terminal window", describe(*window->tabGroup()), {});
        // A command handed over by another program, while the pane waits at an empty prompt. Once:
        // answering the review with Return puts its command on the line, so the pane is no longer
        // at an empty prompt for a second round.
        if (appearance == "light") {
            window->makeKeyAndOrderFront();
            second->focusSurface();
            ASSERT_TRUE(spinUntil(
                [&] { return second->isAtEmptyLocalPrompt() && second->surfaceHasFocus(); }))
                << "the pane is not at an empty prompt for the hand-off";
            gallery.fromOutside("command hand-off review", [&] {
                const TerminalWindowPanes openPanes{root.workspace()};
                CommandHandoffReview::presentHandoffReview(openPanes, *root.secureState(),
                                                           "echo handed-over", window);
            });
        }
        QMenuBar* bar = window->tabGroup()->menuBar();
        ASSERT_NE(bar, nullptr);
        std::vector<std::pair<std::string, QAction*>> rows;
        for (QAction* top : bar->actions()) {
            if (!top->menu()) continue;
            const QPoint at =
                window->tabGroup()->mapToGlobal(bar->actionGeometry(top).bottomLeft());
            for (QAction* row : gallery.openMenu(*top->menu(), plain(top->text()), at))
                rows.emplace_back(plain(top->text()) + " > " + plain(row->text()), row);
        }
        // Each row's action, from the menu's own table.
        std::map<QAction*, std::string> actions;
        MenuBarView* view = root.mainMenu().viewOf(window->tabGroup());
        ASSERT_NE(view, nullptr);
        for (const auto& item : allItems(*root.mainMenu().bar()))
            if (QAction* shown = view->actionFor(*item)) actions[shown] = item->action;
        for (const auto& [path, row] : rows) {
            const std::string title = plain(row->text());
            const std::string action = actions[row];
            if (neverChosen.contains(action)) continue;
            const bool opens = title.ends_with("…") || opensWithoutEllipsis.contains(action);
            if (!opens) continue;
            gallery.choose(*row, path, *window, action.starts_with("toggle"));
            if (!Ombry::Testing::allTerminalWindows().contains(window)) break;
        }
        // The shortcuts shown while Ctrl+Shift is held.
        gallery.fromOutside("shortcuts overlay (Ctrl+Shift held)", [] {
            xdotool({"keydown", "ctrl+shift"});
        });
        xdotool({"keyup", "ctrl+shift"});
        // The context menus and the pane menu.
        gallery.contextMenu(*second->surface(), "pane context menu");
        if (PaneTitleBar* titleBar = window->content()->chrome().titleBar(second))
            gallery.contextMenu(*titleBar, "pane menu");
        for (const auto& verdict : gallery.verdicts()) {
            (verdict.what.starts_with("Q") && verdict.what.find("QMenu") == 0 ? menus : windows)++;
            faults += verdict.faults.size();
        }
    }
    std::cout << "gallery: " << windows << " windows and views, " << menus << " menus, " << faults
              << " faults" << std::endl;
    EXPECT_EQ(faults, 0u);
    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    spinFor(std::chrono::milliseconds(100));
}

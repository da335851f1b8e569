// The optional tray item that tells, without switching to the application, which panes need the
// user: agents waiting, asking for approval or stopped with an error, agents at work, and
// commands running for ten seconds or more. Its menu lists one line per such pane; choosing a
// line brings that pane forward. Turned on and off with "Menu Bar Activity" in the Window menu or
// "Hide Menu Bar Activity" in its own menu (user default "menuBar.activity", off when unset).
// The item exists only while enabled, with at least one line, and with a tray host on the
// desktop. It is the named menu target "MenuBarActivity". It reads the agents' board of the hub
// it is handed. The application's one is made and registered by its root, which also has the
// agent hub and the attention center tell it about changes; main thread only.
//
// Invariants: the timer runs exactly while enabled; lines needing attention come first, each
// group in pane order; private, editor and SSH panes never give a line.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/menu/ActionResponder.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace Ombry {

class AgentHub;
class PaneControls;

class MenuBarActivity final : public QObject, public ActionResponder {
    Q_OBJECT
  public:
    using Clock = std::chrono::system_clock;
    static constexpr const char* enabledKey = "menuBar.activity";
    static constexpr const char* targetName = "MenuBarActivity";
    static constexpr const char* toggleAction = "toggle:";
    static constexpr std::chrono::milliseconds refreshInterval{2000};
    static constexpr double longCommandSeconds = 10;
    static constexpr const char* hideTitle = "Hide Menu Bar Activity";

    struct Line {
        std::string title;
        std::string pane;  // the pane identifier
        bool attention = false;
        friend bool operator==(const Line&, const Line&) = default;
    };

    explicit MenuBarActivity(AgentHub& agents);
    ~MenuBarActivity() override;

    // The lines of every terminal window's panes, or of the given panes.
    std::vector<Line> lines(Clock::time_point now) const;
    std::vector<Line> lines(const std::vector<PaneControls*>& panes,
                            Clock::time_point now) const;
    // " " + the first line's title, then " +N" for further lines.
    static QString title(const std::vector<Line>& lines);
    // "Ombry: " + every line's title, joined with ", ".
    static QString accessibilityText(const std::vector<Line>& lines);

    // At launch and when turned on: the refresh timer while enabled, then one refresh.
    void start();
    void refresh();
    void toggle();
    // Builds the menu's items from the lines of now.
    void rebuildMenu();
    bool isTimerRunning() const;
    // The item while it is shown: null otherwise.
    QSystemTrayIcon* item() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }
    const std::vector<Line>& shownLines() const { return shown_; }
    const QString& shownTitle() const { return shownTitle_; }
    const QString& shownAccessibilityText() const { return shownAccessibility_; }
    bool shownAttention() const { return shownAttention_; }

    bool respondsTo(std::string_view action) const override { return action == toggleAction; }
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    static bool enabled();
    void removeItem();

    AgentHub& agents_;
    std::unique_ptr<QSystemTrayIcon> item_;
    std::unique_ptr<QMenu> menu_;
    QPointer<QTimer> timer_;
    std::vector<Line> shown_;
    QString shownTitle_;
    QString shownAccessibility_;
    bool shownAttention_ = false;
};

}  // namespace Ombry

// The "Command Timeline" panel: one tool window for the application (980 by 460, dark) holding
// the timeline view over one timeline state fed by the application's history, its open panes,
// the clipboard and the command library. Closing only hides it: the state, filters, zoom and
// selection stay for the next showing. Its geometry is kept under "OmbryCommandTimeline" in the
// user defaults. Each time it becomes active it reloads the history when stale.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/timeline/TimelineState.h"
#include "app/library/CommandStoreLoader.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

class ApplicationHistoryFeed;
class TerminalWindowPanes;
class TimelineView;

class TimelinePanel final : public QObject {
    Q_OBJECT
  public:
    static constexpr int width = 980;
    static constexpr int height = 460;
    static constexpr const char* title = "Command Timeline";
    static constexpr const char* geometryKey = "OmbryCommandTimeline";
    static constexpr const char* targetName = "TimelineMenu.Target";

    // The application's panel, over the history, library and open panes it is handed and the
    // clipboard (the composition root owns it and them, and answers "showTimeline:" with show()).
    static std::unique_ptr<TimelinePanel> makeForApplication(ApplicationHistoryFeed& history,
                                                             CommandStoreSource library,
                                                             const TerminalWindowPanes& windows);

    TimelinePanel(std::shared_ptr<OmbryLibrary::TimelineState> state,
                  std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store,
                  std::shared_ptr<OmbryDefaults::UserDefaults> defaults);
    ~TimelinePanel() override;

    // Shows the panel, made on the first call, in front and active.
    void show();
    // Absent until the first show().
    QWidget* window() const { return window_; }
    TimelineView* view() const { return view_; }
    const std::shared_ptr<OmbryLibrary::TimelineState>& state() const { return state_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeWindow();
    void saveGeometry();

    std::shared_ptr<OmbryLibrary::TimelineState> state_;
    std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store_;
    std::shared_ptr<OmbryDefaults::UserDefaults> defaults_;
    QPointer<QWidget> window_;
    TimelineView* view_ = nullptr;
};

}  // namespace Ombry

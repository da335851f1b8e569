// The application delegate: the launch sequence up to the first terminal window, the registry
// of open terminal windows (oldest first), activation, the last-window rule, the deferred
// termination answer and the shut-down sequence. Each step is recorded in order. Main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/entry/AppServices.h"

namespace Ombry {

class TerminalWindow;

class AppDelegate final : public QObject {
    Q_OBJECT
  public:
    explicit AppDelegate(
        std::unique_ptr<AppServices> services = std::make_unique<AbsentAppServices>());
    ~AppDelegate() override;

    // Set by the first launch step; never cleared while the delegate lives.
    static AppDelegate* shared();

    const std::vector<TerminalWindow*>& windows() const { return windows_; }
    void addWindow(TerminalWindow* window);
    void removeWindow(TerminalWindow* window);
    // The steps run so far, by name, in order.
    const std::vector<std::string>& steps() const { return steps_; }

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    // Answers later: the reply comes with the editor's answer (true: terminate).
    void applicationShouldTerminate(std::function<void(bool)> reply);
    void applicationWillTerminate();

    // Opens and shows a new terminal window (960 × 600, centred) in the focused local pane's
    // directory of the key window. False when its first pane could not be made (an alert said
    // why).
    bool openNewWindow();

  private:
    void record(const char* step) { steps_.emplace_back(step); }

    std::unique_ptr<AppServices> services_;
    std::vector<TerminalWindow*> windows_;
    std::vector<std::string> steps_;
};

}  // namespace Ombry

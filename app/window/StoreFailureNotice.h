// Tells the person when one of the application's stores could not write into its folder (the
// user defaults, the command history): the store's sentence, which names the folder and the
// system's cause ("No space left on device"), shows once as a toast on the focused pane of the
// front terminal window. A toast takes no keys, so nothing typed meanwhile is lost (a modal
// message would take them); while that window shows a sheet or the pane another toast, or while
// there is no terminal window, the sentence waits (dropped if its store wrote again meanwhile). A
// store that keeps failing says nothing more until it has written again. While a store holds what it could not
// write, its retry runs every retry interval, so what waited is saved once there is room again.
// Reports come from any thread; everything else runs on the main thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OmbryDefaults {
class UserDefaults;
}
namespace TermMux {
class Workspace;
}

namespace Ombry {

class StoreFailureNotice final : public QObject {
  public:
    static constexpr std::chrono::milliseconds defaultRetryInterval{5000};
    // How often a waiting sentence looks again for a pane free to show it.
    static constexpr std::chrono::milliseconds waitingStep{500};
    // A store's report: the sentence of a write that failed, none once it wrote again.
    using Report = std::function<void(std::optional<std::string> failure)>;

    explicit StoreFailureNotice(TermMux::Workspace& workspace,
                                std::chrono::milliseconds retryInterval = defaultRetryInterval);
    ~StoreFailureNotice() override;
    StoreFailureNotice(const StoreFailureNotice&) = delete;
    StoreFailureNotice& operator=(const StoreFailureNotice&) = delete;

    // How the store named reports, from any thread; a report that arrives after the notice went
    // does nothing. retry writes again what the store holds (main thread, may report at once).
    Report reporter(std::string store, std::function<void()> retry);
    // Hears the user defaults' write failures (a failure already there is told now) until the
    // notice goes, and has them save what waits.
    void watch(OmbryDefaults::UserDefaults& defaults);

    // The stores whose last report was a failure.
    std::vector<std::string> failingStores() const;
    bool isRetrying() const { return retry_.isActive(); }

  private:
    struct Shared;
    struct Failing {
        std::function<void()> retry;
        std::string sentence;
    };

    void received(const std::string& store, std::function<void()> retry,
                  std::optional<std::string> failure);
    // Shows the first waiting sentence on the front window's focused pane when nothing covers
    // it; else looks again a waiting step later.
    void showWaiting();
    void retryAll();

    TermMux::Workspace& workspace_;
    std::shared_ptr<Shared> shared_;
    OmbryDefaults::UserDefaults* defaults_ = nullptr;
    std::map<std::string, Failing> failing_;
    // Sentences not shown yet, oldest first, by store.
    std::vector<std::pair<std::string, std::string>> waiting_;
    QTimer waitingStep_;
    QTimer retry_;
};

}  // namespace Ombry

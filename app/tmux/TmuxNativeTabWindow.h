// One tmux window of a native tmux attachment as a tab: the window host under a row holding the
// "Read tmux Pane…" button, titled "tmux · n". Closing it only asks its owner (which asks the user
// to detach); the host stays the coordinator's and is taken out before the window goes.
#pragma once

#include <QPointer>
#include <functional>

#include "app/tabgroup/TabbedWindow.h"

class QToolButton;

namespace Ombry {

class TmuxNativeWindowHost;

class TmuxNativeTabWindow final : public TabbedWindow {
    Q_OBJECT

  public:
    static constexpr QSize contentSize{900, 550};

    explicit TmuxNativeTabWindow(TmuxNativeWindowHost* host);

    static QString titleFor(std::uint32_t windowNumber);

    TmuxNativeWindowHost* host() const { return host_.data(); }
    QToolButton* readPaneButton() const { return readPaneButton_; }
    // Takes the host out of the content (it is not the window's to delete).
    void releaseHost();

    // Asked on every close request; the window never closes by itself.
    std::function<void(TmuxNativeTabWindow&)> onCloseRequest;
    std::function<void(TmuxNativeTabWindow&)> onReadPane;

  protected:
    bool shouldClose() override;

  private:
    QPointer<TmuxNativeWindowHost> host_;
    QToolButton* readPaneButton_;
};

}  // namespace Ombry

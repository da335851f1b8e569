// What every tab view needs from the program, handed to each by reference: the pane factory its
// commands build panes with, the attention services its panes tell and the configuration its font
// and title-bar commands write (each lent by its owner and taken back before it goes), and the
// queue its idle panes' scrollback is compressed on. The application's are its root's; a test's
// are its own. They outlive the tab views made with them, except that a pane view may outlive
// them: it reaches the attention services through attentionWhileAlive(). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "TermMux/launch/PaneLaunch.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace Ombry {

class AppConfiguration;
struct AttentionServices;
class PaneView;

class TabServices final {
  public:
    // Builds a pane (renderer, session, view) for a launch request; throws the build's error.
    using PaneFactory = std::function<PaneView*(const TermMux::PaneLaunchRequest& request)>;

    TabServices() = default;
    explicit TabServices(PaneFactory factory) : paneFactory_(std::move(factory)) {}
    TabServices(const TabServices&) = delete;
    TabServices& operator=(const TabServices&) = delete;

    void setPaneFactory(PaneFactory factory) { paneFactory_ = std::move(factory); }
    const PaneFactory& paneFactory() const { return paneFactory_; }
    // A pane from the factory; throws TabContentView's noPaneBuilder without a factory or when
    // it builds nothing, or the factory's own error.
    PaneView* makePane(const TermMux::PaneLaunchRequest& request) const;

    // Where the tabs tell their panes' bells, progress reports and leaving, and what the tab
    // dots ask (null: nothing is told).
    void setAttention(const AttentionServices* services) { *attention_ = services; }
    const AttentionServices* attention() const { return *attention_; }
    // The attention services as they are when it is called; null once these services went.
    std::function<const AttentionServices*()> attentionWhileAlive() const;

    // The settings the tabs' font size and their windows' title-bar mode are written into (null:
    // nothing is written).
    void setConfiguration(AppConfiguration* configuration) { configuration_ = configuration; }
    AppConfiguration* configuration() const { return configuration_; }

    // The one queue every tab compresses its idle scrollback on, made on first use.
    std::shared_ptr<OmbryDispatch::SerialQueue> scrollbackCompression();

  private:
    PaneFactory paneFactory_;
    std::shared_ptr<const AttentionServices*> attention_ =
        std::make_shared<const AttentionServices*>(nullptr);
    AppConfiguration* configuration_ = nullptr;
    std::shared_ptr<OmbryDispatch::SerialQueue> scrollbackCompression_;
};

}  // namespace Ombry

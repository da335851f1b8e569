// The page of one tmux window in a native tmux attachment's tabbed window: arranges the views of
// the window's visible layout as split panes with one-point gaps (tmux's exact ratios, not the
// split builder's clamp), knows which pane is focused and moves the focus with Tab and
// Shift+Tab. For accessibility it is a group whose children are its visible panes.
//
// Invariants: a failed apply changes nothing; the views it shows come from the attachment's
// surface cache, which keeps owning them. Main thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "TermMux/tmux/TmuxNativeProjection.h"
#include "TermMux/workspace/SplitLayout.h"
#include "common/CaseFailure.h"

namespace Ombry {

class TmuxNativeSurfaceCache;
class TmuxReadOnlyPaneView;

enum class TmuxNativeWindowHostFailureCase {
    wrongTab,          // another window's tab, or another attachment's
    staleLayout,       // the cache was not prepared for the projection the tab comes from
    incompleteLayout,  // a leaf without a view, two leaves on one view, or a focus not shown
};

class TmuxNativeWindowHostFailure final
    : public OmbryCommon::CaseFailure<TmuxNativeWindowHostFailureCase> {
  public:
    explicit TmuxNativeWindowHostFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "The tmux window layout could not be shown.";
    }
};

class TmuxNativeWindowHost final : public QWidget {
    Q_OBJECT

  public:
    using Failure = TmuxNativeWindowHostFailure;
    using PaneID = TermMux::TmuxNativeProjection::PaneID;
    using Layout = TermMux::SplitLayout<TmuxReadOnlyPaneView>;

    // Width of the gap between neighbouring panes, in points.
    static constexpr double dividerGap = 1;

    TmuxNativeWindowHost(TermMux::TmuxNativeProjection::TabID tabID,
                         std::shared_ptr<TmuxNativeSurfaceCache> surfaces);
    // Gives its pane views back to the cache (they leave the host, hidden).
    ~TmuxNativeWindowHost() override;

    const TermMux::TmuxNativeProjection::TabID& tabID() const { return tabID_; }
    const std::shared_ptr<TmuxNativeSurfaceCache>& surfaces() const { return surfaces_; }
    const Layout* layoutTree() const { return layoutTree_.get(); }
    const std::vector<PaneID>& layoutIDs() const { return layoutIDs_; }
    const std::optional<PaneID>& focusedPaneID() const { return focusedPaneID_; }

    // Throws Failure; nothing changes then.
    void apply(const TermMux::TmuxNativeProjection::Tab& tab);
    bool focus(const PaneID& pane);
    bool cycleFocus(bool backward);
    // A pane that took the focus by itself.
    void noteFocus(const PaneID& pane);
    // The entries of layoutIDs whose view stands in this host, in that order.
    std::vector<PaneID> visiblePaneIDs() const;
    // Frames every shown view from the layout tree over the host's bounds.
    void layoutPanes();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    TmuxReadOnlyPaneView* shownView(const PaneID& pane) const;

    const TermMux::TmuxNativeProjection::TabID tabID_;
    std::shared_ptr<TmuxNativeSurfaceCache> surfaces_;
    std::unique_ptr<Layout> layoutTree_;
    std::vector<PaneID> layoutIDs_;
    std::optional<PaneID> focusedPaneID_;
};

}  // namespace Ombry

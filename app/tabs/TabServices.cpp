// The tab services' pane building, attention hand-out and compression queue.
#include "app/tabs/TabServices.h"

#include "app/tabs/TabContentView.h"
#include "platform/dispatch/SerialQueue.h"

namespace Ombry {

PaneView* TabServices::makePane(const TermMux::PaneLaunchRequest& request) const {
    using Failure = TabContentView::Failure;
    if (!paneFactory_) throw Failure(Failure::Case::noPaneBuilder);
    PaneView* pane = paneFactory_(request);
    if (!pane) throw Failure(Failure::Case::noPaneBuilder);
    return pane;
}

std::function<const AttentionServices*()> TabServices::attentionWhileAlive() const {
    return [slot = std::weak_ptr<const AttentionServices*>(attention_)] {
        const auto held = slot.lock();
        return held ? *held : nullptr;
    };
}

std::shared_ptr<OmbryDispatch::SerialQueue> TabServices::scrollbackCompression() {
    if (!scrollbackCompression_)
        scrollbackCompression_ = OmbryDispatch::SerialQueue::create("ombry.scrollback-compression");
    return scrollbackCompression_;
}

}  // namespace Ombry

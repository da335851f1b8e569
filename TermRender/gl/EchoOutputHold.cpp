#include "TermRender/gl/EchoOutputHold.h"

#include <QObject>
#include <QTimer>
#include <utility>

namespace TermRender {

EchoOutputHold::EchoOutputHold(std::chrono::milliseconds longest)
    : longest_(longest), context_(std::make_unique<QObject>()) {
    timer_ = new QTimer(context_.get());
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] {
        releaseAll();
        lapsed_ = true;
    });
}

EchoOutputHold::~EchoOutputHold() { releaseAll(); }

void EchoOutputHold::apply(Entry& entry, bool held) {
    if (entry.held == held) return;
    entry.held = held;
    if (entry.hold) entry.hold(held);
}

void EchoOutputHold::setHold(Pane pane, Hold hold) {
    const auto found = panes_.find(pane);
    if (found != panes_.end()) {
        apply(found->second, false);
        panes_.erase(found);
    }
    if (hold) panes_[pane] = Entry{std::move(hold), false};
}

void EchoOutputHold::holdAllBut(Pane typed) {
    if (typed != typed_) {
        typed_ = typed;
        lapsed_ = false;
    }
    if (lapsed_) return;
    for (auto& [pane, entry] : panes_) apply(entry, pane != typed);
    if (!timer_->isActive()) timer_->start(static_cast<int>(longest_.count()));
}

void EchoOutputHold::release() {
    releaseAll();
    lapsed_ = false;
}

void EchoOutputHold::releaseAll() {
    timer_->stop();
    for (auto& [pane, entry] : panes_) apply(entry, false);
}

bool EchoOutputHold::holds(Pane pane) const {
    const auto found = panes_.find(pane);
    return found != panes_.end() && found->second.held;
}

}  // namespace TermRender
